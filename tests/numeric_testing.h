// What the numeric tests share: the program's arithmetic settings in force for every test of the
// binary, values shown in hex (an Extended as sign-and-exponent:significand, a Real's 32 bits), a
// fault shown as its message id, bit-for-bit equality, and Power's reference way.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>

#include "errors/messages.h"
#include "numeric/power_internal.h"
#include "numeric/real.h"
#include "numeric/settings.h"

namespace velmoras::testing {

// Puts the program's settings (64-bit precision, round to nearest) in force before any test runs.
class ProgramSettings : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SetUpExtendedArithmetic()); }
};
inline const auto* const kProgramSettings = ::testing::AddGlobalTestEnvironment(new ProgramSettings);

// The largest and the smallest positive Extended, as long double (exact on every target; the limits of
// long double itself are other values where it is binary128).
inline constexpr long double kLargestExtended = 0x1.fffffffffffffffep16383L;
inline constexpr long double kSmallestExtended = 0x1p-16445L;

// An Extended value held in a long double (exact on every target) by its fields, and back.
inline ExtendedFields BitsOf(long double v) { return FieldsOf(Extended{v}); }
inline long double FromBits(ExtendedFields fields) { return ToLongDouble(FromFields(fields)); }

// An Extended as sign-and-exponent:significand, e.g. 4001:8000000000000000 for 4.
inline std::string HexExtended(ExtendedFields fields) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, SignAndExponent(fields), fields.significand);
  return text;
}
inline std::string HexExtended(long double v) { return HexExtended(BitsOf(v)); }

// The 32 bits of a Real (or any binary32 pattern), as 8 hex digits.
inline std::string Hex32(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(bits));
  return text;
}

// A fault where a result was expected, by its normalised message id ("fault 1006" for Overflow), so
// that a result and a fault compare as texts.
inline std::string FaultText(MessageId id) {
  char text[24];
  std::snprintf(text, sizeof text, "fault %04X", static_cast<unsigned>(NormalMessageId(id)));
  return text;
}

// Two Extended values held in long doubles are the same bits (a NaN's payload and the zeros' signs
// included).
inline bool SameBits(long double a, long double b) { return BitsOf(a) == BitsOf(b); }

// Power with every step the careful way's pairs of binary128 values, as the tests' reference way.
inline Extended PowerAlwaysCareful(Extended base, Extended exponent) {
  return PowerBy(base, exponent, PowerWay::kAlwaysCareful);
}

// The number of random cases a check draws: count, divided by VELMORAS_TEST_SHRINK when that is set.
// The runs under emulation (make test-cross) set it, since there every case costs some ten times more.
inline std::uint64_t RandomCount(std::uint64_t count) {
  const char* shrink = std::getenv("VELMORAS_TEST_SHRINK");
  const long divisor = shrink != nullptr ? std::atol(shrink) : 1;
  return divisor > 1 ? std::max<std::uint64_t>(1, count / static_cast<std::uint64_t>(divisor)) : count;
}

}  // namespace velmoras::testing
