// The faults of the arithmetic operations, the store and the rounding to a slot number.
#include "numeric/real.h"

#include "lifecycle/messages.h"
#include "lifecycle/run_time_error.h"

namespace velmoras {

void RaiseArithmeticOverflow() { RunTimeError(errors::kOverflow); }

void RaiseDivisionFault(long double dividend) {
  RunTimeError(dividend == 0 ? errors::kOverflow : errors::kDivisionByZero);  // 0/0 is invalid
}

}  // namespace velmoras
