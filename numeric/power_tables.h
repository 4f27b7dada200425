// The careful way's constants: ln 2 and 1 / ln 2 as pairs of binary128 values, formed at compile
// time from the five binary64 parts of numeric/power_fast_tables.h, the program's one source of them.
// Sums of binary64 values mean the same on every target whatever its long double.
#pragma once

#include "numeric/pairs.h"
#include "numeric/power_fast_tables.h"
#include "numeric/quad.h"

namespace velmoras::power_tables {

// hi = the constant rounded to 113 bits, lo = the rest rounded to 113 bits (a test checks both
// against MPFR bit for bit); the constant is within 2^-226 of hi + lo.
using QuadConstant = Pair<Quad>;

// hi: the first two parts add exactly (106 bits), the third with one rounding. lo: the first two
// parts less hi is exact (they lie within a factor 2), the third part added is exact (the sum is
// below half a unit of hi, on a grid of 2^-163 of it); the fourth and fifth (2^-210 of the constant
// and less) are added first, with one rounding far below lo's last place, then to that.
constexpr QuadConstant FromParts(const double (&parts)[5]) {
  const Quad firstTwo = static_cast<Quad>(parts[0]) + static_cast<Quad>(parts[1]);
  const Quad hi = firstTwo + static_cast<Quad>(parts[2]);
  const Quad tail = static_cast<Quad>(parts[3]) + static_cast<Quad>(parts[4]);
  const Quad lo = ((firstTwo - hi) + static_cast<Quad>(parts[2])) + tail;
  return {hi, lo};
}

inline constexpr QuadConstant kLn2 = FromParts(power_fast_tables::kLn2Parts);
inline constexpr QuadConstant kInverseLn2 = FromParts(power_fast_tables::kInverseLn2Parts);

}  // namespace velmoras::power_tables
