// MPFR for the program's binary128 values (numeric/quad.h), by their bits: exact one way, rounded
// once to nearest even (with binary128's subnormals) the other.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <cstdint>

#include "numeric/quad.h"

namespace velmoras::testing {

// x = q exactly (x's precision raised to 113 bits when below; q finite).
inline void MpfrSetQuad(mpfr_ptr x, Quad q) {
  const quad_detail::Unpacked u = quad_detail::Unpack(q);
  if (mpfr_get_prec(x) < 113) mpfr_set_prec(x, 113);
  mpfr_set_ui(x, static_cast<unsigned long>(u.significand >> 64), MPFR_RNDN);
  mpfr_mul_2ui(x, x, 64, MPFR_RNDN);
  mpfr_add_ui(x, x, static_cast<unsigned long>(static_cast<std::uint64_t>(u.significand)), MPFR_RNDN);
  mpfr_mul_2si(x, x, u.exponent, MPFR_RNDN);
  if (u.negative) mpfr_neg(x, x, MPFR_RNDN);
}

// x rounded once to binary128.
inline Quad MpfrGetQuad(mpfr_srcptr x) {
  if (mpfr_zero_p(x)) return Quad::FromBits(mpfr_signbit(x) ? quad_detail::kSignBit : 0);
  if (mpfr_inf_p(x)) return quad_detail::Infinity(mpfr_signbit(x) != 0);
  // x 2^-quantum rounded to a whole number, the quantum that of x's 113-bit place (or of the least
  // subnormal), exactly as binary128 rounds; then the whole number and its quantum packed.
  const long exponent = mpfr_get_exp(x);  // x = 0.1... 2^exponent
  long quantum = exponent - 113;
  if (quantum < quad_detail::kLeastQuantum) quantum = quad_detail::kLeastQuantum;
  if (quantum > 20000) return quad_detail::Infinity(mpfr_signbit(x) != 0);
  mpfr_t scaled;
  mpfr_init2(scaled, mpfr_get_prec(x) + 2);
  mpfr_mul_2si(scaled, x, -quantum, MPFR_RNDN);  // exact
  mpfr_abs(scaled, scaled, MPFR_RNDN);
  mpfr_rint(scaled, scaled, MPFR_RNDN);  // ties to even
  mpz_t whole;
  mpz_init(whole);
  mpfr_get_z(whole, scaled, MPFR_RNDN);
  SoftWide m = 0;
  std::uint64_t words[2] = {0, 0};
  size_t count = 0;
  mpz_export(words, &count, -1, sizeof words[0], 0, 0, whole);  // at most 2^113 + 1: two words
  m = (SoftWide{words[1]} << 64) | words[0];
  mpz_clear(whole);
  mpfr_clear(scaled);
  return quad_detail::Round(mpfr_signbit(x) != 0, m, static_cast<int>(quantum));
}

}  // namespace velmoras::testing
