// Faults of the arithmetic operations and the rounding of a value to a slot number.
#include "numeric/real.h"

#include "lifecycle/messages.h"
#include "lifecycle/run_time_error.h"
#include "numeric/extended_bits.h"

namespace velmoras {

void RaiseArithmeticOverflow() { RunTimeError(errors::kOverflow); }

void RaiseDivisionFault(long double dividend) {
  RunTimeError(dividend == 0 ? errors::kOverflow : errors::kDivisionByZero);  // 0/0 is invalid
}

// The values that round into -32768..32767 are those from -32768.5 up to, not including, 32767.5.
// For them v + 3 2^62 lies in [2^63, 2^64), where the unit is 1: the sum, under the program's
// settings (64 bits, to nearest even), is v rounded to a whole number plus 3 2^62, and its
// significand holds that number.
Index RoundToIndex(Extended value) {
  if (!(value.value >= -32768.5L && value.value < 32767.5L))
    RunTimeError(errors::kOverflow);
  const long double shifted = value.value + 0x3p62L;
  return static_cast<Index>(static_cast<std::int64_t>(FieldsOf(shifted).significand - (std::uint64_t{3} << 62)));
}

}  // namespace velmoras
