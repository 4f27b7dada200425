// The software Extended against the x87 unit, bit for bit: the unit is the oracle. Every operation,
// the conversions, the store, the comparisons and the helpers, over the arithmetic checks' edge-heavy
// operand pairs. Built on x86 only (it needs the unit); the software Extended's own builds also run
// the whole suite, the GMP oracle included, on the software one.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <random>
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

// The operands that the inline paths take and those just beside them: exponents at either end of
// the range the addition and the multiplication take inline and one step beyond, exponent
// differences either side of 64, significands of a single bit or all ones (carries out of the top,
// whole cancellations), both signs.
TEST(SoftExtended, MatchesTheX87AtTheEdgesOfTheUsualOperands) {
  std::mt19937_64 random(0x5eed);
  const int ends[] = {1, 2, 64, 65, 66, 67, 100, kExtendedBias, 0x7FFA, 0x7FFB, 0x7FFC, 0x7FFD, 0x7FFE};
  const int differences[] = {0, 1, 2, 62, 63, 64, 65, 127, 128, 200};
  const std::uint64_t significands[] = {std::uint64_t{1} << 63, ~std::uint64_t{0}, (std::uint64_t{3} << 62) | 1, 0};
  auto field = [&](std::uint64_t s) { return s != 0 ? s : random() | (std::uint64_t{1} << 63); };
  std::vector<std::string> found;
  for (const int biased : ends)
    for (const int difference : differences)
      for (const std::uint64_t sa : significands)
        for (const std::uint64_t sb : significands)
          for (const int signs : {0, 1, 2}) {
            if (biased - difference < 1) continue;
            const long double a = testing::FromBits({signs == 2, static_cast<std::uint16_t>(biased), field(sa)});
            const long double b =
                testing::FromBits({signs >= 1, static_cast<std::uint16_t>(biased - difference), field(sb)});
            ComparePair(a, b, found);
            ComparePair(b, a, found);
          }
  // Products whose exponent lies at or just beyond either end of the inline multiplication's.
  for (const int product : {-1, 0, 1, 2, 0x7FFA, 0x7FFB, 0x7FFC, 0x7FFD, 0x7FFE})
    for (const int biased : {1, 2, 100, kExtendedBias, 0x7FFE})
      for (const std::uint64_t sa : significands) {
        const int other = product + kExtendedBias - biased;
        if (other < 1 || other > 0x7FFE) continue;
        const long double a = testing::FromBits({false, static_cast<std::uint16_t>(biased), field(sa)});
        const long double b = testing::FromBits({(random() & 1) != 0, static_cast<std::uint16_t>(other), field(0)});
        ComparePair(a, b, found);
      }
  for (const std::string& d : found) ADD_FAILURE() << d;
}

// Division by divisors whose significand is a small odd number k times a power of two (the
// routine's 3 and 9 among them), and just too large for that: quotients exact, rounded up or down,
// and (as a quotient by an odd k can fall on a tie only where fewer bits are kept) on subnormal ties
// with even and odd neighbours; into the subnormal range, to zero and to an infinity; both signs.
TEST(SoftExtended, DivisionBySmallOddSignificandsMatchesTheX87) {
  std::mt19937_64 random(0xd1f);
  std::vector<std::string> found;
  for (const std::uint64_t k : {3u, 5u, 7u, 9u, 255u, 32767u, 65535u, 65537u, 196611u}) {
    const int width = 64 - std::countl_zero(k);
    for (const int s : {-16300, -100, 0, 1, 64, 1000, 16000}) {
      const long double divisor = std::ldexp(static_cast<long double>(k), s);
      for (int i = 0; i < 60; ++i) {
        const bool negative = (random() & 1) != 0;
        const std::uint64_t m = random() >> width;  // k m fits in 64 bits
        long double dividend = 0;
        switch (i % 5) {
          case 0:  // an exact quotient m 2^e, normal
            dividend = std::ldexp(static_cast<long double>(k * m), s + static_cast<int>(random() % 200) - 100);
            break;
          case 1:  // a quotient (m | 1) 2^-16446: a tie between two subnormals
            dividend = std::ldexp(static_cast<long double>(k * (m | 1)), s - 16446);
            break;
          case 2: {  // any significand, the quotient anywhere from below the subnormals to beyond the top
            const int exponent = s + width + static_cast<int>(random() % 400) - (random() & 1 ? 16600 : -16200);
            dividend = std::ldexp(static_cast<long double>(random() | (std::uint64_t{1} << 63)), exponent - 64);
            break;
          }
          case 3: {  // a remainder of (k + 1) / 2: for k = 2^16 - 1 the bits dropped are half a unit and
                     // only the remainder beyond them decides
            const std::uint64_t whole = (random() | (std::uint64_t{1} << 63)) / k * k;
            const std::uint64_t significand = whole + (k + 1) / 2;
            if (significand < whole) continue;
            dividend = std::ldexp(static_cast<long double>(significand), s - 64);
            break;
          }
          default:  // any significand, an ordinary quotient
            dividend = std::ldexp(static_cast<long double>(random() | (std::uint64_t{1} << 63)), s - 64);
        }
        if (dividend == 0 || !std::isfinite(dividend)) continue;
        ComparePair(negative ? -dividend : dividend, divisor, found);
      }
    }
  }
  for (const std::string& d : found) ADD_FAILURE() << d;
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
