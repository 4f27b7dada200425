// What the numeric tests share: the program's arithmetic settings in force for every test of the
// binary, an Extended shown in hex as sign-and-exponent:significand, and Power's reference way.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "numeric/extended_bits.h"
#include "numeric/power_internal.h"
#include "numeric/x87.h"

namespace velmoras::testing {

// Puts the program's settings (64-bit precision, round to nearest) in force before any test runs.
class ProgramSettings : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SetUpExtendedArithmetic()); }
};
inline const auto* const kProgramSettings = ::testing::AddGlobalTestEnvironment(new ProgramSettings);

// An Extended as sign-and-exponent:significand, e.g. 4001:8000000000000000 for 4.
inline std::string HexExtended(ExtendedFields fields) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, SignAndExponent(fields), fields.significand);
  return text;
}
inline std::string HexExtended(long double v) { return HexExtended(FieldsOf(v)); }

// Power with every step the careful way's pairs of binary128 values, as the tests' reference way.
inline Extended PowerAlwaysCareful(Extended base, Extended exponent) {
  return PowerBy(base, exponent, PowerWay::kAlwaysCareful);
}

}  // namespace velmoras::testing
