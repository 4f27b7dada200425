// Power: its edge table, the settings it leaves behind, and bit-for-bit agreement with a model that
// carries every step out in MPFR at whatever precision proves the rounding right.
#include "numeric/power.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "errors/run_time_error.h"
#include "mpfr_quad.h"
#include "numeric/power_careful.h"
#include "numeric/settings.h"
#include "numeric_testing.h"
#include "tools/pattern_sweep.h"

namespace velmoras {
namespace {

// Power of two Extended operands, as one function to hand around.
constexpr Extended (*kPower)(Extended, Extended) = Power;

// ---- Outcomes, shown in hex ----------------------------------------------------------------------

std::string Hex(long double v) { return testing::HexExtended(v); }

std::string HexFloat(float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  char text[16];
  std::snprintf(text, sizeof text, "%08X", bits);
  return text;
}

// What a call ends with: a value, or a fault's message id.
struct Outcome {
  std::optional<MessageId> fault;
  long double value = 0;
};

std::string Show(const Outcome& o) {
  if (o.fault) {
    char text[24];
    std::snprintf(text, sizeof text, "fault %04X", *o.fault);
    return text;
  }
  return Hex(o.value);
}

bool Same(const Outcome& a, const Outcome& b) { return Show(a) == Show(b); }

template <class Function>
Outcome Call(Function function, long double base, long double exponent) {
  Outcome o;
  o.fault = Intercept([&] { o.value = ToLongDouble(function(Extended{base}, Extended{exponent})); });
  if (o.fault)
    o.value = 0;
  return o;
}

Outcome Value(long double v) { return {std::nullopt, v}; }
Outcome Fault(MessageId id) { return {NormalMessageId(id), 0}; }

// ---- The model -------------------------------------------------------------------------------------

// An MPFR number that frees itself.
class Mp {
 public:
  explicit Mp(mpfr_prec_t precision) { mpfr_init2(v_, precision); }
  Mp(const Mp&) = delete;
  Mp& operator=(const Mp&) = delete;
  ~Mp() { mpfr_clear(v_); }
  operator mpfr_ptr() { return v_; }

