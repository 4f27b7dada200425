// Power's speed-ups: its literal constants recomputed with MPFR, and its memo of recent results,
// which must give the bits of the full computation.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <string>
#include <vector>

#include "errors/run_time_error.h"
#include "numeric/power.h"
#include "numeric/power_tables.h"
#include "numeric/settings.h"
#include "mpfr_quad.h"
#include "numeric_testing.h"

namespace velmoras {
namespace {


bool SameQuadBits(Quad a, Quad b) { return a.bits == b.bits; }

// hi = the constant rounded to 113 bits, lo = the rest rounded to 113 bits.
void ExpectQuadPair(const power_tables::QuadConstant& written, mpfr_ptr exact, const char* name) {
  mpfr_t rest;
  mpfr_init2(rest, mpfr_get_prec(exact));
  const Quad hi = testing::MpfrGetQuad(exact);
  mpfr_t hiValue;
  mpfr_init2(hiValue, 113);
  testing::MpfrSetQuad(hiValue, hi);
  mpfr_sub(rest, exact, hiValue, MPFR_RNDN);  // exact: the precision holds it
  const Quad lo = testing::MpfrGetQuad(rest);
  EXPECT_TRUE(SameQuadBits(written.hi, hi)) << name << ".hi";
  EXPECT_TRUE(SameQuadBits(written.lo, lo)) << name << ".lo";
  mpfr_clears(rest, hiValue, static_cast<mpfr_ptr>(nullptr));
}

TEST(PowerConstants, Ln2PairsAreTheRoundedConstants) {
  mpfr_t ln2, inverse;
  mpfr_inits2(600, ln2, inverse, static_cast<mpfr_ptr>(nullptr));
  mpfr_const_log2(ln2, MPFR_RNDN);
  mpfr_ui_div(inverse, 1, ln2, MPFR_RNDN);
  ExpectQuadPair(power_tables::kLn2, ln2, "ln 2");
  ExpectQuadPair(power_tables::kInverseLn2, inverse, "1 / ln 2");
  mpfr_clears(ln2, inverse, static_cast<mpfr_ptr>(nullptr));
  mpfr_free_cache();
}

using testing::SameBits;

// More operand pairs than the memo holds, asked three times over in a different order each time, so
// that each call meets a stored entry, an evicted one, or none: every result has the bits of the
// computation done afresh (also for an exponent one unit from an entry's), no flag is left raised,
// and a call that faults faults again.
TEST(PowerMemo, RepeatedOperandsGiveTheFullComputationsBits) {
  struct Operands {
    long double base, exponent;
  };
  std::vector<Operands> calls;
  for (int i = 0; i < 20; ++i) {
    calls.push_back({1.5L + i * 0.0625L, 2});
    calls.push_back({-3.25L - i, 3});
  }
  calls.push_back({7, 0.0L});
  calls.push_back({7, -0.0L});
  calls.push_back({0x1.000002p0L, 2});
  calls.push_back({0x1.000002p0L, 0x1.0000000000000002p1L});  // a neighbour of 2
  for (int round = 0; round < 3; ++round) {
    for (std::size_t k = 0; k < calls.size(); ++k) {
      const Operands& c = calls[(k * (2 * round + 1)) % calls.size()];
      const long double fresh = ToLongDouble(testing::PowerAlwaysCareful(Extended{c.base}, Extended{c.exponent}));
      for (int again = 0; again < 2; ++again) {
        std::feclearexcept(FE_ALL_EXCEPT);
        const long double got = ToLongDouble(Power(Extended{c.base}, Extended{c.exponent}));
        EXPECT_TRUE(SameBits(got, fresh)) << "Power(" << static_cast<double>(c.base) << ", "
                                          << static_cast<double>(c.exponent) << ")";
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT), 0);  // inexact may be raised
      }
    }
    for (int again = 0; again < 2; ++again) {
      EXPECT_TRUE(Intercept([] { Power(Extended{-2.0L}, Extended{0.5L}); }).has_value());
      EXPECT_TRUE(Intercept([] { Power(Extended{0.0L}, Extended{-1.0L}); }).has_value());
    }
  }
}

}  // namespace
}  // namespace velmoras
