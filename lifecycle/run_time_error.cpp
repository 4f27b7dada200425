#include "lifecycle/run_time_error.h"

namespace velmoras {

void RunTimeError(MessageId id) { throw RunTimeFailure{NormalMessageId(id)}; }

}  // namespace velmoras
