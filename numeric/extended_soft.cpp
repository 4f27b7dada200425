// The software Extended's settings: the control word remembered per thread, and the binary64 and
// binary128 rounding (Power's steps) set to nearest, the only setting they read.
#include <cfenv>

#include "numeric/settings.h"

namespace velmoras {
namespace {
thread_local std::uint16_t g_word = kProgramControlWord;
}  // namespace

std::uint16_t ReadControlWord() { return g_word; }
void WriteControlWord(std::uint16_t word) { g_word = word; }
bool SetUpExtendedArithmetic() {
  g_word = kProgramControlWord;
  return std::fesetround(FE_TONEAREST) == 0;
}
ArithmeticSettingsGuard::ArithmeticSettingsGuard() : saved_(ReadControlWord()) {}
ArithmeticSettingsGuard::~ArithmeticSettingsGuard() {
  WriteControlWord(saved_);
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace velmoras
