// binary128 (IEEE quadruple precision), the format of Power's inner steps: its type and the few
// functions Power needs, and the exact moves between it and Extended. On x86 it is __float128 with
// libquadmath; on the other 64-bit Linux targets long double is binary128 and glibc's own functions
// serve (they give the same bits as libquadmath's).
#pragma once

#include <cfloat>
#include <cmath>

#include "numeric/real.h"

#if defined(__x86_64__) || defined(__i386__)
#include <quadmath.h>
#define VELMORAS_QUAD_IS_FLOAT128 1
#else
static_assert(LDBL_MANT_DIG == 113 && LDBL_MAX_EXP == 16384,
              "Power needs long double to be binary128 on targets without libquadmath");
#endif

namespace velmoras {

#if VELMORAS_QUAD_IS_FLOAT128
using Quad = __float128;
inline Quad QuadAbs(Quad x) { return fabsq(x); }
inline Quad QuadLog2(Quad x) { return log2q(x); }
inline Quad QuadExpm1(Quad x) { return expm1q(x); }
inline Quad QuadFma(Quad a, Quad b, Quad c) { return fmaq(a, b, c); }
#else
using Quad = long double;
inline Quad QuadAbs(Quad x) { return std::fabs(x); }
inline Quad QuadLog2(Quad x) { return std::log2(x); }
inline Quad QuadExpm1(Quad x) { return std::expm1(x); }
inline Quad QuadFma(Quad a, Quad b, Quad c) { return std::fma(a, b, c); }
#endif

// Exact: binary128 holds every Extended value.
Quad ToQuad(Extended v);
// q rounded once to a 64-bit significand, to nearest even (an infinity beyond the Extended range).
Extended RoundToExtended(Quad q);

#if VELMORAS_SOFT_EXTENDED
// From and to the binary128 fields: the sign, 15 bits of exponent and 112 of fraction.
inline Quad ToQuad(Extended v) {
  const SoftExtended x = v.value;
  SoftWide bits = SoftWide{x.Negative() ? 1u : 0u} << 127;
  if (!SoftIsFinite(x)) return std::bit_cast<Quad>(bits | (SoftWide{0x7FFF} << 112));
  if (x.Biased() == 0) return std::bit_cast<Quad>(bits | (SoftWide{x.significand} << 49));  // subnormal
  const SoftWide fraction = SoftWide{x.significand & ~(std::uint64_t{1} << 63)} << 49;
  return std::bit_cast<Quad>(bits | (SoftWide{static_cast<std::uint64_t>(x.Biased())} << 112) | fraction);
}
inline Extended RoundToExtended(Quad q) {
  const auto bits = std::bit_cast<SoftWide>(q);
  const bool negative = (bits >> 127) != 0;
  const int biased = static_cast<int>((bits >> 112) & 0x7FFF);
  const SoftWide fraction = bits & ((SoftWide{1} << 112) - 1);
  if (biased == 0x7FFF) return Extended{SoftRound(negative, 1, 20000)};  // an infinity
  if (biased == 0) return Extended{SoftRound(negative, fraction, -16494)};
  return Extended{SoftRound(negative, fraction | (SoftWide{1} << 112), biased - 16383 - 112)};
}
#else
inline Quad ToQuad(Extended v) { return static_cast<Quad>(v.value); }
inline Extended RoundToExtended(Quad q) { return Extended{static_cast<long double>(q)}; }
#endif

}  // namespace velmoras
