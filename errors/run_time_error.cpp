// RunTimeError: the one raise of a failure, its id normalised on the way.
#include "errors/run_time_error.h"

namespace velmoras {

void RunTimeError(MessageId id) { throw RunTimeFailure{NormalMessageId(id)}; }

void RaiseBreak() { throw BreakRequest{}; }

}  // namespace velmoras
