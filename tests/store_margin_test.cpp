// The store's margin (numeric/store_margin.h), both ways of answering it, against MPFR: a value and a
// radius whose answer is true must have every value of [value - radius, value + radius] store alike,
// which (the store being monotone) is the store of both ends being the same finite binary32; and at the
// boundaries built by hand (a midpoint, a power of two, the binades' edges, the subnormal range, the
// overflow threshold, zero), the answer turns exactly where the distance to the nearest midpoint says.
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

#include "numeric/store_margin.h"
#include "numeric_testing.h"

namespace velmoras {
namespace {

using testing::Hex32;
using testing::HexExtended;

// The Extended of sign, exponent of the integer bit and 64-bit significand.
Extended Value(bool negative, int exponent, std::uint64_t significand) {
  return FromFields({negative, static_cast<std::uint16_t>(exponent + kExtendedBias), significand});
}

// MPFR's word: true when the store of v - radius and of v + radius is the same finite binary32 (so
// every value between stores alike) and neither is a zero or subnormal.
bool StoreAlikeByMpfr(Extended v, double radius) {
  const ExtendedFields f = FieldsOf(v);
  mpfr_t x, lo, hi;
  mpfr_inits2(256, x, lo, hi, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_ui(x, f.significand, MPFR_RNDN);  // 64 bits: exact
  mpfr_mul_2si(x, x, static_cast<long>(f.biasedExponent) - kExtendedBias - 63, MPFR_RNDN);
  if (f.negative) mpfr_neg(x, x, MPFR_RNDN);
  mpfr_sub_d(lo, x, radius, MPFR_RNDN);  // exact at 256 bits for the radii below
  mpfr_add_d(hi, x, radius, MPFR_RNDN);
  const float storeLo = mpfr_get_flt(lo, MPFR_RNDN), storeHi = mpfr_get_flt(hi, MPFR_RNDN);
  mpfr_clears(x, lo, hi, static_cast<mpfr_ptr>(nullptr));
  return std::isfinite(storeLo) && std::bit_cast<std::uint32_t>(storeLo) == std::bit_cast<std::uint32_t>(storeHi) &&
         std::fabs(storeLo) >= 0x1p-126f;
}

// 2^n as a binary64 (n from -1022 to 1023).
double TwoTo(int n) { return std::ldexp(1.0, n); }

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
constexpr std::uint64_t kMid = std::uint64_t{1} << 39;  // a store's midpoint: the low 40 bits

struct Case {
  const char* what;
  Extended value;
  double radius;
  bool byFields, byBinary64;
};

TEST(StoreMargin, TurnsAtTheNearestMidpoint) {
  const std::uint64_t prefix = kTop | (std::uint64_t{0x123456} << 40);  // some 24-bit prefix
  const int e = 3;                                                      // units of 2^(e - 63)
  const double unit = TwoTo(e - 63);
  const double slack = 4096 * unit;  // the binary64's way gives up less than this near a midpoint
  const double far = 1e6 * unit;
  const Case cases[] = {
      // A value 10^6 units above or below a midpoint: true up to, not including, 10^6 units.
      {"above a midpoint, inside", Value(false, e, prefix | (kMid + 1000000)), far - slack, true, true},
      {"above a midpoint, within the slack", Value(false, e, prefix | (kMid + 1000000)), far - unit, true, false},
      {"above a midpoint, reaching it", Value(false, e, prefix | (kMid + 1000000)), far, false, false},
      {"below a midpoint, inside", Value(false, e, prefix | (kMid - 1000000)), far - slack, true, true},
      {"below a midpoint, beyond", Value(false, e, prefix | (kMid - 1000000)), far + unit, false, false},
      {"negative, inside", Value(true, e, prefix | (kMid - 1000000)), far - slack, true, true},
      {"negative, reaching it", Value(true, e, prefix | (kMid - 1000000)), far, false, false},
      {"on a midpoint", Value(false, e, prefix | kMid), 0, false, false},
      {"a Real itself, radius 0", Value(false, e, prefix), 0, true, true},
      {"a Real itself, half the gap", Value(false, e, prefix), kMid * unit, false, false},
      {"a Real itself, just under it", Value(false, e, prefix), (kMid - 1) * unit, true, false},
      {"a Real itself, under it by the slack", Value(false, e, prefix), kMid * unit - slack, true, true},
      // A power of two: the midpoint below lies half as far (2^38 units) as the one above.
      {"a power of two", Value(false, e, kTop), TwoTo(38) * unit - slack, true, true},
      {"a power of two, within the slack", Value(false, e, kTop), (TwoTo(38) - 1) * unit, true, false},
      {"a power of two, reaching below", Value(false, e, kTop), TwoTo(38) * unit, false, false},
      {"5 units above a power of two", Value(false, e, kTop | 5), (TwoTo(38) + 4) * unit, true, false},
      {"5 units above, the binary64's room", Value(false, e, kTop | 5), (TwoTo(38) - 5) * unit - slack, true, true},
      {"5 units above, reaching below", Value(false, e, kTop | 5), (TwoTo(38) + 5) * unit, false, false},
      // Just below a power of two (its store): the nearest midpoint is the binade's last, 2^39 - 5 units.
      {"5 units below a power of two", Value(false, e, ~std::uint64_t{0} - 4), (TwoTo(39) - 5) * unit - slack, true, true},
      {"5 units below, within the slack", Value(false, e, ~std::uint64_t{0} - 4), (TwoTo(39) - 6) * unit, true, false},
      {"5 units below, reaching its midpoint", Value(false, e, ~std::uint64_t{0} - 4), (TwoTo(39) - 5) * unit, false, false},
      // The ends of the range: stores that are subnormal or near them, and near the overflow threshold.
      {"2^-125, the least binade taken", Value(false, -125, prefix), TwoTo(-125 - 63), true, true},
      {"2^-126, the least normal binade", Value(false, -126, prefix), 0, false, false},
      {"a subnormal store", Value(false, -140, prefix), 0, false, false},
      {"below every Real", Value(false, -200, prefix), 0, false, false},
      {"2^126 binade", Value(false, 126, prefix), TwoTo(126 - 63), true, true},
      // From 2^127 the fields decline; the binary64's way takes the room up to the limit, 2^103 above
      // the largest Real.
      {"2^127 binade", Value(false, 127, prefix), 0, false, true},
      {"the largest Real", Value(false, 127, 0xFFFFFF0000000000), TwoTo(103) * 0.99, false, true},
      {"the largest Real, reaching the limit", Value(false, 127, 0xFFFFFF0000000000), TwoTo(103), false, false},
      {"the overflow threshold", FromFields(kStoreLimit), 0, false, false},
      {"beyond every Real", Value(true, 200, prefix), 0, false, false},
      // Zeros, and radii that are not a distance.
      {"+0", Value(false, -kExtendedBias, 0), 0, false, false},
      {"-0", Value(true, -kExtendedBias, 0), 0, false, false},
      {"a radius not a number", Value(false, e, prefix), std::nan(""), false, false},
      {"an infinite radius", Value(false, e, prefix), HUGE_VAL, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.what << ": " << HexExtended(FieldsOf(c.value)) << " radius "
                                      << c.radius);
    EXPECT_EQ(StoreIfAlikeByFields(c.value, c.radius).has_value(), c.byFields);
    EXPECT_EQ(StoreIfAlikeByBinary64(c.value, c.radius).has_value(), c.byBinary64);
    if ((c.byFields || c.byBinary64) && std::isfinite(c.radius)) {
      EXPECT_TRUE(StoreAlikeByMpfr(c.value, c.radius));
    }
  }
}

// Random values, many of them a few units from a midpoint or a binade's edge, and radii about their
// distance: every true answer of either way is MPFR's, and the fields' answer is false only where a
// midpoint (or a range's end) lies within the radius.
TEST(StoreMargin, TrueOnlyWhereMpfrSaysSo) {
  std::mt19937_64 random(20270101);
  std::uint64_t trueAnswers = 0;
  const std::uint64_t count = testing::RandomCount(200000);
  for (std::uint64_t i = 0; i < count; ++i) {
    const int exponent = static_cast<int>(random() % 270) - 135;
    std::uint64_t significand = kTop | random();
    switch (random() % 4) {
      case 0: significand = (significand & ~(kMid * 2 - 1)) | (kMid + random() % 4096 - 2048); break;  // near a midpoint
      case 1: significand = kTop | random() % (std::uint64_t{1} << 41); break;                      // near 2^exponent
      case 2: significand = ~std::uint64_t{0} - random() % (std::uint64_t{1} << 41); break;         // near 2^(exponent+1)
      default: break;
    }
    const Extended v = Value((random() & 1) != 0, exponent, significand);
    const double units = std::ldexp(static_cast<double>(random() % (std::uint64_t{1} << 41)), -static_cast<int>(random() % 40));
    const double radius = units * TwoTo(exponent - 63);
    const std::optional<float> byFields = StoreIfAlikeByFields(v, radius);
    const std::optional<float> byBinary64 = StoreIfAlikeByBinary64(v, radius);
    if (!byFields && !byBinary64)
      continue;
    SCOPED_TRACE(::testing::Message() << HexExtended(FieldsOf(v)) << " radius " << units << " units");
    ASSERT_TRUE(StoreAlikeByMpfr(v, radius));
    const std::uint32_t store = std::bit_cast<std::uint32_t>(byFields ? *byFields : *byBinary64);
    EXPECT_EQ(Hex32(store), Hex32(Real(v).Bits()));
    if (byFields && byBinary64) {
      EXPECT_EQ(Hex32(std::bit_cast<std::uint32_t>(*byBinary64)), Hex32(store));
    }
    if (exponent < 127) {
      EXPECT_TRUE(byFields);  // below 2^127 the binary64's answer is never the only one
    }
    ++trueAnswers;
  }
  EXPECT_GT(trueAnswers, count / 10);  // the draw reaches the true answers too
}

}  // namespace
}  // namespace velmoras
