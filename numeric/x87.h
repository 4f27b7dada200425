// The x87 floating-point unit's settings and exception flags: the precision and rounding every
// statement runs under, and their saving and restoring around the inner steps of Power. With
// numeric/x87.cpp, the only place with x87 (and SSE status) instructions. With the software Extended
// there is no unit to set: the control word is then only remembered per thread, so that callers and
// tests see the same interface, and the guard forgets the floating-point flags raised in between.
#pragma once

#include <cstdint>

#include "numeric/real.h"  // VELMORAS_SOFT_EXTENDED

namespace velmoras {

// The control word of the program's settings: 64-bit significand, round to nearest even, every
// exception masked (faults are detected by explicit tests at the operation that causes them).
inline constexpr std::uint16_t kProgramControlWord = 0x037F;

// Puts the program's settings in force and reads them back. False when the unit does not hold them.
bool SetUpExtendedArithmetic();

#if VELMORAS_SOFT_EXTENDED
std::uint16_t ReadControlWord();
void WriteControlWord(std::uint16_t word);

class ArithmeticSettingsGuard {
 public:
  ArithmeticSettingsGuard();
  ~ArithmeticSettingsGuard();
  ArithmeticSettingsGuard(const ArithmeticSettingsGuard&) = delete;
  ArithmeticSettingsGuard& operator=(const ArithmeticSettingsGuard&) = delete;

 private:
  std::uint16_t saved_;
};
#else

inline std::uint16_t ReadControlWord() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
inline void WriteControlWord(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

// The status word: its low six bits are the sticky exception flags.
inline std::uint16_t ReadStatusWord() {
  std::uint16_t word;
  __asm__ volatile("fnstsw %0" : "=m"(word));
  return word;
}
inline constexpr std::uint16_t kExceptionFlags = 0x3F;
inline constexpr std::uint16_t kInexactAndUnderflow = 0x30;
// Sets the x87 exception flags back to those of an earlier status word (nothing when they are).
void PutBackExceptionFlags(std::uint16_t status);
// Clears the x87 exception flags of mask, leaving the others.
void ClearExceptionFlags(std::uint16_t mask);

// Keeps the caller's settings and exception flags (of the x87 unit and of the SSE unit, which the
// binary64 and binary128 steps of Power use) while a computation changes them; on destruction puts
// the settings back and leaves the flags as they were at construction: none raised in between
// remains. Reading the state is cheap; writing it back is done only for what changed.
class ArithmeticSettingsGuard {
 public:
  ArithmeticSettingsGuard() {
    __asm__ volatile("fnstcw %0" : "=m"(control_));
    status_ = ReadStatusWord();
    __asm__ volatile("stmxcsr %0" : "=m"(sse_));
  }
  ~ArithmeticSettingsGuard() {
    if (ReadControlWord() != control_)
      WriteControlWord(control_);
    PutBackExceptionFlags(status_);
    std::uint32_t sse;
    __asm__ volatile("stmxcsr %0" : "=m"(sse));
    if (sse != sse_)
      __asm__ volatile("ldmxcsr %0" : : "m"(sse_));
  }
  ArithmeticSettingsGuard(const ArithmeticSettingsGuard&) = delete;
  ArithmeticSettingsGuard& operator=(const ArithmeticSettingsGuard&) = delete;

 private:
  std::uint16_t control_;
  std::uint16_t status_;
  std::uint32_t sse_;
};
#endif

}  // namespace velmoras
