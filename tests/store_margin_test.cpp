// The store's margin (numeric/store_margin.h) against MPFR: a value and a radius whose answer is true
// must have every value of [value - radius, value + radius] store alike, which (the store being
// monotone) is the store of both ends being the same finite binary32; and at the boundaries built by
// hand (a midpoint, a power of two, the binades' edges, the subnormal range, the overflow threshold,
// zero), the answer turns where the distance to the nearest midpoint says.
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

#include "numeric/store_margin.h"
#include "numeric_testing.h"

namespace velmoras {
namespace {

using testing::Hex32;

// MPFR's word: true when the store of v - radius and of v + radius is the same finite binary32 (so
// every value between stores alike) and neither is a zero or subnormal.
bool StoreAlikeByMpfr(double v, double radius) {
  mpfr_t x, lo, hi;
  mpfr_inits2(2200, x, lo, hi, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(x, v, MPFR_RNDN);  // exact
  mpfr_sub_d(lo, x, radius, MPFR_RNDN);  // exact at 2200 bits for the finite radii below
  mpfr_add_d(hi, x, radius, MPFR_RNDN);
  const float storeLo = mpfr_get_flt(lo, MPFR_RNDN), storeHi = mpfr_get_flt(hi, MPFR_RNDN);
  mpfr_clears(x, lo, hi, static_cast<mpfr_ptr>(nullptr));
  return std::isfinite(storeLo) && std::bit_cast<std::uint32_t>(storeLo) == std::bit_cast<std::uint32_t>(storeHi) &&
         std::fabs(storeLo) >= 0x1p-126f;
}

// The binary64 of sign, exponent and 53-bit significand (its integer bit included).
double Value(bool negative, int exponent, std::uint64_t significand) {
  const double magnitude = std::ldexp(static_cast<double>(significand), exponent - 52);
  return negative ? -magnitude : magnitude;
}

// 2^n as a binary64.
double TwoTo(int n) { return std::ldexp(1.0, n); }

constexpr std::uint64_t kTop = std::uint64_t{1} << 52;
constexpr std::uint64_t kMid = std::uint64_t{1} << 28;  // a store's midpoint: the low 29 bits

struct Case {
  const char* what;
  double value;
  double radius;
  bool alike;
};

TEST(StoreMargin, TurnsAtTheNearestMidpoint) {
  const std::uint64_t prefix = kTop | (std::uint64_t{0x123456} << 29);  // some 24-bit prefix
  const int e = 3;                                                      // units of 2^(e - 52)
  const double unit = TwoTo(e - 52);
  const double slack = 4 * unit;  // the sum's rounding gives up less than this near a midpoint
  const double far = 1e6 * unit;
  const Case cases[] = {
      // A value 10^6 units above or below a midpoint: true up to, nearly, 10^6 units.
      {"above a midpoint, inside", Value(false, e, prefix | (kMid + 1000000)), far - slack, true},
      {"above a midpoint, reaching it", Value(false, e, prefix | (kMid + 1000000)), far, false},
      {"below a midpoint, inside", Value(false, e, prefix | (kMid - 1000000)), far - slack, true},
      {"below a midpoint, beyond", Value(false, e, prefix | (kMid - 1000000)), far + unit, false},
      {"negative, inside", Value(true, e, prefix | (kMid - 1000000)), far - slack, true},
      {"negative, reaching it", Value(true, e, prefix | (kMid - 1000000)), far, false},
      {"on a midpoint", Value(false, e, prefix | kMid), 0, false},
      {"a Real itself, radius 0", Value(false, e, prefix), 0, true},
      {"a Real itself, half the gap", Value(false, e, prefix), kMid * unit, false},
      {"a Real itself, under it by the slack", Value(false, e, prefix), kMid * unit - slack, true},
      // A power of two: the midpoint below lies half as far (2^27 units) as the one above.
      {"a power of two", Value(false, e, kTop), TwoTo(27) * unit - slack, true},
      {"a power of two, reaching below", Value(false, e, kTop), TwoTo(27) * unit, false},
      {"5 units above a power of two, reaching below", Value(false, e, kTop | 5), (TwoTo(27) + 5) * unit, false},
      {"5 units above, inside the room below", Value(false, e, kTop | 5), (TwoTo(27) - 5) * unit - slack, true},
      // Just below a power of two (its store): the nearest midpoint is the binade's last, 2^28 - 5 units.
      {"5 units below a power of two", Value(false, e, 2 * kTop - 5), (TwoTo(28) - 5) * unit - slack, true},
      {"5 units below, reaching its midpoint", Value(false, e, 2 * kTop - 5), (TwoTo(28) - 5) * unit, false},
      // The ends of the range: stores that are subnormal or near them, and near the overflow threshold.
      {"2^-125, the least binade taken", Value(false, -125, prefix), TwoTo(-125 - 52), true},
      {"2^-126, the least normal binade", Value(false, -126, prefix), 0, false},
      {"a subnormal store", Value(false, -140, prefix), 0, false},
      {"below every Real", Value(false, -200, prefix), 0, false},
      {"2^126 binade", Value(false, 126, prefix), TwoTo(126 - 52), true},
      {"2^127 binade", Value(false, 127, prefix), 0, true},
      {"the largest Real", 0x1.fffffep127, TwoTo(103) * 0.99, true},
      {"the largest Real, reaching the limit", 0x1.fffffep127, TwoTo(103), false},
      {"the overflow threshold", 0x1.ffffffp127, 0, false},
      {"beyond every Real", Value(true, 200, prefix), 0, false},
      // Zeros, and radii that are not a distance.
      {"+0", 0.0, 0, false},
      {"-0", -0.0, 0, false},
      {"a radius not a number", Value(false, e, prefix), std::nan(""), false},
      {"an infinite radius", Value(false, e, prefix), HUGE_VAL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.what << ": " << std::hexfloat << c.value << " radius " << c.radius);
    const std::optional<float> store = StoreIfAlike(c.value, c.radius);
    EXPECT_EQ(store.has_value(), c.alike);
    if (store && std::isfinite(c.radius)) {
      EXPECT_TRUE(StoreAlikeByMpfr(c.value, c.radius));
      EXPECT_EQ(Hex32(std::bit_cast<std::uint32_t>(*store)), Hex32(std::bit_cast<std::uint32_t>(static_cast<float>(c.value))));
    }
  }
}

// Random values, many of them a few units from a midpoint or a binade's edge, and radii about their
// distance: every true answer is MPFR's, with the value's own store; and the answer is false only
// within a few units of where a midpoint (or a range's end) comes within the radius.
TEST(StoreMargin, TrueOnlyWhereMpfrSaysSo) {
  std::mt19937_64 random(20270101);
  std::uint64_t trueAnswers = 0;
  const std::uint64_t count = testing::RandomCount(200000);
  for (std::uint64_t i = 0; i < count; ++i) {
    const int exponent = static_cast<int>(random() % 270) - 135;
    std::uint64_t significand = kTop | (random() & (kTop - 1));
    switch (random() % 4) {
      case 0: significand = (significand & ~(kMid * 2 - 1)) | (kMid + random() % 4096 - 2048); break;  // near a midpoint
      case 1: significand = kTop | random() % (std::uint64_t{1} << 30); break;                      // near 2^exponent
      case 2: significand = 2 * kTop - 1 - random() % (std::uint64_t{1} << 30); break;              // near 2^(exponent+1)
      default: break;
    }
    const double v = Value((random() & 1) != 0, exponent, significand);
    const double units = std::ldexp(static_cast<double>(random() % (std::uint64_t{1} << 30)), -static_cast<int>(random() % 30));
    const double radius = units * TwoTo(exponent - 52);
    const std::optional<float> store = StoreIfAlike(v, radius);
    const bool mpfr = StoreAlikeByMpfr(v, radius);
    SCOPED_TRACE(::testing::Message() << std::hexfloat << v << " radius " << units << " units");
    if (!store) {
      // Declined: then a slightly larger radius reaches a boundary, but for a value outside the range
      // and a store that is a power of two (whose room below is taken on both sides).
      const bool powerOfTwo = (std::bit_cast<std::uint32_t>(static_cast<float>(v)) & 0x7FFFFF) == 0;
      if (!powerOfTwo && std::fabs(v) >= 0x1p-125 && std::fabs(v) < 0x1p127) {
        EXPECT_FALSE(StoreAlikeByMpfr(v, radius + 8 * TwoTo(exponent - 52)));
      }
      continue;
    }
    ASSERT_TRUE(mpfr);
    EXPECT_EQ(Hex32(std::bit_cast<std::uint32_t>(*store)), Hex32(std::bit_cast<std::uint32_t>(static_cast<float>(v))));
    ++trueAnswers;
  }
  EXPECT_GT(trueAnswers, count / 10);  // the draw reaches the true answers too
}

}  // namespace
}  // namespace velmoras
