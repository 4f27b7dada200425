// RunTimeError: the one raise of a failure, its id normalised on the way.
#include "lifecycle/run_time_error.h"

namespace velmoras {

void RunTimeError(MessageId id) { throw RunTimeFailure{NormalMessageId(id)}; }

}  // namespace velmoras
