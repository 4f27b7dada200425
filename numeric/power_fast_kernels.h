// Power's fast way, its kernels: log2 of a binary32 base (from the tables of
// numeric/power_fast_tables.h) and 2^|f| - 1 of its square and cube, each as an unevaluated sum
// hi + lo of two binary64 values (about 106 bits) with a proven bound on the distance to the exact
// value, and the steps of the square and the cube in one pass. Inline, for the files that compile
// them once for each product unit (numeric/power_fast.cpp for the steps one at a time,
// numeric/power.cpp for the memo): a kernel's values stay in registers up to the Extended steps
// that follow it, and its std::fma becomes the processor's instruction wherever the caller is
// compiled for it (VELMORAS_FMA_UNIT).
//
// Notation: u = 2^-53, the relative rounding error of one binary64 operation (round to nearest). A
// table pair holds its value within 2^-107 |hi| (the value rounded, then the rest rounded).
// TwoSum, FastTwoSum and TwoProduct (numeric/pairs.h) are exact: a sum or product
// equals hi + lo with no error (no operand comes near the ends of the binary64 range: every
// magnitude here lies between 2^-1000 and 2^10). Every other operation rounds once, by at most u
// times its result's magnitude.
// The bounds that the steps report are some 2^4 to 2^10 times the proven errors: that margin absorbs
// any slip in counting small terms and still sends only about one y in 2^23, and one 2^|f| - 1 in
// some 2^13, to the careful way.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "numeric/power_fast.h"
#include "numeric/power_fast_tables.h"

// A function compiled for the fused multiply-add instruction: on x86 an attribute (the instruction
// is not in the base instruction set), elsewhere nothing (std::fma is the processor's own).
#if defined(__x86_64__) || defined(__i386__)
#define VELMORAS_FMA_UNIT gnu::target("fma")
#else
#define VELMORAS_FMA_UNIT
#endif

