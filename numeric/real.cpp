// Faults of the arithmetic operations and the rounding of a value to a slot number.
#include "numeric/real.h"

#include "errors/messages.h"
#include "errors/run_time_error.h"

namespace velmoras {

void RaiseArithmeticOverflow() { RunTimeError(errors::kOverflow); }

void RaiseDivisionFault(bool dividendIsZero) {
  RunTimeError(dividendIsZero ? errors::kOverflow : errors::kDivisionByZero);  // 0/0 is invalid
}

Index RoundToIndex(Extended value) {
  const Extended whole = RoundToWhole(value);  // to nearest even
  if (!(whole >= Extended{-32768} && whole <= Extended{32767}))
    RunTimeError(errors::kOverflow);
  return static_cast<Index>(ToLongDouble(whole));
}

}  // namespace velmoras
