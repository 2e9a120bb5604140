// Pages made ready ahead on Windows: committed memory is provided as it is first written, and
// there is no request to have it ready sooner, so nothing is done.
#include "platform/HostMemory.h"

namespace vexa::platform {

void PreparePagesForWriting(void*, size_t) {}

}  // namespace vexa::platform
