// The software Extended against the x87 unit, bit for bit: the unit is the oracle. Every operation,
// the conversions, the store, the comparisons and the helpers, over the arithmetic checks' edge-heavy
// operand pairs. Built on x86 only (it needs the unit); the software Extended's own builds also run
// the whole suite, the GMP oracle included, on the software one.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "numeric/soft_extended.h"
#include "numeric_testing.h"
#include "oracle_operands.h"

namespace velmoras {
namespace {

using testing::BitsOf;
using testing::HexExtended;

SoftExtended Soft(long double v) {
  const ExtendedFields f = BitsOf(v);
  return {f.significand, SignAndExponent(f)};
}

// A value as hex; NaNs show and compare as "NaN" (their payload is no value the program forms).
bool IsNaN(SoftExtended v);
std::string Show(SoftExtended v) {
  if (IsNaN(v)) return "NaN";
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, v.top, v.significand);
  return text;
}
std::string Show(long double v) { return std::isnan(v) ? "NaN" : HexExtended(v); }

std::string ShowFloat(float f) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", std::bit_cast<std::uint32_t>(f));
  return text;
}
std::string ShowDouble(double d) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIX64, std::bit_cast<std::uint64_t>(d));
  return text;
}

bool IsNaN(SoftExtended v) { return v.Biased() == kExtendedInfinityBiased && v.significand != std::uint64_t{1} << 63; }
bool Same(SoftExtended soft, long double unit) {
  if (std::isnan(unit)) return IsNaN(soft);
  const ExtendedFields f = BitsOf(unit);
  return soft.top == SignAndExponent(f) && soft.significand == f.significand;
}

// Compares everything on one pair; notes the differences, each named.
void ComparePair(long double a, long double b, std::vector<std::string>& differences) {
  const SoftExtended x = Soft(a), y = Soft(b);
  auto note = [&](const char* what, const std::string& soft, const std::string& unit) {
    if (differences.size() < 20)
      differences.push_back(HexExtended(a) + " " + HexExtended(b) + ": " + what + " " + soft + ", x87 " + unit);
  };
  auto expect = [&](const char* what, SoftExtended soft, long double unit) {
    if (!Same(soft, unit)) note(what, Show(soft), Show(unit));
  };
  expect("+", SoftAdd(x, y), a + b);
  expect("-", SoftSubtract(x, y), a - b);
  expect("*", SoftMultiply(x, y), a * b);
  expect("/", SoftDivide(x, y), a / b);
  if (SoftEqual(x, y) != (a == b)) note("==", std::to_string(SoftEqual(x, y)), std::to_string(a == b));
  if (SoftLess(x, y) != (a < b)) note("<", std::to_string(SoftLess(x, y)), std::to_string(a < b));
  for (const long double v : {a, b}) {
    const SoftExtended s = Soft(v);
    const float stored = SoftToFloat(s);
    if (std::bit_cast<std::uint32_t>(stored) != std::bit_cast<std::uint32_t>(static_cast<float>(v)))
      note("store", ShowFloat(stored), ShowFloat(static_cast<float>(v)));
    expect("whole", SoftRoundToWhole(s), std::nearbyint(v));
    expect("up", SoftNextUp(s), std::nextafter(v, HUGE_VALL));
    expect("down", SoftNextDown(s), std::nextafter(v, -HUGE_VALL));
    const int n = static_cast<int>(BitsOf(b).significand % 200) - 100;
    expect("scale", SoftScale(s, n), std::scalbn(v, n));
    int softExponent = 0, unitExponent = 0;
    const SoftExtended fraction = SoftSplit(s, &softExponent);
    const long double unitFraction = std::frexp(v, &unitExponent);
    if (!Same(fraction, unitFraction) || softExponent != unitExponent)
      note("split", Show(fraction) + " " + std::to_string(softExponent),
           Show(unitFraction) + " " + std::to_string(unitExponent));
    const double d = static_cast<double>(v);
    if (!std::isnan(d) && std::bit_cast<std::uint64_t>(SoftToDouble(s)) != std::bit_cast<std::uint64_t>(d))
      note("to double", ShowDouble(SoftToDouble(s)), ShowDouble(d));
    if (std::isfinite(d)) expect("from double", SoftFromDouble(d), static_cast<long double>(d));
  }
}

TEST(SoftExtended, MatchesTheX87OnTheOraclesOperands) {
  testing::Operands operands(0x50f7);
  std::vector<std::string> differences;
  const std::uint64_t count = testing::RandomCount(1'000'000);
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto [a, b] = operands.Pair();
    ComparePair(a, b, differences);
  }
  for (const std::string& d : differences) ADD_FAILURE() << d;
}

// Whole numbers over all 64 bits convert exactly; scaling far past either end gives the unit's
// infinity, subnormal or zero.
TEST(SoftExtended, WholeNumbersAndFarScalings) {
  for (const std::int64_t whole : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{32767},
                                   std::int64_t{-32768}, std::int64_t{1} << 62, INT64_MIN, INT64_MAX})
    EXPECT_EQ(Show(SoftFromWhole(whole)), Show(static_cast<long double>(whole))) << whole;
  for (const int n : {-40000, -16446, -16445, -16400, 16383, 16384, 40000, 70000, -70000})
    for (const long double v : {1.0L, -1.5L, 0x1.fffffffffffffffep0L})
      EXPECT_EQ(Show(SoftScale(Soft(v), n)), Show(std::scalbn(v, n))) << n;
}

}  // namespace
}  // namespace velmoras
