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

ArithmeticSettingsGuard::ArithmeticSettingsGuard() : saved_(ReadControlWord()) {}

ArithmeticSettingsGuard::~ArithmeticSettingsGuard() {
  WriteControlWord(saved_);
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace velmoras
