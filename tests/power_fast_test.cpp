// Power's fast way: each step's pair against MPFR within its proven bound, the same bits with either
// product unit, and Power's results the fast way against the careful way, bit for bit, with the
// fallbacks counted.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "numeric/extended_bits.h"
#include "numeric/power.h"
#include "numeric/power_fast.h"
#include "numeric/power_internal.h"
#include "numeric/settings.h"
#include "numeric_testing.h"
#include "tools/pattern_sweep.h"

namespace velmoras {
namespace {

using power_fast::Fma;
using power_fast::Step;

using testing::SameBits;

// ---- Power the fast way against the careful way ----------------------------------------------------

struct Tally {
  unsigned long long calls = 0, mismatches = 0, log2Fallbacks = 0, exp2Fallbacks = 0;
  unsigned long long memoLog2Fallbacks = 0, memoExp2Fallbacks = 0;  // Power's own, through its memo
};

// Power(b, 2) and Power(b, 3) the fast way, with the processor's product unit and with std::fma from
// the library, and Power itself (through its memo of recent bases, and the memo's new base with the
// library's std::fma), against the careful way, for each base that bases(index) gives, index in
// [0, count), on every core. Each thread starts with the program's settings.
template <class Bases>
void CompareBothWays(std::uint64_t count, Bases bases) {
  tools::SweepTime time;
  const auto tallies = tools::OnEveryCore<Tally>(
      count,
      [&](std::uint64_t index, Tally& tally) {
        if (tally.calls == 0)
          SetUpExtendedArithmetic();
        const float base = bases(index);
        for (int exponent = 2; exponent <= 3; ++exponent) {
          const Extended b{static_cast<long double>(base)}, e{exponent};
          const FastFallbacks before = FastFallbackCount();
          const long double fast = ToLongDouble(PowerBy(b, e, PowerWay::kFast));
          const FastFallbacks after = FastFallbackCount();
          const long double software = ToLongDouble(PowerBy(b, e, PowerWay::kFastSoftwareFma));
          const long double careful = ToLongDouble(PowerBy(b, e, PowerWay::kBinary128First));
          const FastFallbacks beforeMemo = FastFallbackCount();
          const long double memo = ToLongDouble(Power(b, e));  // the square forms the cube too
          const FastFallbacks afterMemo = FastFallbackCount();
          const long double memoSoftware =  // the memo's new base with the other product unit
              base == 0 ? careful
                        : ToLongDouble(RememberBy(std::bit_cast<std::uint32_t>(base), exponent == 2,
                                                  PowerWay::kFastSoftwareFma));
          ++tally.calls;
          tally.log2Fallbacks += after.log2Times - before.log2Times;
          tally.exp2Fallbacks += after.exp2Minus1 - before.exp2Minus1;
          tally.memoLog2Fallbacks += afterMemo.log2Times - beforeMemo.log2Times;
          tally.memoExp2Fallbacks += afterMemo.exp2Minus1 - beforeMemo.exp2Minus1;
          if ((!SameBits(fast, careful) || !SameBits(software, careful) || !SameBits(memo, careful) ||
               !SameBits(memoSoftware, careful)) &&
              ++tally.mismatches <= 5)
            ADD_FAILURE() << "base " << std::hexfloat << base << " exponent " << exponent << ": " << fast
                          << ", " << software << ", " << memo << " and " << memoSoftware << " against "
                          << careful;
        }
      },
      time);
  Tally all;
  for (const Tally& t : tallies) {
    all.calls += t.calls;
    all.mismatches += t.mismatches;
    all.log2Fallbacks += t.log2Fallbacks;
    all.exp2Fallbacks += t.exp2Fallbacks;
    all.memoLog2Fallbacks += t.memoLog2Fallbacks;
    all.memoExp2Fallbacks += t.memoExp2Fallbacks;
  }
  EXPECT_EQ(all.mismatches, 0u);
  std::printf("%llu calls, fallbacks: %llu of y, %llu of 2^|f| - 1; through Power's memo: %llu of y, "
              "%llu of 2^|f| - 1 (%u threads, %.1f s)\n",
              all.calls, all.log2Fallbacks, all.exp2Fallbacks, all.memoLog2Fallbacks, all.memoExp2Fallbacks,
              time.threads, time.seconds);
}

// Any finite binary32 bit pattern (both signs, zeros and subnormals included), from a hash of index.
float RandomBase(std::uint64_t index, std::uint64_t seed) {
  std::uint64_t x = (index + 1) * 0x9E3779B97F4A7C15ull ^ seed;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  std::uint32_t bits = static_cast<std::uint32_t>(x);
  if ((bits & 0x7F800000) == 0x7F800000)
    bits &= 0xBFFFFFFF;  // no infinity or NaN: a Real is never one
  return std::bit_cast<float>(bits);
}

TEST(PowerFast, AMillionRandomBasesGiveTheCarefulBits) {
  CompareBothWays(1'000'000, [](std::uint64_t i) { return RandomBase(i, 1); });
}

TEST(PowerFast, DISABLED_AHundredMillionRandomBasesGiveTheCarefulBits) {
  CompareBothWays(100'000'000, [](std::uint64_t i) { return RandomBase(i, 2); });
}

// Every significand of a binade, positive and (every other one) negative.
void CompareBinade(int biasedExponent) {
  CompareBothWays(
      std::uint64_t{1} << 23,
      [=](std::uint64_t i) {
        const std::uint32_t sign = (i & 1) << 31;
        return std::bit_cast<float>(sign | static_cast<std::uint32_t>(biasedExponent) << 23 |
                                    static_cast<std::uint32_t>(i));
      });
}

TEST(PowerFast, DISABLED_EveryBaseOfSevenBinades) {
  for (int binade : {-1, 0, 1, 40, -100, 127}) {
    std::printf("binade 2^%d: ", binade);
    CompareBinade(binade + 127);
  }
  std::printf("subnormals: ");
  CompareBinade(0);
}

// ---- The steps against MPFR ---------------------------------------------------------------------

constexpr mpfr_prec_t kExact = 320;

// |exact - (hi + lo)| / bound, with exact the step's value at kExact bits.
double ErrorOverBound(mpfr_ptr exact, const Step& step) {
  mpfr_t pair, error;
  mpfr_inits2(kExact, pair, error, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(pair, step.hi, MPFR_RNDN);
  mpfr_add_d(pair, pair, step.lo, MPFR_RNDN);  // exact at kExact bits
  mpfr_sub(error, exact, pair, MPFR_RNDN);
  const double ratio = step.bound == 0 ? (mpfr_zero_p(error) ? 0 : INFINITY)
                                       : std::fabs(mpfr_get_d(error, MPFR_RNDN)) / step.bound;
  mpfr_clears(pair, error, static_cast<mpfr_ptr>(nullptr));
  return ratio;
}

// When the step claims a certain rounding (either way of telling), it must be MPFR's rounding of the
// exact value, and so must the Extended sum of its parts; the quick way claims it only where the
// other does.
void ExpectRoundingRight(mpfr_ptr exact, const Step& step, bool* certain) {
  const long double nearest = mpfr_get_ld(exact, MPFR_RNDN);
  power_fast::Exact rounded, quickly;
  *certain = power_fast::CertainlyRounded(step, &rounded);
  if (*certain) {
    const long double value = static_cast<long double>(rounded.hi) + rounded.lo;
    EXPECT_TRUE(SameBits(value, nearest)) << std::hexfloat << step.hi;
    EXPECT_EQ(value - rounded.hi, static_cast<long double>(rounded.lo)) << "not exact";
  }
  if (power_fast::QuicklyRounded(step, &quickly)) {
    EXPECT_TRUE(*certain) << std::hexfloat << step.hi;
    EXPECT_TRUE(quickly.hi == rounded.hi && quickly.lo == rounded.lo) << std::hexfloat << step.hi;
  }
  if (power_fast::RoundsCertainly(step)) {
    EXPECT_TRUE(SameBits(static_cast<long double>(step.hi) + step.lo, nearest)) << std::hexfloat << step.hi;
  }
}

// y = e log2 m as Power forms it, with either product unit: both must give the same bits.
Step FastLog2Times(float magnitude, int exponent) {
  const Step unit = power_fast::Times(power_fast::Log2(magnitude, Fma::kUnit), exponent);
  const Step software = power_fast::Times(power_fast::Log2(magnitude, Fma::kSoftware), exponent);
  EXPECT_TRUE(unit.hi == software.hi && unit.lo == software.lo) << std::hexfloat << magnitude;
  return unit;
}

// 2^|f| - 1 from the power, as Power's square and cube form it, when y = e log2 m is certainly rounded
// (with either product unit: both must give the same bits); *g gets |f| (0: no step).
std::optional<Step> FastExp2Minus1FromPower(float magnitude, int exponent, long double* g) {
  power_fast::PowerOfY p{magnitude, exponent, FastLog2Times(magnitude, exponent), {}, 0, false};
  if (!power_fast::CertainlyRounded(p.v, &p.y))
    return std::nullopt;
  const long double y = static_cast<long double>(p.y.hi) + p.y.lo;  // exact
  const long double n = std::nearbyint(y);
  *g = std::fabs(y - n);
  if (*g == 0)
    return std::nullopt;
  p.n = static_cast<int>(n);
  p.negativeF = y < n;
  Step unit[2], software[2];
  power_fast::Exp2Minus1FromPowers(p, p, Fma::kUnit, unit);
  power_fast::Exp2Minus1FromPowers(p, p, Fma::kSoftware, software);
  EXPECT_TRUE(unit[0].hi == software[0].hi && unit[0].lo == software[0].lo && unit[1].hi == unit[0].hi &&
              unit[1].lo == unit[0].lo)
      << std::hexfloat << magnitude;
  return unit[0];
}

void ExactLog2Times(mpfr_ptr out, float magnitude, int exponent) {
  mpfr_set_flt(out, magnitude, MPFR_RNDN);
  mpfr_log2(out, out, MPFR_RNDN);
  mpfr_mul_ui(out, out, static_cast<unsigned>(exponent), MPFR_RNDN);
}

void ExactExp2Minus1(mpfr_ptr out, long double g) {
  mpfr_t ln2;
  mpfr_init2(ln2, kExact + 20);
  mpfr_const_log2(ln2, MPFR_RNDN);
  mpfr_set_ld(out, g, MPFR_RNDN);
  mpfr_mul(out, out, ln2, MPFR_RNDN);
  mpfr_expm1(out, out, MPFR_RNDN);
  mpfr_clear(ln2);
}

// Random positive binary32 values, and bases whose f lies near 0 or near +-1/2 or that end the
// range: each pair is within its bound of MPFR's value, and a certain rounding is MPFR's.
TEST(PowerFastSteps, PairsLieWithinTheirBounds) {
  mpfr_t exact;
  mpfr_init2(exact, kExact);
  double worstLog = 0, worstFromPower = 0;
  bool certain = false;
  const auto check = [&](float magnitude, int exponent) {
    const Step step = FastLog2Times(magnitude, exponent);
    ExactLog2Times(exact, magnitude, exponent);
    worstLog = std::max(worstLog, ErrorOverBound(exact, step));
    ExpectRoundingRight(exact, step, &certain);
    long double f = 0;
    if (const std::optional<Step> t = FastExp2Minus1FromPower(magnitude, exponent, &f)) {
      ExactExp2Minus1(exact, f);
      worstFromPower = std::max(worstFromPower, ErrorOverBound(exact, *t));
      ExpectRoundingRight(exact, *t, &certain);
    }
  };
  const auto count = static_cast<int>(testing::RandomCount(200'000));
  for (int n = 0; n < count; ++n) {
    const float magnitude = std::fabs(RandomBase(static_cast<std::uint64_t>(n), 7));
    if (magnitude != 0)
      check(magnitude, 2 + n % 2);
  }
  // 2^(1/4) and 2^(1/6) (f near 1/2), next to 1 (f near 0), the ends of the binary32 range.
  for (const float magnitude : {1.1892071f, 1.1892072f, 1.122462f, 1.1224622f, 0x1.000002p0f, 0x1.fffffep-1f,
                                0x1p-149f, 0x1.fffffep-127f, 0x1p-126f, 0x1.fffffep127f}) {
    check(magnitude, 2);
    check(magnitude, 3);
  }
  EXPECT_LE(worstLog, 1.0);
  EXPECT_LE(worstFromPower, 1.0);
  std::printf("largest error over bound: y %.3g, 2^|f| - 1 from the power %.3g\n", worstLog, worstFromPower);
  mpfr_clear(exact);
  mpfr_free_cache();
}

// The distance from a step's pair to the nearest 64-bit midpoint, in units of the last place.
double DistanceToMidpoint(const Step& step) {
  mpfr_t pair, rounded, rest;
  mpfr_inits2(kExact, pair, rest, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(rounded, 64);
  mpfr_set_d(pair, step.hi, MPFR_RNDN);
  mpfr_add_d(pair, pair, step.lo, MPFR_RNDN);  // exact
  mpfr_set(rounded, pair, MPFR_RNDN);
  mpfr_sub(rest, pair, rounded, MPFR_RNDN);  // pair minus its 64-bit rounding, exact
  const double units = std::ldexp(mpfr_get_d(rest, MPFR_RNDN), 64 - static_cast<int>(mpfr_get_exp(pair)));
  mpfr_clears(pair, rounded, rest, static_cast<mpfr_ptr>(nullptr));
  return std::fabs(0.5 - std::fabs(units));
}

// Bases found by the scan below (its output), whose y or 2^|f| - 1 lies within 2^-22 units of a
// 64-bit midpoint; some of them make the fast way fall back.
struct NearMidpoint {
  float base;
  int exponent;
};
constexpr NearMidpoint kNearMidpoints[] = {
    {0x1.0c36fap+0f, 3},  {0x1.13779ap+0f, 3},  {0x1.bb2154p+0f, 2},  {0x1.d36ecep+0f, 3},
    {0x1.eaf422p+0f, 3},  {0x1.ee7744p+0f, 2},  {0x1.f906b4p+0f, 2},  {0x1.fbf0fp+0f, 2},
    {0x1.0a693p+40f, 3},  {0x1.164ffap+40f, 2}, {0x1.49be78p+40f, 3}, {0x1.6e975p+40f, 2},
    {0x1.97da6cp+40f, 2}, {0x1.a379ecp+40f, 3}, {0x1.d963dcp+40f, 3}, {0x1.e8f3a8p+40f, 3},
    {0x1.ed8a6cp+40f, 3}, {0x1.412c1ep+0f, 3},  {0x1.9b440ep+0f, 3},  {0x1.debe92p+0f, 2},
    {0x1.e2511p+0f, 2},   {0x1.e5f102p+0f, 2},  {0x1.eb82ep+0f, 2},   {0x1.155f22p+40f, 3},
    {0x1.4cc47p+40f, 2},  {0x1.562dc6p+40f, 2}, {0x1.8ea412p+40f, 2}, {0x1.adbc02p+40f, 3},
    {0x1.c36c82p+40f, 3}, {0x1.f9d194p+40f, 2},
};

// Each step of these within its bound of MPFR's value, a certain rounding MPFR's, and Power with the
// fast way (either sign of the base) the careful way's bits; the fallbacks they cause are counted.
TEST(PowerFastSteps, BasesNextToAMidpoint) {
  mpfr_t exact;
  mpfr_init2(exact, kExact);
  int certainSteps = 0, fallbacks = 0;
  for (const NearMidpoint& c : kNearMidpoints) {
    const Step y = FastLog2Times(c.base, c.exponent);
    ExactLog2Times(exact, c.base, c.exponent);
    EXPECT_LE(ErrorOverBound(exact, y), 1.0) << std::hexfloat << c.base;
    bool certain = false;
    ExpectRoundingRight(exact, y, &certain);
    certainSteps += certain;
    fallbacks += !certain;
    long double g = 0;
    if (const std::optional<Step> t = FastExp2Minus1FromPower(c.base, c.exponent, &g)) {
      ExactExp2Minus1(exact, g);
      EXPECT_LE(ErrorOverBound(exact, *t), 1.0) << std::hexfloat << c.base;
      ExpectRoundingRight(exact, *t, &certain);
      certainSteps += certain;
      fallbacks += !certain;
    }
    for (const float sign : {1.0f, -1.0f}) {
      const Extended b{static_cast<long double>(sign * c.base)}, e{c.exponent};
      const long double careful = ToLongDouble(PowerBy(b, e, PowerWay::kBinary128First));
      EXPECT_TRUE(SameBits(ToLongDouble(PowerBy(b, e, PowerWay::kFast)), careful))
          << std::hexfloat << c.base << " exponent " << c.exponent;
      EXPECT_TRUE(SameBits(ToLongDouble(Power(b, e)), careful))
          << std::hexfloat << c.base << " exponent " << c.exponent;
    }
  }
  EXPECT_GT(fallbacks, 0);  // the nearest of these lie nearer a midpoint than the bounds resolve
  std::printf("%d steps rounded the fast way, %d fall back\n", certainSteps, fallbacks);
  mpfr_clear(exact);
  mpfr_free_cache();
}

// Adversarial operands: among every significand of the binade [1, 2) (and [2^40, 2^41)) with e = 2
// and 3, the bases whose y lies nearest a midpoint, and those whose 2^|f| - 1 lies nearest one.
// Against MPFR: each is within its bound, a certain rounding is right, and the nearest ones fall back;
// Power the fast way gives the careful way's bits for each.
TEST(PowerFastSteps, DISABLED_OperandsNextToAMidpoint) {
  struct Candidate {
    double distance;
    float base;
    int exponent;
  };
  std::vector<Candidate> nearY, nearT;
  for (int binade : {127, 167}) {
    for (std::uint32_t fraction = 0; fraction < 1u << 23; ++fraction) {
      const float base = std::bit_cast<float>(static_cast<std::uint32_t>(binade) << 23 | fraction);
      for (int exponent = 2; exponent <= 3; ++exponent) {
        const Step y = FastLog2Times(base, exponent);
        const double distance = DistanceToMidpoint(y);
        if (distance < 0x1p-22)
          nearY.push_back({distance, base, exponent});
        long double g = 0;
        if (const std::optional<Step> t = FastExp2Minus1FromPower(base, exponent, &g)) {
          const double tDistance = DistanceToMidpoint(*t);
          if (tDistance < 0x1p-22)
            nearT.push_back({tDistance, base, exponent});
        }
      }
    }
  }
  mpfr_t exact;
  mpfr_init2(exact, kExact);
  int fallbacksY = 0, fallbacksT = 0;
  double nearestY = 1, nearestT = 1;
  for (const Candidate& c : nearY) {
    ExactLog2Times(exact, c.base, c.exponent);
    const Step step = FastLog2Times(c.base, c.exponent);
    EXPECT_LE(ErrorOverBound(exact, step), 1.0);
    bool certain = false;
    ExpectRoundingRight(exact, step, &certain);
    fallbacksY += !certain;
    std::printf("  y: %a e=%d %.3g units%s\n", c.base, c.exponent, c.distance, certain ? "" : " (falls back)");
    nearestY = std::min(nearestY, c.distance);
  }
  for (const Candidate& c : nearT) {
    long double g = 0;
    const Step step = *FastExp2Minus1FromPower(c.base, c.exponent, &g);
    ExactExp2Minus1(exact, g);
    EXPECT_LE(ErrorOverBound(exact, step), 1.0);
    bool certain = false;
    ExpectRoundingRight(exact, step, &certain);
    fallbacksT += !certain;
    std::printf("  t: %a e=%d %.3g units%s\n", c.base, c.exponent, c.distance, certain ? "" : " (falls back)");
    nearestT = std::min(nearestT, c.distance);
  }
  for (const std::vector<Candidate>* list : {&nearY, &nearT}) {
    for (const Candidate& c : *list) {
      for (const float sign : {1.0f, -1.0f}) {
        const Extended b{static_cast<long double>(sign * c.base)}, e{c.exponent};
        EXPECT_TRUE(SameBits(ToLongDouble(PowerBy(b, e, PowerWay::kFast)), ToLongDouble(PowerBy(b, e, PowerWay::kBinary128First))))
            << std::hexfloat << c.base << " exponent " << c.exponent;
      }
    }
  }
  std::printf("y within 2^-22 units of a midpoint: %zu (nearest %.3g units), %d fall back; "
              "2^|f| - 1: %zu (nearest %.3g), %d fall back\n",
              nearY.size(), nearestY, fallbacksY, nearT.size(), nearestT, fallbacksT);
  EXPECT_GT(fallbacksY + fallbacksT, 0);  // the nearest are closer than any bound can resolve
  mpfr_clear(exact);
  mpfr_free_cache();
}

}  // namespace
}  // namespace velmoras
