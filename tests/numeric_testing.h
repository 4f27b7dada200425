// What the numeric tests share: the program's arithmetic settings in force for every test of the
// binary, an Extended shown in hex as sign-and-exponent:significand, and Power's reference way.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>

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
