// MPFR for the binary128 values of numeric/quad.h: __float128 on x86, long double elsewhere.
#pragma once

#define MPFR_WANT_FLOAT128
#include <mpfr.h>

#include "numeric/quad.h"

namespace velmoras::testing {

#if VELMORAS_QUAD_IS_FLOAT128
inline Quad MpfrGetQuad(mpfr_srcptr x) { return mpfr_get_float128(x, MPFR_RNDN); }
inline void MpfrSetQuad(mpfr_ptr x, Quad q) { mpfr_set_float128(x, q, MPFR_RNDN); }
#else
inline Quad MpfrGetQuad(mpfr_srcptr x) { return mpfr_get_ld(x, MPFR_RNDN); }
inline void MpfrSetQuad(mpfr_ptr x, Quad q) { mpfr_set_ld(x, q, MPFR_RNDN); }
#endif

}  // namespace velmoras::testing
