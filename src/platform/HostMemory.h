// Memory the program is about to fill: the host is asked to have its pages ready beforehand, so
// that the writing does not stop at every new page for the host to provide it. Where the host
// has no such request nothing is done. The bytes are left as they are, so another thread may go
// on writing the range meanwhile.
#pragma once

#include <cstddef>

namespace vexa::platform {

void PreparePagesForWriting(void* begin, size_t size);

}  // namespace vexa::platform
