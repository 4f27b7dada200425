// What the numeric tests share: the program's arithmetic settings in force for every test of the
// binary, and an Extended shown in hex as sign-and-exponent:significand.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "numeric/real.h"
#include "numeric/x87.h"

namespace velmoras::testing {

// Puts the program's settings (64-bit precision, round to nearest) in force before any test runs.
class ProgramSettings : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SetUpExtendedArithmetic()); }
};
inline const auto* const kProgramSettings = ::testing::AddGlobalTestEnvironment(new ProgramSettings);

// An Extended as sign-and-exponent:significand, e.g. 4001:8000000000000000 for 4.
// The largest and the smallest positive Extended, as long double (exact on every target; the limits of
// long double itself are other values where it is binary128).
inline constexpr long double kLargestExtended = 0x1.fffffffffffffffep16383L;
inline constexpr long double kSmallestExtended = 0x1p-16445L;

// v is an Extended value held in a long double (exact on every target).
inline std::string HexExtended(long double v) {
  const ExtendedFields f = FieldsOf(Extended{v});
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, f.top, f.significand);
  return text;
}

}  // namespace velmoras::testing
