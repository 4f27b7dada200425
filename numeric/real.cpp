// The faults of the arithmetic operations, the store and the rounding to a slot number.
#include "numeric/real.h"

#include "errors/messages.h"
#include "errors/run_time_error.h"

namespace velmoras {

void RaiseArithmeticOverflow() { RunTimeError(errors::kOverflow); }

void RaiseDivisionFault(bool dividendIsZero) {
  RunTimeError(dividendIsZero ? errors::kOverflow : errors::kDivisionByZero);  // 0/0 is invalid
}

}  // namespace velmoras
