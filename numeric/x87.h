// The x87 floating-point unit's settings: the precision and rounding every statement runs under, and
// the saving and restoring of them around the inner steps of Power. The only file with x87 instructions.
#pragma once

#include <cstdint>

namespace velmoras {

// The control word of the program's settings: 64-bit significand, round to nearest even, every
// exception masked (faults are detected by explicit tests at the operation that causes them).
inline constexpr std::uint16_t kProgramControlWord = 0x037F;

// Puts the program's settings in force and reads them back. False when the unit does not hold them.
bool SetUpExtendedArithmetic();

std::uint16_t ReadControlWord();
void WriteControlWord(std::uint16_t word);

// Keeps the caller's settings and status while a computation changes them; on destruction puts the
// settings back and forgets every exception flag raised in between.
class ArithmeticSettingsGuard {
 public:
  ArithmeticSettingsGuard();
  ~ArithmeticSettingsGuard();
  ArithmeticSettingsGuard(const ArithmeticSettingsGuard&) = delete;
  ArithmeticSettingsGuard& operator=(const ArithmeticSettingsGuard&) = delete;

 private:
  std::uint16_t saved_;
};

}  // namespace velmoras