 private:
  mpfr_t v_;
};

// How near the exact value of a step came to a 64-bit rounding boundary, relative to its magnitude;
// +infinity when the value is exact or has no consequence.
struct Closeness {
  double y = INFINITY;
  double t = INFINITY;
};

// The relative distance from approx (the exact value to far more than 64 bits) to the nearest point
// halfway between two 64-bit neighbours.
double GapToMidpoint(mpfr_ptr approx, mpfr_ptr rounded64) {
  if (mpfr_zero_p(approx) || mpfr_equal_p(approx, rounded64))
    return INFINITY;
  Mp neighbour(64), midpoint(70), gap(64);
  mpfr_set(neighbour, rounded64, MPFR_RNDN);
  if (mpfr_greater_p(approx, rounded64))
    mpfr_nextabove(neighbour);
  else
    mpfr_nextbelow(neighbour);
  mpfr_add(midpoint, rounded64, neighbour, MPFR_RNDN);  // exact at 70 bits
  mpfr_div_2ui(midpoint, midpoint, 1, MPFR_RNDN);
  mpfr_sub(gap, approx, midpoint, MPFR_RNDN);
  mpfr_div(gap, gap, approx, MPFR_RNDN);
  return std::fabs(mpfr_get_d(gap, MPFR_RNDN));
}

// Rounds a quantity to 64 bits by Ziv's method: compute(approx, p) sets approx to the quantity with
// an error below 2^(EXP(approx) - p + 3) and returns true when it is exact; p doubles until the
// rounding is certain. gap (when not null) gets the relative distance to the nearest midpoint.
template <class Compute>
void RoundTo64(mpfr_ptr out, Compute compute, double* gap) {
  for (mpfr_prec_t p = 160; p <= 1 << 14; p *= 2) {
    Mp approx(p + 64);
    const bool exact = compute(static_cast<mpfr_ptr>(approx), p);
    if (exact || mpfr_zero_p(approx) ||
        mpfr_can_round(approx, p - 3, MPFR_RNDN, MPFR_RNDZ, 64 + 1)) {
      mpfr_set(out, approx, MPFR_RNDN);
      if (gap)
        *gap = exact ? INFINITY : GapToMidpoint(approx, out);
      return;
    }
  }
  ADD_FAILURE() << "the model could not round a step";
}

bool Beyond(mpfr_ptr v, long exponentOfTwo) {  // |v| >= 2^exponentOfTwo
  return !mpfr_zero_p(v) && mpfr_get_exp(v) > exponentOfTwo;
}

int Sign(mpfr_ptr v) { return mpfr_sgn(v); }

// Steps 5 to 7 of the model, from y (64 bits) on.
// Values of 2^|f| - 1 already rounded, keyed by |f|, for a caller that meets the same f many times.
using ExpCache = std::vector<std::pair<long double, long double>>;

std::optional<Outcome> ModelAfterY(mpfr_ptr y, bool negate, Closeness* closeness, ExpCache* cache = nullptr) {
  Mp limit(64);
  mpfr_set_d(limit, 32767.5, MPFR_RNDN);
  if (mpfr_cmpabs(y, limit) >= 0)
    return Sign(y) < 0 ? Value(0) : Fault(errors::kOverflow);
  if (Beyond(y, 14))
    return std::nullopt;

  Mp n(64), f(64), magnitudeF(64);
  mpfr_rint(n, y, MPFR_RNDN);  // ties to even
  if (mpfr_sub(f, y, n, MPFR_RNDN) != 0)
    ADD_FAILURE() << "y - n inexact";
  mpfr_abs(magnitudeF, f, MPFR_RNDN);

  Mp t(64);
  const long double key = mpfr_get_ld(magnitudeF, MPFR_RNDN);  // exact
  const auto known = cache ? std::find_if(cache->begin(), cache->end(), [&](const auto& e) { return e.first == key; })
                           : ExpCache::iterator{};
  if (cache && known != cache->end()) {
    mpfr_set_ld(t, known->second, MPFR_RNDN);
  } else {
  RoundTo64(
      t,
      [&](mpfr_ptr approx, mpfr_prec_t p) {
        if (mpfr_zero_p(magnitudeF)) {
          mpfr_set_ui(approx, 0, MPFR_RNDN);
          return true;
        }
        // g = |f| ln 2 within 2^(1-p) relative; expm1 keeps that below 2^(2-p) for g <= 0.35.
        Mp ln2(p), g(p);
        mpfr_const_log2(ln2, MPFR_RNDN);
        mpfr_mul(g, ln2, magnitudeF, MPFR_RNDN);
        mpfr_expm1(approx, g, MPFR_RNDN);
        return false;
      },
      closeness ? &closeness->t : nullptr);
  if (closeness && !Beyond(t, -100))
    closeness->t = INFINITY;  // 1 + t is 1 whatever t's last bits are
  if (cache)
    cache->emplace_back(key, mpfr_get_ld(t, MPFR_RNDN));
  }

  Mp r(64);
  mpfr_add_ui(r, t, 1, MPFR_RNDN);
  if (Sign(f) < 0)
    mpfr_ui_div(r, 1, r, MPFR_RNDN);
  // The scaling by 2^n, rounded once into the Extended range (subnormals down to 2^-16445).
  const mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
  mpfr_set_emin(-16444);
  mpfr_set_emax(16384);
  int inexact = mpfr_mul_2si(r, r, mpfr_get_si(n, MPFR_RNDN), MPFR_RNDN);
  inexact = mpfr_check_range(r, inexact, MPFR_RNDN);
  mpfr_subnormalize(r, inexact, MPFR_RNDN);
  const bool overflow = mpfr_inf_p(r);
  const long double value = mpfr_get_ld(r, MPFR_RNDN);  // exact: r is an Extended now
  mpfr_set_emin(savedMin);
  mpfr_set_emax(savedMax);
  if (overflow)
    return Fault(errors::kOverflow);
  return Value(negate ? -value : value);
}

// b^e carried out exactly as the program defines it, every rounding done by MPFR. Returns nullopt
// where the result is left open (|y| from 16384 to 32767.5).
std::optional<Outcome> ModelPower(long double base, long double exponent, Closeness* closeness = nullptr) {
  Mp b(64), e(64);
  mpfr_set_ld(b, base, MPFR_RNDN);  // exact
  mpfr_set_ld(e, exponent, MPFR_RNDN);
  const bool bZero = !Beyond(b, -16382);  // subnormals count as zero
  const bool eZero = !Beyond(e, -16382);
  if (eZero)
    return Value(1);
  if (bZero)
    return Sign(e) > 0 ? Value(0) : Fault(errors::kIllegalFunctionCall);
  bool negate = false;
  if (Sign(b) < 0) {
    if (!mpfr_integer_p(e) || !Beyond(e, 0) || Beyond(e, 64))
      return Fault(errors::kIllegalFunctionCall);
    mpz_t whole;
    mpz_init(whole);
    mpfr_get_z(whole, e, MPFR_RNDN);
    negate = mpz_odd_p(whole);
    mpz_clear(whole);
    mpfr_abs(b, b, MPFR_RNDN);
  }

  Mp y(64);
  RoundTo64(
      y,
      [&](mpfr_ptr approx, mpfr_prec_t p) {
        Mp log2(p);
        const bool exact = mpfr_log2(log2, b, MPFR_RNDN) == 0;
        mpfr_mul(approx, log2, e, MPFR_RNDN);  // exact: p + 64 bits
        return exact;
      },
      closeness ? &closeness->y : nullptr);
  return ModelAfterY(y, negate, closeness);
}
// ---- Random operands -----------------------------------------------------------------------------

// A binary32 of any pattern except the infinities and NaNs: every Real the program can hold.
float RandomReal(std::mt19937_64& random) {
  for (;;) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    if ((bits & 0x7F800000u) != 0x7F800000u) {
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
  }
}

// A normal Extended with a random 64-bit significand and a binary exponent in [low, high].
long double RandomExtended(std::mt19937_64& random, int low, int high) {
  const std::uint64_t significand = random() | 0x8000000000000000u;
  const int exponent = std::uniform_int_distribution<int>(low, high)(random);
  const bool negative = (random() & 1) != 0;
  return testing::FromBits({negative, static_cast<std::uint16_t>(exponent + kExtendedBias), significand});
}

// Runs check(first, last, failures, slice) over [0, count) on all cores; returns the failures, at most
// 20.
template <class Check>
std::vector<std::string> Parallel(std::uint64_t count, Check check) {
  tools::SweepTime time;
  const auto tallies = tools::SlicesOnEveryCore<std::vector<std::string>>(
      count,
      [&](std::uint64_t first, std::uint64_t last, unsigned slice, std::vector<std::string>& mine) {
        SetUpExtendedArithmetic();  // each thread has its own unit
        check(first, last, mine, slice);
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);  // MPFR's constants cached by this thread go with it
      },
      time);
  return tools::FirstNotes(tallies);
}

std::string Describe(long double base, long double exponent, const Outcome& got, const Outcome& want) {
  return "Power(" + Hex(base) + ", " + Hex(exponent) + ") = " + Show(got) + ", model " + Show(want);
}

// Compares one call of function with the model; appends a description when they differ.
template <class Function>
void Compare(Function function, long double base, long double exponent, std::vector<std::string>& failures,
             Closeness* closeness = nullptr) {
  const std::optional<Outcome> want = ModelPower(base, exponent, closeness);
  if (!want)
    return;
  const Outcome got = Call(function, base, exponent);
  if (!Same(got, *want) && failures.size() < 20)
    failures.push_back(Describe(base, exponent, got, *want));
}

void ExpectNoFailures(const std::vector<std::string>& failures) {
  for (const auto& f : failures)
    ADD_FAILURE() << f;
}

// ---- Edge table ----------------------------------------------------------------------------------

struct EdgeCase {
  long double base;
  long double exponent;
  Outcome want;
};

TEST(PowerTest, EdgeTable) {
  const long double kSmallestNormal = std::numeric_limits<long double>::min();
  const long double kSubnormal = kSmallestNormal / 4;
  const EdgeCase cases[] = {
      // negative bases with whole exponents: the sign follows the exponent's parity
      {-2, 2, Value(4)},
      {-2, 3, Value(-8)},
      {-2, -1, Value(-0.5L)},
      {-2, -2, Value(0.25L)},
      {-2, 0x1p63L + 1, Fault(errors::kOverflow)},  // whole and odd, y far beyond 32767.5
      {-0.5L, 0x1p63L + 1, Value(0)},               // y far below -32767.5: +0, not negated
      {-2, 0x1p64L, Fault(errors::kIllegalFunctionCall)},  // 2^64 no longer counts as whole
      {-2, 0.5L, Fault(errors::kIllegalFunctionCall)},
      {-2, 1.5L, Fault(errors::kIllegalFunctionCall)},
      {-2, -0.5L, Fault(errors::kIllegalFunctionCall)},
      // exact powers of two and simple results
      {0.5L, 3, Value(0.125L)},
      {4, 0.5L, Value(2)},
      {2, 16383, Value(0x1p16383L)},
      {2, -16382, Value(0x1p-16382L)},  // the smallest normal Extended
      // the zero table; a subnormal counts as zero, as base and as exponent
      {0, 2, Value(0)},
      {-0.0L, 3, Value(0)},  // +0 whatever the sign of the zero
      {-kSubnormal, 3, Value(0)},
      {5, 0, Value(1)},
      {5, -0.0L, Value(1)},
      {5, kSubnormal, Value(1)},
      {-5, 0, Value(1)},
      {0, 0, Value(1)},
      {0, -1, Fault(errors::kIllegalFunctionCall)},
      {kSubnormal, -1, Fault(errors::kIllegalFunctionCall)},
      // |y| at the limit
      {2, 32767.5L, Fault(errors::kOverflow)},
      {0.5L, 32767.5L, Value(0)},
      {2, -32767.5L, Value(0)},
      {-2, -32769, Value(0)},  // odd, but the +0 of a y this far below is final
      {3, testing::kLargestExtended, Fault(errors::kOverflow)},  // y beyond Extended
      {3, -testing::kLargestExtended, Value(0)},
  };
  for (const EdgeCase& c : cases) {
    const Outcome got = Call(kPower, c.base, c.exponent);
    EXPECT_EQ(Show(got), Show(c.want)) << "Power(" << Hex(c.base) << ", " << Hex(c.exponent) << ")";
    const Outcome careful = Call(testing::PowerAlwaysCareful, c.base, c.exponent);
    EXPECT_EQ(Show(careful), Show(c.want)) << "careful (" << Hex(c.base) << ", " << Hex(c.exponent) << ")";
  }
}

// Through the logarithm, 3^2 is 9 only to within the last bits; stored, it is exactly 9.
TEST(PowerTest, ThreeSquaredStoresAsNine) {
  const Real stored = Real(Power(3, 2));
  EXPECT_EQ(HexFloat(stored.ToFloat()), HexFloat(9.0f));
}

// Whatever the caller's settings, the steps run under the program's, and afterwards the caller's
// control word is back; no flag raised inside (inexact, underflow, overflow) is left set, except
// inexact after the program's own calls (a binary32 base, e = 2 or 3), which the memo may form.
TEST(PowerTest, PutsSettingsBackAndForgetsFlags) {
  const long double threeSquared = ToLongDouble(Power(3, 2));
  struct Operands {
    long double base;
    long double exponent;
    bool programCall;
  };
  const Operands calls[] = {{3, 2, true},          {0x1.3579bp-7L, 3, true}, {0.5L, 32767.5L, false},
                            {2, 32767.5L, false},  {-2, 0.5L, false},        {1e-4000L, 3, false},
                            {7, -3, false}};
  constexpr std::uint16_t kUpwardDouble = 0x0A7F;  // 53-bit precision, rounding up
  for (const Operands& call : calls) {
    WriteControlWord(kUpwardDouble);
    std::feclearexcept(FE_ALL_EXCEPT);
    const Outcome got = Call(kPower, call.base, call.exponent);
    EXPECT_EQ(ReadControlWord() & 0x0F3F, kUpwardDouble & 0x0F3F) << Hex(call.base);
    EXPECT_EQ(std::fetestexcept(call.programCall ? FE_ALL_EXCEPT & ~FE_INEXACT : FE_ALL_EXCEPT), 0)
        << Hex(call.base);
    WriteControlWord(kProgramControlWord);
    if (call.base == 3) {
      EXPECT_EQ(Hex(got.value), Hex(threeSquared));
    }
    if (call.programCall) {
      EXPECT_EQ(Hex(got.value), Hex(ToLongDouble(PowerBy(Extended{call.base}, Extended{call.exponent},
                                                         PowerWay::kBinary128First))))
          << "formed under the caller's settings";
    }
  }
  ASSERT_TRUE(SetUpExtendedArithmetic());
}

// ---- Against the model -----------------------------------------------------------------------------

// The program's own calls: a stored Real of any sign, squared and cubed.
TEST(PowerTest, RealBasesSquaredAndCubedMatchModel) {
  const std::uint64_t kCount = testing::RandomCount(500'000);
  const auto failures = Parallel(kCount, [](std::uint64_t first, std::uint64_t last, auto& failures, unsigned w) {
    std::mt19937_64 random(0x5eed0000 + w);
    for (std::uint64_t i = first; i < last; ++i) {
      const long double base = RandomReal(random);
      Compare(kPower, base, 2, failures);
      Compare(kPower, base, 3, failures);
    }
  });
  ExpectNoFailures(failures);
}

// Bases asked again long after they were formed (far more of them than the memo of recent bases
// holds), of either sign and in another order: what the table of bases met before gives back is
// the model's value.
TEST(PowerTest, BasesAskedAgainLaterMatchModel) {
  std::mt19937_64 random(0x5eed7ab1e);
  std::vector<long double> bases(3000);
  for (long double& base : bases)
    base = RandomReal(random);
  std::vector<std::string> failures;
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t i = 0; i < bases.size(); ++i) {
      const long double base = pass == 1 ? -bases[bases.size() - 1 - i] : bases[i];
      Compare(kPower, base, pass == 1 ? 3 : 2, failures);
      Compare(kPower, base, pass == 1 ? 2 : 3, failures);
    }
  }
  ExpectNoFailures(failures);
}

