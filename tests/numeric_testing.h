// What the numeric tests share: the program's arithmetic settings in force for every test of the
// binary, and an Extended shown in hex as sign-and-exponent:significand.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "numeric/x87.h"

namespace velmoras::testing {

// Puts the program's settings (64-bit precision, round to nearest) in force before any test runs.
class ProgramSettings : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SetUpExtendedArithmetic()); }
};
inline const auto* const kProgramSettings = ::testing::AddGlobalTestEnvironment(new ProgramSettings);

// An Extended as sign-and-exponent:significand, e.g. 4001:8000000000000000 for 4.
inline std::string HexExtended(long double v) {
  unsigned char bytes[sizeof v] = {};
  std::memcpy(bytes, &v, 10);
  std::uint64_t significand = 0;
  std::uint16_t top = 0;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, top, significand);
  return text;
}

}  // namespace velmoras::testing
