// Power's fast way, inside numeric/ only: its two transcendental steps in pairs of binary64 values
// with fused multiply-add, each with a proven error bound (the logarithm table-driven, 2^|f| - 1
// from the power itself), the one rounding of such a pair to a 64-bit significand, and the steps
// of the program's square and cube in one pass (numeric/power_fast_kernels.h). Whole-number and
// binary64 arithmetic only (no Extended operation), so the same code and the same bits serve any
// machine with IEEE binary64 and a correct std::fma.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "numeric/pairs.h"

namespace velmoras::power_fast {

// An approximation hi + lo of an exact value v: |v - (hi + lo)| <= bound, |lo| at most half a unit in
// the last place of hi. A step that cannot be formed has bound = +infinity (never rounded).
struct Step {
  double hi = 0;
  double lo = 0;
  double bound = 0;
};

// The unit that forms the products: the processor's fused multiply-add instruction, or std::fma in
// software where the processor has none. Both give the same bits (an exact product-and-add rounded
// once); Power takes the first the processor has (FmaUnitPresent), the tests both.
enum class Fma { kUnit, kSoftware };
bool FmaUnitPresent();

// log2 m for m a positive binary32 value (normal or subnormal).
Step Log2(float magnitude, Fma fma);
// e * log2 m from Log2's step, e = 2 or 3: the y of Power's program calls. Inline, below.
inline Step Times(const Step& log2, int exponent);

// A value held exactly as hi + lo, |lo| at most half a unit in the last place of hi.
using Exact = Pair<double>;

// 2^|f| - 1 of the program's calls formed from the power itself rather than from f: for m a positive
// binary32, e = 2 or 3, v = Times(Log2(m), e), y = v rounded to 64 bits by CertainlyRounded (or the
// careful way's y as an exact pair), n and f of y (f not 0; negativeF its sign). (The fraction of
// y is the fraction of e log2 m moved by the rounding of y, and m^e is exact: 2^f = m^e 2^-n times
// 2 to the rounding error of y.)
struct PowerOfY {
  float magnitude = 0;
  int exponent = 0;
  Step v;
  Exact y;
  int n = 0;
  bool negativeF = false;
};
// Into t[0] and t[1], for the square's and the cube's at once: the two are independent and overlap
// in the processor.
void Exp2Minus1FromPowers(const PowerOfY& square, const PowerOfY& cube, Fma fma, Step t[2]);

// The exact value of a step rounded to a 64-bit significand, to nearest even, when no point halfway
// between two 64-bit neighbours lies within step.bound of hi + lo: true, and *rounded holds it
// (the same hi, lo on the 64-bit grid; one Extended addition of the two gives the Extended).
// False when such a midpoint lies within reach (the caller then takes the careful way). Inline: its
// pair goes on in registers (a pair stored at once and loaded in halves by the x87 unit stalls).
inline bool CertainlyRounded(const Step& step, Exact* rounded);

// ---- Inline parts ------------------------------------------------------------------------------

// e log2 m for e = 2 and 3 from log2 m as hi + lo with bound B = S 2^-94 (numeric/power_fast_kernels.h
// gives S), renormalised (Log2's step) or not (the one pass's sum, |lo| < 2^-49.1 S), renormalised
// once. For 2: FastTwoSum(2 hi, 2 lo), exactly twice the renormalised log2 m.
// For 3: 3 hi as the TwoProduct p (exact), 3 lo plus p.lo by one fma, then FastTwoSum,
// exact: |p.hi| >= 3 |hi| (1 - u), far above |p.lo + 3 lo| < 45u S, as |hi| is at least S / 9
// unless m = 1 (then every term is 0). (For k != 0, |log2 m| > 0.4 and S < |k| + 0.6; for k = 0
// and c1 != 1, |T1| > 2^-7.5 and |T2 + L| = |log2(m1 c1)| < 2^-7.86; for c1 = 1, |T2| > 2^-15.47
// or T2 = 0, and |L| < 2^-16.4.) The fma rounds by less than u 45u S: v is within
// 3B + 2^-100.5 S, and the bound used, 3.0625 B, adds some 2^2.5 times that.
[[gnu::always_inline]] inline Step Times(const Step& log2, int exponent) {
  if (exponent == 2) {
    const Exact v = FastTwoSum(2 * log2.hi, 2 * log2.lo);
    return {v.hi, v.lo, 2 * log2.bound};
  }
  const Exact p = TwoProduct(log2.hi, 3);
  const Exact v = FastTwoSum(p.hi, std::fma(3, log2.lo, p.lo));
  return {v.hi, v.lo, 3.0625 * log2.bound};
}

// 2^n as a binary64, |n| < 1000.
inline double TwoToThe(int n) { return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + n) << 52); }