// Extended bases of every magnitude with exponents that keep |y| mostly below 16384, and negative
// bases with whole exponents.
TEST(PowerTest, ExtendedBasesAndExponentsMatchModel) {
  const std::uint64_t kCount = testing::RandomCount(300'000);
  const auto failures = Parallel(kCount, [](std::uint64_t first, std::uint64_t last, auto& failures, unsigned w) {
    std::mt19937_64 random(0xe7e0000 + w);
    for (std::uint64_t i = first; i < last; ++i) {
      long double base = RandomExtended(random, -16382, 16383);
      if (i % 3 == 0)
        base = RandomExtended(random, -4, 4);
      long double exponent = RandomExtended(random, -70, 13);
      if (i % 5 == 0)
        exponent = std::ldexp(static_cast<long double>(random() >> 40), -static_cast<int>(random() % 20));
      if (i % 7 == 0)
        exponent = static_cast<long double>(static_cast<std::int64_t>(random() % 40000) - 20000);
      if (i % 2 == 0)
        base = std::fabs(base);
      Compare(kPower, base, exponent, failures);
    }
  });
  ExpectNoFailures(failures);
}

// The careful way that Power keeps for values next to a midpoint, taken every time.
TEST(PowerTest, CarefulWayMatchesModel) {
  const std::uint64_t kCount = testing::RandomCount(10'000);
  const auto failures = Parallel(kCount, [](std::uint64_t first, std::uint64_t last, auto& failures, unsigned w) {
    std::mt19937_64 random(0xca4e0000 + w);
    for (std::uint64_t i = first; i < last; ++i) {
      const long double real = RandomReal(random);
      Compare(testing::PowerAlwaysCareful, real, 2 + (i & 1), failures);
      const long double base = RandomExtended(random, -200, 200);
      const long double exponent = RandomExtended(random, -70, 8);
      Compare(testing::PowerAlwaysCareful, base, i % 2 ? exponent : std::trunc(exponent) + 1, failures);
      // bases a few units from 1, where log2 is tiny and must stay accurate relative to itself
      const long double unit = i % 2 ? 0x1p-63L : -0x1p-64L;
      const long double nearOne = 1 + static_cast<long double>(random() % 1000 + 1) * unit;
      const long double large = std::fabs(RandomExtended(random, 40, 66));
      Compare(testing::PowerAlwaysCareful, nearOne, large, failures);
      Compare(kPower, nearOne, large, failures);
    }
  });
  ExpectNoFailures(failures);
}

// The careful way's own series against MPFR: in binary128 within the proven 2^-110 of the exact
// value (Power tests their midpoints at 2^-104), as pairs within 2^-214.
TEST(PowerTest, TheCarefulSeriesStayWithinTheirBounds) {
  std::mt19937_64 random(0x11b0);
  Mp ln2(300), exact(300), approximation(300), part(300), error(64), b(64), e(64), g(64);
  mpfr_const_log2(ln2, MPFR_RNDN);
  double worst[4] = {0, 0, 0, 0};  // quick log2, pairs log2, quick 2^g - 1, pairs 2^g - 1
  auto note = [&](int which, Quad hi, Quad lo) {
    testing::MpfrSetQuad(approximation, hi);
    testing::MpfrSetQuad(part, lo);
    mpfr_add(approximation, approximation, part, MPFR_RNDN);  // exact at 300 bits
    mpfr_sub(error, approximation, exact, MPFR_RNDN);
    mpfr_div(error, error, exact, MPFR_RNDN);
    worst[which] = std::max(worst[which], std::fabs(mpfr_get_d(error, MPFR_RNDN)));
  };
  for (std::uint64_t i = 0; i < testing::RandomCount(20'000); ++i) {
    const bool withPairs = i % 8 == 0;  // the pairs are some 20 times slower
    const long double m = i % 2 ? std::fabs(RandomExtended(random, -16382, 16383))
                                : std::fabs(static_cast<long double>(RandomReal(random)));
    const long double exponent = i % 4 < 2 ? 3 : std::fabs(RandomExtended(random, -60, 0));
    mpfr_set_ld(b, m, MPFR_RNDN);
    mpfr_set_ld(e, exponent, MPFR_RNDN);
    mpfr_log2(exact, b, MPFR_RNDN);
    mpfr_mul(exact, exact, e, MPFR_RNDN);
    if (m >= std::numeric_limits<long double>::min() && !mpfr_zero_p(exact)) {
      note(0, power_careful::Log2TimesQuick(Extended{m}, Extended{exponent}), 0);
      if (withPairs) {
        const Pair<Quad> pair = power_careful::Log2TimesPairs(Extended{m}, Extended{exponent});
        note(1, pair.hi, pair.lo);
      }
    }
    // g in (0, 1/2], with every magnitude down to 2^-100, and 1/2 itself
    const long double f = i == 0 ? 0.5L : std::ldexp(static_cast<long double>(random() | 1), -65 - static_cast<int>(random() % 100));
    mpfr_set_ld(g, f, MPFR_RNDN);
    mpfr_mul(exact, ln2, g, MPFR_RNDN);
    mpfr_expm1(exact, exact, MPFR_RNDN);
    note(2, power_careful::Exp2Minus1Quick(Extended{f}), 0);
    if (withPairs) {
      const Pair<Quad> pair = power_careful::Exp2Minus1Pairs(Extended{f});
      note(3, pair.hi, pair.lo);
    }
  }
  EXPECT_LT(worst[0], 0x1p-110) << "log2 in binary128";
  EXPECT_LT(worst[1], 0x1p-214) << "log2 in pairs";
  EXPECT_LT(worst[2], 0x1p-110) << "2^g - 1 in binary128";
  EXPECT_LT(worst[3], 0x1p-214) << "2^g - 1 in pairs";
  std::printf("worst relative errors: log2 2^%.2f and 2^%.2f, 2^g - 1 2^%.2f and 2^%.2f\n", std::log2(worst[0]),
              std::log2(worst[1]), std::log2(worst[2]), std::log2(worst[3]));
}

// ---- Exponents that put y next to a midpoint --------------------------------------------------

// A 64-bit whole number E in [2^64 / alpha, 2^64) with E * alpha within about 2^-50 of an odd whole
// number, for alpha in (1, 2): E * alpha then lies a hair from a midpoint of the 64-bit grid of
// [2^64, 2^65). Found as the point of the lattice {(E * 2^70, E * round(alpha/2 * 2^173) - P * 2^173)}
// nearest (E0 * 2^70, 2^172), in a Lagrange-reduced basis. nullopt when the point found is outside.
std::optional<std::uint64_t> NearMidpointMultiplier(mpfr_ptr alpha) {
  const mpz_class weight = mpz_class(1) << 70, modulus = mpz_class(1) << 173;
  Mp scaled(400);
  mpfr_mul_2si(scaled, alpha, 172, MPFR_RNDN);  // alpha / 2 * 2^173
  mpz_class g;
  mpfr_get_z(g.get_mpz_t(), scaled, MPFR_RNDN);
  struct V {
    mpz_class x, y;
  };
  auto dot = [](const V& a, const V& b) { return mpz_class(a.x * b.x + a.y * b.y); };
  V u{weight, g}, v{0, modulus};
  for (;;) {  // Lagrange reduction
    if (dot(u, u) > dot(v, v))
      std::swap(u, v);
    mpq_class mu(dot(u, v), dot(u, u));
    mu.canonicalize();
    mpz_class m;
    mpz_fdiv_q(m.get_mpz_t(), mpz_class(mu.get_num() * 2 + mu.get_den()).get_mpz_t(), mpz_class(mu.get_den() * 2).get_mpz_t());
    if (m == 0)
      break;
    v = {v.x - m * u.x, v.y - m * u.y};
  }
  Mp lowE(128);
  mpfr_ui_div(lowE, 1, alpha, MPFR_RNDU);
  mpfr_mul_2ui(lowE, lowE, 64, MPFR_RNDU);
  mpz_class low;
  mpfr_get_z(low.get_mpz_t(), lowE, MPFR_RNDU);
  const mpz_class center = (low + (mpz_class(1) << 64)) / 2;
  const V target{center * weight, modulus / 2};
  // target = a u + b v, by Cramer's rule; round a and b.
  const mpz_class det = u.x * v.y - u.y * v.x;
  auto nearest = [](const mpz_class& num, const mpz_class& den) {
    mpq_class q(num, den);
    q.canonicalize();
    mpz_class r;
    mpz_fdiv_q(r.get_mpz_t(), mpz_class(q.get_num() * 2 + q.get_den()).get_mpz_t(), mpz_class(q.get_den() * 2).get_mpz_t());
    return r;
  };
  const mpz_class a = nearest(target.x * v.y - target.y * v.x, det);
  const mpz_class b = nearest(u.x * target.y - u.y * target.x, det);
  const mpz_class e = (a * u.x + b * v.x) / weight;
  if (e < low || e >= (mpz_class(1) << 64))
    return std::nullopt;
  std::uint64_t whole = 0;
  mpz_export(&whole, nullptr, -1, 8, 0, 0, e.get_mpz_t());
  return whole;
}

// Exponents chosen so that the exact y = e * log2 b lies within about 2^-115 of a 64-bit midpoint,
// closer than the careful way's binary128 series can tell: Power must notice and take the careful way, or it rounds y
// the wrong way in about half of these cases.
TEST(PowerTest, YNextToAMidpointMatchesModel) {
  std::mt19937_64 random(0x3d1d);
  int close = 0;
  std::vector<std::string> failures;
  for (int tried = 0; tried < 200 && close < 40; ++tried) {
    const std::uint32_t bits = 0x30000000u + static_cast<std::uint32_t>(random() % 0x1F000000u);
    if ((bits & 0x7FFFFF) == 0)
      continue;  // a power of two: y is exact
    float base;
    std::memcpy(&base, &bits, 4);
    Mp b(64), log2(400), alpha(400);
    mpfr_set_flt(b, base, MPFR_RNDN);
    mpfr_log2(log2, b, MPFR_RNDN);
    const long top = mpfr_get_exp(log2) - 1;  // 2^top <= |log2 b| < 2^(top + 1)
    mpfr_abs(alpha, log2, MPFR_RNDN);
    mpfr_mul_2si(alpha, alpha, -top, MPFR_RNDN);
    const std::optional<std::uint64_t> multiplier = NearMidpointMultiplier(alpha);
    if (!multiplier)
      continue;
    // |y| = E * alpha * 2^(j + top) lies in [2^binade, 2^(binade + 1)), binade = 64 + j + top.
    const int binade = static_cast<int>(random() % 16) - 3;
    long double exponent = std::ldexp(static_cast<long double>(*multiplier), binade - 64 - static_cast<int>(top));
    if (random() & 1)
      exponent = -exponent;
    Closeness c;
    if (!ModelPower(base, exponent, &c) || !(c.y <= 0x1p-104))
      continue;
    ++close;
    Compare(kPower, base, exponent, failures);
    Compare(testing::PowerAlwaysCareful, base, exponent, failures);
  }
  EXPECT_GE(close, 40) << "too few exponents came near enough to a midpoint";
  ExpectNoFailures(failures);
}

// ---- Every Real base ---------------------------------------------------------------------------

// log2(1 + j / 2^23) * 2^192 for every 23-bit fraction j, rounded to a whole number: with it y for any
// normal binary32 base is e * (k + that / 2^192) to within 2^-190, found by a few exact operations
// instead of one logarithm per base.
std::vector<std::array<std::uint64_t, 3>> FractionLogarithms() {
  std::vector<std::array<std::uint64_t, 3>> table(1u << 23);
  Parallel(table.size(), [&](std::uint64_t first, std::uint64_t last, auto&, unsigned) {
    Mp m(64), log2(256);
    mpz_t whole;
    mpz_init(whole);
    for (std::uint64_t j = first; j < last; ++j) {
      mpfr_set_ui_2exp(m, static_cast<unsigned long>((1u << 23) + j), -23, MPFR_RNDN);
      mpfr_log2(log2, m, MPFR_RNDN);
      mpfr_mul_2ui(log2, log2, 192, MPFR_RNDN);
      mpfr_get_z(whole, log2, MPFR_RNDN);
      std::array<std::uint64_t, 3> limbs{};
      mpz_export(limbs.data(), nullptr, -1, 8, 0, 0, whole);
      table[j] = limbs;
    }
    mpz_clear(whole);
  });
  return table;
}

// y = exponent * log2 of the binary32 with these bits (positive, normal), rounded to 64 bits from the
// table's value when that is certain; false sends the caller to the model's own logarithm.
bool TableY(const std::array<std::uint64_t, 3>& limbs, std::uint32_t bits, int exponent, mpfr_ptr y, double* gap) {
  if ((bits & 0x7FFFFF) == 0) {  // a power of two: y is a whole number
    mpfr_set_si(y, exponent * (static_cast<int>(bits >> 23) - 127), MPFR_RNDN);
    *gap = INFINITY;
    return true;
  }
  mpz_t whole;
  mpz_init(whole);
  mpz_import(whole, 3, -1, 8, 0, 0, limbs.data());
  Mp approx(264);
  mpfr_set_z_2exp(approx, whole, -192, MPFR_RNDN);                        // exact
  mpfr_add_si(approx, approx, static_cast<int>(bits >> 23) - 127, MPFR_RNDN);  // exact
  mpfr_mul_ui(approx, approx, static_cast<unsigned long>(exponent), MPFR_RNDN);  // exact
  mpz_clear(whole);
  // The error is at most 3 * 2^-193 < 2^-191 = 2^(EXP - (EXP + 191)).
  const bool certain = mpfr_can_round(approx, mpfr_get_exp(approx) + 191, MPFR_RNDN, MPFR_RNDZ, 64 + 1);
  if (!certain)
    return false;
  mpfr_set(y, approx, MPFR_RNDN);
  *gap = GapToMidpoint(approx, y);
  return true;
}

// Every finite binary32, of either sign, squared and cubed, against the model. The work goes fraction by fraction, through all binades of each: y for one fraction
// comes from FractionLogarithms, and |f|, which depends on the binade only through the unit of y,
// repeats, so the model's 2^|f| - 1 is kept. A negative base takes the same steps on |b|, so its model
// value is the positive one, negated for the cube. Reports how near any exact y or 2^|f| - 1 came to
// a 64-bit midpoint, which says whether Power's careful way is ever taken for the program's calls.
// Some six hours of processor time: about 26 minutes on 15 cores of a busy machine.
TEST(PowerExhaustive, DISABLED_EveryRealBaseSquaredAndCubed) {
  const auto table = FractionLogarithms();
  std::uint64_t fractions = 1u << 23;  // VELMORAS_POWER_FRACTIONS=n takes only the first n, for a quick look
  if (const char* count = std::getenv("VELMORAS_POWER_FRACTIONS"))
    fractions = std::min<std::uint64_t>(fractions, std::strtoull(count, nullptr, 10));
  constexpr std::uint64_t kBatch = 1u << 14;
  std::mutex reportGuard;
  std::uint64_t reported = 0;
  std::size_t differences = 0;
  Closeness all;
  const auto failures = Parallel(fractions, [&](std::uint64_t from, std::uint64_t to, auto& failures, unsigned) {
    Closeness mine;
    Mp y(64);
    std::size_t mineDifferent = 0;
    std::uint64_t pending = 0;
    for (std::uint64_t j = from; j < to; ++j) {
      for (const int exponent : {2, 3}) {
        ExpCache cache;
        for (std::uint32_t binade = 0; binade <= 254; ++binade) {
          const std::uint32_t bits = (binade << 23) | static_cast<std::uint32_t>(j);
          float f;
          std::memcpy(&f, &bits, 4);
          Closeness c;
          // The subnormals (binade 0) are normal Extended values, beyond the table: the model's own
          // logarithm takes them, and zero.
          const std::optional<Outcome> want = binade != 0 && TableY(table[j], bits, exponent, y, &c.y)
                                                  ? ModelAfterY(y, false, &c, &cache)
                                                  : ModelPower(f, exponent, &c);
          mine.y = std::min(mine.y, c.y);
          mine.t = std::min(mine.t, c.t);
          Outcome negated = binade == 0 ? *ModelPower(-f, exponent) : *want;
          if (exponent == 3 && binade != 0)
            negated.value = -negated.value;
          for (const auto& [base, expected] : {std::pair{f, *want}, std::pair{-f, negated}}) {
            const Outcome got = Call(kPower, base, exponent);
            if (!Same(got, expected)) {
              ++mineDifferent;
              if (failures.size() < 20)
                failures.push_back(Describe(base, exponent, got, expected));
            }
          }
        }
      }
      if (++pending == kBatch || j + 1 == to) {
        std::lock_guard<std::mutex> lock(reportGuard);
        all.y = std::min(all.y, mine.y);
        all.t = std::min(all.t, mine.t);
        differences += mineDifferent;
        const bool crosses = (reported + pending) / (16 * kBatch) != reported / (16 * kBatch);
        reported += pending;
        mineDifferent = 0;
        pending = 0;
        if (crosses || reported == fractions) {
          std::printf("%7.3f%% of the fractions: %zu differences; nearest to a midpoint: y 2^%.2f, 2^|f| - 1 2^%.2f\n",
                      100.0 * static_cast<double>(reported) / static_cast<double>(fractions), differences,
                      std::log2(all.y), std::log2(all.t));
          std::fflush(stdout);
        }
      }
    }
  });
  ExpectNoFailures(failures);
  std::printf("every Real, squared and cubed: %zu differences; nearest approach to a 64-bit "
              "midpoint, relative: y 2^%.2f, 2^|f| - 1 2^%.2f\n",
              differences, std::log2(all.y), std::log2(all.t));
  // Power takes the careful way only within 2^-104 of a midpoint (with its own error, 2^-103).
  EXPECT_GT(all.y, 0x1p-103) << "some y took the careful way";
  EXPECT_GT(all.t, 0x1p-103) << "some 2^|f| - 1 took the careful way";
}

}  // namespace
}  // namespace velmoras