namespace velmoras::power_fast {

inline constexpr Exact kThird = {0x1.5555555555555p-2, 0x1.5555555555555p-56};  // within 2^-108 of 1/3

// log2 m, m a positive binary32 value.
//
// Reduction, in exact integer arithmetic: m = 2^k m1 with m1 = mi / 2^24 in [3/4, 3/2);
// i = m1 256 rounded, c1 = kFirstReciprocal / 2^16 near 1/m1; m1 c1 = p1 / 2^40 exactly, within
// 2^-8.4 of 1; j = (m1 c1 - 1) 2^16 rounded, c2 = kSecondReciprocal / 2^22 near 1/(1 + j/2^16); then
// z = m1 c1 c2 - 1 = (p1 d - 2^62) / 2^62 exactly (p1 d < 2^63), |z| < 2^-16.99 for every binary32
// significand (tools/power_tables_gen.cpp checks them all), and z is a binary64 (|p1 d - 2^62| <
// 2^46). So, exactly, log2 m = k + T1 + T2 + L with T1 = -log2 c1, T2 = -log2 c2 (table pairs) and
// L = ln(1 + z) / ln 2.
//
// Error bound, with S = |k| + |T1.hi| + |T2.hi| + |L.hi|:
// - ln(1 + z) = z - z^2/2 + z^3/3 + z^4 (-1/4 + z/5 - z^2/6 + z^3/7) + R, |R| <= z^8/8/(1 - |z|)
//   < 2^-121 |z|. z^2 = sq.hi + sq.lo exactly. z^3/3: sq.hi z exactly as a pair, sq.lo z and
//   cube.hi's product by the low part of 1/3 (within 2^-108) rounded, cubeLo's by its high part
//   added to that by one fma: within 2^-102 z^3/3 < 2^-137 |z|. The last term,
//   below 2^-52.9 |z|, from sq.hi^2 (3u) and a Horner bracket (2u, its terms after -1/4 below
//   2^-18 of it): within 6u, below 2^-103.4 |z|. The sums: z - sq.hi/2 and the addition of
//   z^3/3's hi are FastTwoSums (exact: |z| > |sq.hi|, |z^3| far below |z|); the five low terms
//   (each below 2^-51 |z|) add with four roundings, each below u 2^-49 |z|: 2^-99.6 |z|. So
//   ln(1 + z) = a.hi + lnLo within 2^-99.4 |z|, |lnLo| < 2^-50 |z| (not renormalised).
// - Times 1/ln 2 (a table pair, within 2^-107): a.hi A.hi by TwoProduct, exact; a.hi A.lo (below
//   2^-55.4 |z|) rounds by 2^-108.4 |z|, its addition to the TwoProduct's rest (the sum below
//   2^-52.28 |z|) by 2^-105.2 |z|, and lnLo A.hi (below 2^-49.47 |z|) added to that by one fma (the
//   sum below 2^-49.28 |z|) by 2^-102.3 |z|; lnLo A.lo (2^-105.4 |z|) dropped: below 2^-101.9 |z|
//   in all. With the error of ln(1 + z) times 1/ln 2, and as |L| > 1.44 |z|, L is within
//   2^-99.2 |L|.
// - T1 and T2 within 2^-107 of their values (2^-106 S together). k + T1.hi and that plus T2.hi are
//   TwoSums (exact). Their sum c.hi plus L.hi is a FastTwoSum, exact: c.hi is 0 (k = 0, c1 = c2 = 1)
//   or at least |log2 c2| for j = +-1, 2^-15.47 (k = 0, c1 = 1), or at least |T1| - |T2| > 2^-9.5
//   (k = 0; |T1| > 2^-7.5, its least at i = 257, |T2| <= log2(1 + 192/2^16) < 2^-7.8), or at least
//   0.41 (k != 0; T1 lies in [-0.42, 0.59]); |L.hi| < 1.45 |z| < 2^-16.4. The six remainders and lo
//   parts (each below u S) add with five roundings below u 6u S: 2^-100.4 S. The last FastTwoSum
//   is exact.
// In all hi + lo is within 2^-99.2 S + 2^-100.4 S + 2^-106 S < 2^-98.6 S of log2 m. The bound used is
// S 2^-94 (S computed with relative error below 4u): some 2^4.6 times the proven one. (It also bounds
// the rounding error of y, from which Power's square and cube form 2^|f| - 1: a tighter bound there
// sends fewer of those steps to the careful way.)
//
// Log2Sum gives the sum before that last FastTwoSum: hi = d.hi and lo, |lo| < 14.3u S < 2^-49.1 S
// (|early| < 4.1u S, |l.lo| < 9.2u |L.hi|, |d.lo| <= u S), for the one pass to multiply by 3
// without renormalising first; Log2Kernel renormalises it.
[[gnu::always_inline]] inline Step Log2Sum(float magnitude) {
  namespace tables = power_fast_tables;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const int biased = static_cast<int>(bits >> 23);
  std::uint64_t significand = 0;  // m' = significand / 2^23 in [1, 2), m = 2^k m'
  int k = 0;
  if (biased == 0) {  // a binary32 subnormal
    const int shift = std::countl_zero(fraction) - 8;
    significand = std::uint64_t{fraction} << shift;
    k = -126 - shift;
  } else {
    significand = fraction | 0x800000;
    k = biased - 127;
  }
  std::uint64_t mi = 2 * significand;  // m1 = mi / 2^24
  if (significand >= 0xC00000) {       // m' >= 3/2: m1 = m' / 2
    mi = significand;
    ++k;
  }
  const int i = static_cast<int>((mi + 0x8000) >> 16);
  // For every non-zero finite binary32 magnitude i and j lie inside their tables; anything else (a
  // zero, an infinity, a caller's mistake) is a step that cannot be formed, never read outside.
  if (fraction == 0 && biased == 0) [[unlikely]]
    return {0, 0, INFINITY};
  const int first = i - tables::kFirstLow;
  if (first < 0 || first >= static_cast<int>(std::size(tables::kFirstReciprocal))) [[unlikely]]
    return {0, 0, INFINITY};
  const std::uint64_t p1 = mi * tables::kFirstReciprocal[first];
  const std::int64_t j =
      (static_cast<std::int64_t>(p1 - (std::uint64_t{1} << 40)) + (std::int64_t{1} << 23)) >> 24;
  const std::int64_t second = j + tables::kSecondReach;
  if (second < 0 || second >= static_cast<std::int64_t>(std::size(tables::kSecondReciprocal))) [[unlikely]]
    return {0, 0, INFINITY};
  const std::uint64_t w = p1 * tables::kSecondReciprocal[second];
  const std::int64_t zScaled = static_cast<std::int64_t>(w - (std::uint64_t{1} << 62));
  const double z = static_cast<double>(zScaled) * 0x1p-62;  // exact: |zScaled| < 2^46

  const Exact square = TwoProduct(z, z);
  const Exact cube = TwoProduct(square.hi, z);
  const double cubeLo = cube.lo + square.lo * z;
  const Exact third = TwoProduct(cube.hi, kThird.hi);
  const double thirdLo = third.lo + std::fma(cubeLo, kThird.hi, cube.hi * kThird.lo);
  const double bracket = -0.25 + z * (0.2 + z * (-1.0 / 6 + z * (1.0 / 7)));
  const double last = (square.hi * square.hi) * bracket;
  const Exact s = FastTwoSum(z, -0.5 * square.hi);
  const Exact a = FastTwoSum(s.hi, third.hi);
  const double lnLo = ((s.lo + -0.5 * square.lo) + a.lo) + (thirdLo + last);  // ln(1 + z) = a.hi + lnLo
  Exact l = TwoProduct(a.hi, tables::kInverseLn2.hi);
  l.lo = std::fma(lnLo, tables::kInverseLn2.hi, l.lo + a.hi * tables::kInverseLn2.lo);

  const auto& t1 = tables::kFirstMinusLog2[first];
  const auto& t2 = tables::kSecondMinusLog2[second];
  const double whole = static_cast<double>(k);
  const Exact b = TwoSum(whole, t1.hi);
  const Exact c = TwoSum(b.hi, t2.hi);
  const Exact d = FastTwoSum(c.hi, l.hi);
  const double early = ((b.lo + c.lo) + t1.lo) + t2.lo;  // ready before L
  const double lo = (early + d.lo) + l.lo;
  const double sum = std::fabs(whole) + std::fabs(t1.hi) + std::fabs(t2.hi) + std::fabs(l.hi);
  return {d.hi, lo, sum * 0x1p-94};
}
[[gnu::always_inline]] inline Step Log2Kernel(float magnitude) {
  const Step sum = Log2Sum(magnitude);
  const Exact v = FastTwoSum(sum.hi, sum.lo);
  return {v.hi, v.lo, sum.bound};
}

// 2^|f| - 1 from the power, for p = {m, e, v, y, n, f's sign} (PowerOfY).
//
// With delta = y - e log2 m exactly (the rounding error of y; |delta| <= 2^-56, half a 64-bit unit
// of |y| < 2^9), 2^y = m^e 2^delta, and with P = m^e 2^-n and Q = 1/P:
//   f > 0:  t = 2^f - 1  = (P - 1) + P (2^delta - 1)
//   f < 0:  t = 2^-f - 1 = (Q - 1) + Q (2^-delta - 1)
// and 2^±delta - 1 = ±delta ln 2 + e2, |e2| <= (delta ln 2)^2 < 2^-113. P and Q lie in
// [2^-1/2 (1 - 2^-55), 2^1/2 (1 + 2^-55)], within [1/2, 2].
//
// Error bound (u = 2^-53):
// - P exactly, as a pair: m^2 is one binary64 (48 bits), m^3 the TwoProduct of m^2 and m (72 bits),
//   scaled by 2^-n exactly (every magnitude lies between 2^-600 and 2^600; |n| < 450).
// - delta~ = ((y.hi - v.hi) + y.lo) - v.lo. y and v agree to within 2^-60 of each other, so y.hi and
//   v.hi (nearest binary64s) differ by at most two units: y.hi - v.hi is exact (Sterbenz), and so is
//   its sum with y.lo (both multiples of y's 64-bit unit, the sum below 2^13 of them). When y.hi =
//   v.hi (y rounded from v) that sum is y.lo itself. The last subtraction rounds by at most u 2^-55,
//   and |e log2 m - v| <= v.bound: delta~ is within v.bound + 2^-108 of delta, and |delta~| < 2^-55.
// - Q as q + c: q = 1/P.hi rounded; rho = 1 - q P.hi exactly (the inner fma: the remainder of a
//   rounded quotient is a binary64), |rho| <= 2^-53; rho' = rho - q P.lo rounded (|rho'| < 2^-51.7,
//   within 2^-104.7); Q = q (1 + rho' + rho'^2 + ...), c = q (rho' + rho'^2) with three roundings
//   below u 2^-51.2 each, and q rho'^3 dropped: Q within 2^-101.9 of q + c. (For e = 2, P.lo = 0.)
//   All of it is formed from m^e before n is known (Reciprocal) and scaled by 2^n afterwards: the
//   scaling is exact, so q, rho and c are those of P's.
// - B = P.hi (delta~ ln2.hi) for f > 0, -q (delta~ ln2.hi) for f < 0: ln2.hi within 2^-53.5 of
//   ln 2 relatively and two roundings (|B| < 2^-55: within 3u 2^-55 < 2^-106.4); P.lo or c left out
//   (below 2^-51.2 of B: 2^-106.2); and the error of delta~ times P ln 2 or Q ln 2 (below 0.99):
//   B is within 0.99 v.bound + 2^-104.5 of P (2^delta - 1) or Q (2^-delta - 1) less e2.
// - P.hi - 1 and q - 1 are exact (Sterbenz). B plus P.lo or c (below 2^-50.9) rounds by at most
//   u 2^-50.9 = 2^-103.9; the TwoSum of the two is exact.
// In all hi + lo is within v.bound + 2^-101.9 + 2^-104.5 + 2^-103.9 + 2^-113 < v.bound + 2^-101.3 of
// t. The bound used is v.bound + 2^-96 (v.bound already carries Log2's margin).

// m^e exactly, and its reciprocal as q + c: what the step takes from the power before n is known.
struct Reciprocal {
  Exact power;
  double q = 0;
  double c = 0;
};
[[gnu::always_inline]] inline Reciprocal ReciprocalOf(float magnitude, int exponent) {
  const double m = magnitude;
  const double square = m * m;  // exact
  const Exact power = exponent == 2 ? Exact{square, 0} : TwoProduct(square, m);
  const double q = 1 / power.hi;
  const double rho = std::fma(-q, power.lo, std::fma(-q, power.hi, 1.0));  // the inner fma exact
  return {power, q, q * (rho + rho * rho)};
}

// The step from y (rounded from v), n and f's sign: the sign chooses the operands (P or Q, 2^-n or
// 2^n) of one set of operations. delta: y - v as the proof above forms it.
[[gnu::always_inline]] inline Step FromPower(const Reciprocal& r, const PowerOfY& p, double delta) {
  namespace tables = power_fast_tables;
  const bool inverse = p.negativeF;
  const double scale = TwoToThe(inverse ? p.n : -p.n);
  const double head = (inverse ? r.q : r.power.hi) * scale;  // exact; t = (head - 1) + b + rest
  const double rest = (inverse ? r.c : r.power.lo) * scale;
  const double b = (inverse ? -head : head) * (delta * tables::kLn2.hi);
  const Exact t = TwoSum(head - 1, b + rest);
  return {t.hi, t.lo, p.v.bound + 0x1p-96};
}

[[gnu::always_inline]] inline Step Exp2Minus1FromPowerKernel(const PowerOfY& p) {
  return FromPower(ReciprocalOf(p.magnitude, p.exponent), p, ((p.y.hi - p.v.hi) + p.y.lo) - p.v.lo);
}

// Power's square and cube of m (a positive binary32) in one pass: Log2, Times, y rounded, n and f's
// sign, and the step for 2^|f| - 1 from the power, for e = 2 in of[0] and for e = 3 in of[1] (t = 0
// with bound 0 when f = 0). The same steps as the functions of numeric/power_fast.h, in one
// function so that the processor overlaps them: m^e's reciprocal is formed while the logarithm is.
// Certain when every y is certainly rounded the one pass's quick way, its n needs no second look
// and every t rounds certainly (RoundsCertainly: the Extended addition of t.hi and t.lo is then
// 2^|f| - 1 rounded once). When not, nothing in it is to be used, and the caller takes the steps
// one at a time.
struct FastPower {
  Step t;  // 2^|f| - 1
  Exact y;
  int n;
  bool negativeF;
};
struct SquareAndCubeSteps {
  FastPower of[2];  // e = 2, e = 3
  bool certain;
};
[[gnu::always_inline]] inline SquareAndCubeSteps OnePassKernel(float magnitude) {
  const Reciprocal reciprocals[2] = {ReciprocalOf(magnitude, 2), ReciprocalOf(magnitude, 3)};
  const Step log2 = Log2Sum(magnitude);
  FastPower out[2];
  bool certain = true;
#pragma GCC unroll 2
  for (int k = 0; k < 2; ++k) {
    const int exponent = 2 + k;
    const Step v = Times(log2, exponent);
    Exact y;
    certain &= QuicklyRounded(v, &y);
    // n = v.hi rounded to the nearest whole number (by adding and taking away 1.5 2^52, where the
    // unit is 1; n is the low half of the sum's bits) and rest = v.hi - n (exact). f = rest + y.lo
    // (|y.lo| is at most half a unit of v.hi). Unless rest is +-1/2 or 0, |f| < 1/2 and f has
    // rest's sign (a non-zero rest is at least a unit of v.hi, beyond |y.lo|), known before y.lo is;
    // rest = 0 is taken here only with v.lo = 0, and then y.lo = 0 and f = 0. (Only a power of two
    // gives a whole y; rest = 0 with v.lo != 0 would need e log2 m within 2^-43 of a whole number.)
    const double shifted = v.hi + 0x1.8p52;
    const double rest = v.hi - (shifted - 0x1.8p52);
    certain &= std::fabs(rest) != 0.5 && (rest != 0 || v.lo == 0);
    const int n = static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(shifted));
    const PowerOfY p{magnitude, exponent, v, y, n, rest < 0};
    // y.hi = v.hi: delta~ = y.lo - v.lo. For f = 0, 2^0 - 1 = 0 exactly.
    const Step t = rest == 0 ? Step{} : FromPower(reciprocals[k], p, y.lo - v.lo);
    certain &= RoundsCertainly(t);
    out[k] = {t, y, p.n, p.negativeF};
  }
  return {{out[0], out[1]}, certain};
}

}  // namespace velmoras::power_fast
