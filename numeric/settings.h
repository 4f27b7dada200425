// The arithmetic settings every statement runs under, and putting them in force at start-up. The
// backend's own header (through numeric/real.h) gives the control word's reading and writing and
// the guard that keeps a caller's settings around Power's inner steps.
#pragma once

#include <cstdint>

#include "numeric/real.h"

namespace velmoras {

// The control word of the program's settings: 64-bit significand, round to nearest even, every
// exception masked (faults are detected by explicit tests at the operation that causes them).
inline constexpr std::uint16_t kProgramControlWord = 0x037F;

// Puts the program's settings in force and reads them back. False when the unit does not hold them.
bool SetUpExtendedArithmetic();

}  // namespace velmoras