// With hi = H 2^q (H a 53-bit whole number) and the exact value within bound of hi + lo: in units of
// the 64-bit grid of hi's binade, 2^(q - 11), the value is H 2^11 + L, L = lo 2^(11 - q) (|L| <=
// 2^10, exact); the midpoints nearest it are N +- 1/2, N = L rounded to a whole number, at the
// distance 1/2 - |L - N|, and the rounding is certain when that exceeds the bound in those units.
// When H = 2^52 and lo < 0 the value lies in the binade below, whose grid is twice as fine: the same
// with 2^(12 - q). The bound, at most 2^-72 of hi, is far below a quarter unit (2^-65 of hi), so the
// finer grid below a power of two never comes within reach of a value on the coarser one, nor does
// a value below the next power of two reach beyond it.
inline bool CertainlyRounded(const Step& step, Exact* rounded) {
  if (step.hi == 0) {
    *rounded = {};
    return step.bound == 0;  // an exact zero
  }
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(step.hi);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased < 200 || biased > 1800 || !(step.bound < std::fabs(step.hi) * 0x1p-72))
    return false;  // beyond the magnitudes a step forms, or a bound too wide to say anything
  const bool negative = (bits >> 63) != 0;
  const bool powerOfTwo = (bits & ((std::uint64_t{1} << 52) - 1)) == 0;
  const double lo = negative ? -step.lo : step.lo;  // toward larger magnitude
  const int shift = (powerOfTwo && lo < 0 ? 12 : 11) - (biased - 1075);
  const double l = lo * TwoToThe(shift);
  const double n = (l + 0x1.8p52) - 0x1.8p52;  // to nearest: |l| <= 2^11
  if (!(0.5 - std::fabs(l - n) > step.bound * TwoToThe(shift)))
    return false;
  *rounded = {step.hi, (negative ? -n : n) * TwoToThe(-shift)};  // exact: n has at most 12 bits
  return true;
}

// 2^E for x in [2^E, 2^(E + 1)), or -x in it: x with its sign and significand bits cleared (the
// exponent bits kept); 0 for 0. Where the processor has SSE2, by a mask in its own registers: the
// value stays where the arithmetic around it is (a move to the integer registers and back would
// add to the steps' latency).
inline double Binade(double x) {
  constexpr std::uint64_t kExponentBits = 0x7FF0000000000000;
#if defined(__SSE2__)
  const __m128d mask = _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(kExponentBits)));
  return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(x), mask));
#else
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & kExponentBits);
#endif
}

// CertainlyRounded in fewer steps, for the one pass and for 2^|f| - 1: certain only where that is,
// and then with the same pair (the tests check both). v.lo goes onto the 64-bit grid of v.hi's
// binade [2^E, 2^(E + 1)) by adding and taking away 1.5 2^(E - 11) (the sum's unit is 2^(E - 63)),
// with v.hi kept; 2^E is v.hi with its sign and significand bits cleared. Certain (true) when the
// nearest midpoint, half a unit from the grid point found, lies beyond the bound, the bound is
// below 2^-72 |v.hi| (as for CertainlyRounded, whose argument this follows) and v lies in v.hi's
// binade: not when v.hi is 0 (E unknown) or a power of two with v.lo of the other sign (then the
// value lies in the binade below, whose grid is twice as fine).
inline bool QuicklyRounded(const Step& v, Exact* rounded) {
  const double binade = Binade(v.hi);  // 2^E
  const double magic = binade * 0x1.8p-11;
  const double lo = (v.lo + magic) - magic;
  *rounded = {v.hi, lo};
  const double magnitude = std::fabs(v.hi);
  const bool inBinade = magnitude != binade || v.lo == 0 || (v.lo < 0) == (v.hi < 0);
  return binade * 0x1p-64 - std::fabs(v.lo - lo) > v.bound && v.bound < magnitude * 0x1p-72 && inBinade &&
         binade >= 0x1p-900;
}

// True when QuicklyRounded would be: the Extended addition of step.hi and step.lo then gives the
// rounding (it rounds their sum once, and the exact value lies on the same side of every midpoint).
// Also true for an exact zero.
inline bool RoundsCertainly(const Step& step) {
  Exact unused;
  return QuicklyRounded(step, &unused) || (step.hi == 0 && step.bound == 0);
}

}  // namespace velmoras::power_fast
