// MPFR's long double calls for a target whose MPFR was built for another long double than the tests'
// (ppc64el: the library for a pair of binary64 values, the tests for binary128). The link takes the
// tests' calls of mpfr_set_ld and mpfr_get_ld here (-Wl,--wrap, tests/CMakeLists.txt), to MPFR's
// binary128 entry points, which take the tests' long double as it is.
#include <cfloat>

#define MPFR_WANT_FLOAT128
#include <mpfr.h>

static_assert(LDBL_MANT_DIG == 113, "only for a long double that is binary128");

extern "C" {
int __wrap_mpfr_set_ld(mpfr_ptr x, long double v, mpfr_rnd_t rounding) {
  return mpfr_set_float128(x, v, rounding);
}
long double __wrap_mpfr_get_ld(mpfr_srcptr x, mpfr_rnd_t rounding) { return mpfr_get_float128(x, rounding); }
}
