// x87 control word access for GCC and Clang on x86. With the software Extended there is no unit to
// set: the word is then only remembered per thread, so that callers and tests see the same interface.
#include "numeric/x87.h"

#include <cfenv>

#include "numeric/real.h"  // VELMORAS_SOFT_EXTENDED

namespace velmoras {

#if VELMORAS_SOFT_EXTENDED
namespace {
thread_local std::uint16_t g_word = kProgramControlWord;
}  // namespace

std::uint16_t ReadControlWord() { return g_word; }
void WriteControlWord(std::uint16_t word) { g_word = word; }
// binary128 arithmetic (Power's steps) rounds to nearest: the only setting it reads.
bool SetUpExtendedArithmetic() {
  g_word = kProgramControlWord;
  return std::fesetround(FE_TONEAREST) == 0;
}
ArithmeticSettingsGuard::ArithmeticSettingsGuard() : saved_(ReadControlWord()) {}
ArithmeticSettingsGuard::~ArithmeticSettingsGuard() {
  WriteControlWord(saved_);
  std::feclearexcept(FE_ALL_EXCEPT);
}
#else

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
#endif

}  // namespace velmoras
