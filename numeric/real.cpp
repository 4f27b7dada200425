// Faults of the arithmetic operations and the rounding of a value to a slot number.
#include "numeric/real.h"

#include "errors/messages.h"
#include "errors/run_time_error.h"

namespace velmoras {

void RaiseArithmeticOverflow() { RunTimeError(errors::kOverflow); }

void RaiseDivisionFault(long double dividend) {
  RunTimeError(dividend == 0 ? errors::kOverflow : errors::kDivisionByZero);  // 0/0 is invalid
}

Index RoundToIndex(Extended value) {
  const long double whole = std::nearbyint(value.value);  // the start-up fixed round-to-nearest-even
  if (!(whole >= -32768.0L && whole <= 32767.0L))
    RunTimeError(errors::kOverflow);
  return static_cast<Index>(whole);
}

}  // namespace velmoras
