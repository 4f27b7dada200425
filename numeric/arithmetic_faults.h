// The faults that the Extended operations, the store and the rounding to a slot number raise, and
// the slot number itself: what both Extended backends share (numeric/real.cpp raises them).
#pragma once

#include <cstdint>

namespace velmoras {

// Raises the fault that a non-finite result of an operation stands for ("Overflow").
[[noreturn]] void RaiseArithmeticOverflow();
// Raises the fault of a division by zero: "Division by zero", or "Overflow" for 0 / 0.
[[noreturn]] void RaiseDivisionFault(bool dividendIsZero);

// A slot number or array bound: a 16-bit signed whole number.
using Index = std::int16_t;

}  // namespace velmoras
