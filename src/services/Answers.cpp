// What the services make of an answer that never came.
#include "app/Run.h"
#include "services/Services.h"

namespace vexa::services {

bool NoAnswer(Run& run) {
  return run.input.CallerGone;
}

}  // namespace vexa::services
