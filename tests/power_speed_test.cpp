// Power's literal constants, recomputed with MPFR and compared bit for bit.
#include <gtest/gtest.h>
#define MPFR_WANT_FLOAT128
#include <mpfr.h>

#include <cstring>

#include "numeric/power.h"
#include "numeric/power_tables.h"
#include "numeric/x87.h"

namespace velmoras {
namespace {

class ProgramSettings : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SetUpExtendedArithmetic()); }
};
const auto* const kSettings = ::testing::AddGlobalTestEnvironment(new ProgramSettings);

bool SameBits(__float128 a, __float128 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// hi = the constant rounded to 113 bits, lo = the rest rounded to 113 bits.
void ExpectQuadPair(const power_tables::QuadConstant& written, mpfr_ptr exact, const char* name) {
  mpfr_t rest;
  mpfr_init2(rest, mpfr_get_prec(exact));
  const __float128 hi = mpfr_get_float128(exact, MPFR_RNDN);
  mpfr_t hiValue;
  mpfr_init2(hiValue, 113);
  mpfr_set_float128(hiValue, hi, MPFR_RNDN);
  mpfr_sub(rest, exact, hiValue, MPFR_RNDN);  // exact: the precision holds it
  const __float128 lo = mpfr_get_float128(rest, MPFR_RNDN);
  EXPECT_TRUE(SameBits(written.hi, hi)) << name << ".hi";
  EXPECT_TRUE(SameBits(written.lo, lo)) << name << ".lo";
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

}  // namespace
}  // namespace velmoras
