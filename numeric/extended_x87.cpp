// The x87 unit's set-up and the rewriting of its exception flags, for GCC and Clang on x86.
#include <cfenv>

#include "numeric/settings.h"

namespace velmoras {

bool SetUpExtendedArithmetic() {
  WriteControlWord(kProgramControlWord);
  std::feclearexcept(FE_ALL_EXCEPT);
  // Reserved bits read back as set on some units: compare only precision, rounding and the masks.
  constexpr std::uint16_t kMeaningful = 0x0F3F;
  return (ReadControlWord() & kMeaningful) == (kProgramControlWord & kMeaningful);
}

// Reading the status word is cheap; writing it is done only when a flag changed: one fnclex when the
// earlier word had none (the common case), else the environment rewritten with the earlier flags
// (the summary and busy bits go with them: every exception is masked).
static void WriteExceptionFlags(std::uint16_t flags) {
  __asm__ volatile("fnclex");
  if (flags == 0)
    return;
  struct {
    std::uint32_t control, status, rest[5];
  } environment;
  __asm__ volatile("fnstenv %0" : "=m"(environment));
  environment.status = (environment.status & ~std::uint32_t{kExceptionFlags}) | flags;
  __asm__ volatile("fldenv %0" : : "m"(environment));
}

void PutBackExceptionFlags(std::uint16_t status) {
  if (((ReadStatusWord() ^ status) & kExceptionFlags) != 0)
    WriteExceptionFlags(status & kExceptionFlags);
}

void ClearExceptionFlags(std::uint16_t mask) {
  const std::uint16_t flags = ReadStatusWord() & kExceptionFlags;
  if ((flags & mask) != 0)
    WriteExceptionFlags(flags & ~mask);
}

}  // namespace velmoras
