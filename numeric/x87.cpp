// x87 control word access for GCC and Clang on x86.
#include "numeric/x87.h"

#include <cfenv>

namespace velmoras {

std::uint16_t ReadControlWord() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

void WriteControlWord(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

bool SetUpExtendedArithmetic() {
  WriteControlWord(kProgramControlWord);
  std::feclearexcept(FE_ALL_EXCEPT);
  // Reserved bits read back as set on some units: compare only precision, rounding and the masks.
  constexpr std::uint16_t kMeaningful = 0x0F3F;
  return (ReadControlWord() & kMeaningful) == (kProgramControlWord & kMeaningful);
}

// Clears the exception flags of the x87 unit and of the SSE unit (which binary128 arithmetic in
// software may touch), without the full environment save and reload of feclearexcept.
static void ForgetExceptionFlags() {
  __asm__ volatile("fnclex");
  std::uint32_t mxcsr;
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr &= ~0x3Fu;  // the six sticky flags
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
}

ArithmeticSettingsGuard::ArithmeticSettingsGuard() : saved_(ReadControlWord()) {}

ArithmeticSettingsGuard::~ArithmeticSettingsGuard() {
  WriteControlWord(saved_);
  ForgetExceptionFlags();
}

}  // namespace velmoras
