// Power: b^e as 2^(e * log2|b|), each inner step rounded once to a 64-bit significand.
//
// The program's own calls (a binary32 base, e = 2 or 3) first try both steps in pairs of Extended
// values with tables and a proven error bound (the fast attempt, below); a step whose exact value
// may lie on the other side of a rounding boundary, and every other input, goes the way that follows.
// The attempt computes with the x87 unit: a build with the software Extended never makes it.
//
// The two transcendental steps (y = e * log2|b| and 2^|f| - 1) are first formed in binary128
// (numeric/quad.h: libquadmath on x86, the C library's binary128 long double elsewhere) and rounded
// once. binary128 carries 49 bits more than the result, so that rounding is
// the correct one unless the exact value lies within a hair of a point halfway between two 64-bit
// neighbours. Such a value is detected (it lies within kQuickMargin of the midpoint) and the step is
// then redone with pairs of binary128 values (about 220 bits), from series of our own. The x87
// unit's own logarithm and power-of-two instructions are never used: they are not correctly rounded
// and differ between processors. The binary128 functions are software, so the bits are the same on
// every machine.
#include "numeric/power.h"

#include <bit>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <cstring>

#include "errors/messages.h"
#include "errors/run_time_error.h"
#include "numeric/power_fast_tables.h"
#include "numeric/power_tables.h"
#include "numeric/quad.h"
#include "numeric/x87.h"

namespace velmoras {
namespace {

// How far, relative to its magnitude, a libquadmath value may lie from the exact one. libquadmath's
// log2q and expm1q are good to about one unit in the last of 113 bits; a product and a rounded
// constant add two more. 2^-104 is some 2^8 times that error.
constexpr Quad kQuickMargin = 0x1p-104L;

// Below this magnitude y or 2^|f| - 1 cannot change the result: 1 + t rounds to 1 for any t this
// small, so r = 1 whatever the last bits of y or t are.
constexpr Quad kNoConsequence = 0x1p-100L;

// True when v, an approximation of an exact value within kQuickMargin * |v|, might round to a
// different 64-bit neighbour than the exact value does: the midpoint nearest v is within the margin.
bool NearMidpoint(Quad v) {
  const Quad magnitude = QuadAbs(v);
  if (!(magnitude >= kNoConsequence))
    return false;
  const Extended rounded = RoundToExtended(v);
  if (!IsFinite(rounded))
    return false;  // far beyond any y that gives a finite result
  const Quad back = ToQuad(rounded);
  if (back == v)
    return false;  // the nearest midpoint is half a unit away: far outside the margin
  const Extended neighbour = v > back ? NextUp(rounded) : NextDown(rounded);
  const Quad midpoint = (back + ToQuad(neighbour)) / 2;  // exact: 66 bits at most
  return QuadAbs(v - midpoint) <= kQuickMargin * magnitude;
}

// ---- The careful way: a value held as an unevaluated sum hi + lo of two binary128 values ----------

// |lo| is at most half a unit in the last place of hi.
struct QuadPair {
  Quad hi = 0;
  Quad lo = 0;
};

QuadPair TwoSum(Quad a, Quad b) {
  const Quad sum = a + b;
  const Quad bPart = sum - a;
  return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// Requires |a| >= |b| or a == 0.
QuadPair FastTwoSum(Quad a, Quad b) {
  const Quad sum = a + b;
  return {sum, b - (sum - a)};
}

QuadPair Add(QuadPair x, QuadPair y) {
  QuadPair high = TwoSum(x.hi, y.hi);
  const QuadPair low = TwoSum(x.lo, y.lo);
  high = FastTwoSum(high.hi, high.lo + low.hi);
  return FastTwoSum(high.hi, high.lo + low.lo);
}

QuadPair Negate(QuadPair x) { return {-x.hi, -x.lo}; }

QuadPair Multiply(QuadPair x, QuadPair y) {
  const Quad product = x.hi * y.hi;
  const Quad error = QuadFma(x.hi, y.hi, -product);  // the exact rest of hi * hi
  return FastTwoSum(product, error + (x.hi * y.lo + x.lo * y.hi));
}

// Long division with three binary128 quotient digits. y must not be zero.
QuadPair Divide(QuadPair x, QuadPair y) {
  const Quad q1 = x.hi / y.hi;
  QuadPair rest = Add(x, Negate(Multiply(y, {q1, 0})));
  const Quad q2 = rest.hi / y.hi;
  rest = Add(rest, Negate(Multiply(y, {q2, 0})));
  const Quad q3 = rest.hi / y.hi;
  return Add(FastTwoSum(q1, q2), {q3, 0});
}

// A series term below this fraction of the sum no longer shows in a pair.
constexpr Quad kSeriesEnd = 0x1p-232L;

// atanh z = z + z^3/3 + z^5/5 + ... for |z| <= 1/3. All terms have the sign of z: no cancellation.
QuadPair Atanh(QuadPair z) {
  const QuadPair square = Multiply(z, z);
  QuadPair power = z;
  QuadPair sum = z;
  for (int k = 3;; k += 2) {
    power = Multiply(power, square);
    const QuadPair term = Divide(power, {static_cast<Quad>(k), 0});
    sum = Add(sum, term);
    if (QuadAbs(term.hi) <= QuadAbs(sum.hi) * kSeriesEnd)
      return sum;
  }
}

// ln m for m in [sqrt(1/2), sqrt(2)], as 2 atanh((m - 1) / (m + 1)): accurate relative to ln m even
// when m is next to 1.
QuadPair LnNearOne(Quad m) {
  const Quad x = m - 1;  // exact: m is within a factor 2 of 1
  const QuadPair half = Atanh(Divide({x, 0}, {2 + x, 0}));  // 2 + x is exact: 67 bits at most
  return {2 * half.hi, 2 * half.lo};
}

// ln 2 and 1 / ln 2 to about 226 bits, as written in numeric/power_tables.h.
constexpr QuadPair kLn2{power_tables::kLn2.hi, power_tables::kLn2.lo};
constexpr QuadPair kInverseLn2{power_tables::kInverseLn2.hi, power_tables::kInverseLn2.lo};

// The pair rounded once to a 64-bit significand, to nearest even. Rounding hi alone is right unless
// hi is itself a midpoint; then the sign of lo says on which side the pair lies.
Extended RoundPair(QuadPair v) {
  Extended rounded = RoundToExtended(v.hi);
  const Quad back = ToQuad(rounded);
  if (v.lo != 0 && back != v.hi && IsFinite(rounded)) {
    const Extended neighbour = v.hi > back ? NextUp(rounded) : NextDown(rounded);
    const bool hiIsMidpoint = (back + ToQuad(neighbour)) / 2 == v.hi;
    const bool loPointsToNeighbour = (v.lo > 0) == (neighbour > rounded);
    if (hiIsMidpoint && loPointsToNeighbour)
      rounded = neighbour;
  }
  return rounded;
}

// e * log2 m' * 2^k for m = m' * 2^k, m' in [sqrt(1/2), sqrt(2)), as pairs.
QuadPair CarefulLog2Times(Extended magnitude, Extended exponent) {
  int k = 0;
  Quad m = ToQuad(SplitExponent(magnitude, &k));  // m in [1/2, 1)
  if (m < 0.70710678118654752440L) {  // about sqrt(1/2): either side of it would do
    m *= 2;
    --k;
  }
  const QuadPair log2 = Add({static_cast<Quad>(k), 0}, Multiply(LnNearOne(m), kInverseLn2));
  return Multiply(log2, {ToQuad(exponent), 0});
}

// 2^g - 1 for g = |f| in (0, 1/2], as e^(g ln 2) - 1 summed from its series: no cancellation.
QuadPair CarefulExp2Minus1(Extended g) {
  const QuadPair x = Multiply(kLn2, {ToQuad(g), 0});
  QuadPair term = x;
  QuadPair sum = x;
  for (int k = 2;; ++k) {
    term = Divide(Multiply(term, x), {static_cast<Quad>(k), 0});
    sum = Add(sum, term);
    if (term.hi <= sum.hi * kSeriesEnd)
      return sum;
  }
}

#if !VELMORAS_SOFT_EXTENDED
// ---- The fast first attempt: pairs of Extended values and tables --------------------------------
//
// For the program's own calls (a base that is exactly a binary32 value, e = 2 or 3) both steps are
// first formed as an unevaluated sum hi + lo of two Extended values (about 128 bits) from the tables
// of numeric/power_fast_tables.h, together with a proven bound on the distance from hi + lo to the
// exact value. When no 64-bit midpoint lies within that bound, hi is the exact value rounded once;
// otherwise the step is redone the binary128 way above. Every operation below is an Extended one under
// the program's settings (64-bit significand, round to nearest even), which these algorithms need.
//
// Notation: u = 2^-64, the relative rounding error of one Extended operation. Table pairs hold their
// value within u^2 |hi| (hi rounded, then the rest rounded).

using power_fast_tables::Pair;

// Knuth's TwoSum: a + b = hi + lo exactly, hi = a + b rounded.
Pair TwoSum(long double a, long double b) {
  const long double sum = a + b;
  const long double bPart = sum - a;
  return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// Veltkamp's split: a = hi + lo exactly, hi with 32 significant bits and lo with at most 31 (plus its
// sign), so that the products of halves below are exact.
Pair Split(long double a) {
  const long double scaled = a * 0x1.00000001p32L;  // 2^32 + 1
  const long double hi = scaled - (scaled - a);
  return {hi, a - hi};
}

// Dekker's product: a * b = hi + lo exactly, hi = a * b rounded (no operand here comes near the ends
// of the exponent range).
Pair TwoProduct(long double a, long double b) {
  const long double product = a * b;
  const Pair x = Split(a);
  const Pair y = Split(b);
  return {product, ((x.hi * y.hi - product) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// Half the distance from v (normal, not zero) to its nearer 64-bit neighbour: a quarter unit in the
// last place when v is a power of two (its lower neighbour is nearer), else half a unit.
long double HalfGap(long double v) {
  std::uint64_t significand = 0;
  std::uint16_t top = 0;
  std::memcpy(&significand, &v, 8);
  std::memcpy(&top, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
  const bool powerOfTwo = significand == std::uint64_t{1} << 63;
  const std::uint16_t field = static_cast<std::uint16_t>((top & 0x7FFF) - (powerOfTwo ? 65 : 64));
  long double gap = 0;
  const std::uint64_t one = std::uint64_t{1} << 63;
  std::memcpy(&gap, &one, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&gap) + 8, &field, 2);
  return gap;  // values here are at least 2^-130: field stays a normal exponent
}

// The exact value, within step.bound of step.hi + step.lo, rounded to 64 bits, when that rounding is
// certain: true and *rounded = hi when |lo| + bound < HalfGap(hi), i.e. no midpoint lies within
// reach. The test is made as |lo| < HalfGap(hi) - 2 bound: every bound here is at least 2^-89 |hi|,
// so the rounding of that difference (at most u HalfGap(hi) < 2^-127 |hi|) stays below bound.
bool CertainRounding(const detail::FastStep& step, long double* rounded) {
  if (step.hi == 0) {
    *rounded = 0;
    return step.bound == 0;  // an exact zero (base 1)
  }
  if (std::fabs(step.lo) < HalfGap(step.hi) - 2 * step.bound) {
    *rounded = step.hi;
    return true;
  }
  return false;
}

constexpr long double kThird = 1.0L / 3, kFifth = 1.0L / 5;

// e * log2 b, b = magnitude a positive binary32 value, e = 2 or 3.
//
// Reduction, in exact integer arithmetic: b = 2^k m with m = mi / 2^24 in [3/4, 3/2); i = m 256
// rounded, c1 = kFirstReciprocal / 2^16 near 1/m; m c1 = p1 / 2^40 exactly, within 2^-8.4 of 1;
// j = (m c1 - 1) 2^16 rounded, c2 = kSecondReciprocal / 2^22 near 1/(1 + j/2^16); then
// z = m c1 c2 - 1 = (p1 d - 2^62) / 2^62 exactly (p1 d < 2^63), |z| < 2^-16.99 for every binary32
// significand (tools/power_tables_gen.cpp checks them all). So, exactly,
//   log2 b = k + (-log2 c1) + (-log2 c2) + log2(1 + z).
//
// Error bound, with S = |k| + |T1.hi| + |T2.hi| + |L.hi| (T1, T2 the table pairs, L the last term):
// - ln(1 + z) = z - z^2/2 + z^3 (1/3 - z/4 + z^2/5 - z^3/6) + R, |R| <= |z|^7/7/(1 - |z|) < 2^-114 |z|.
//   z^2 = sq.hi + sq.lo exactly; cube = sq.hi z is z^3 within 2u; the Horner value of the bracket is
//   within 2u of its own (the terms after 1/3 are below 2^-18 of it); their product, rounded, is within
//   5u of z^3 (...) and below 2^-33.5 |z|: 2^-95.1 |z|. Adding -sq.lo/2 and then the TwoSum remainder of
//   z - sq.hi/2 rounds twice, each time below u 2^-33.4 |z|. So ln(1 + z) is held within 2^-94 |z|.
// - Times 1/ln 2 (a table pair, within u^2): TwoProduct exact; the cross terms and their additions
//   round below 2^-95 |L.hi|; the dropped lo x lo below 2^-126. As |L| > |z|, L is within 2^-93 |L.hi|.
// - T1 and T2 are within u^2 of their values. The three TwoSums of k, T1.hi, T2.hi, L.hi are exact;
//   the six remainders and lo parts (each below 2u S) add up with five roundings below u 12u S.
// - Times e: exact for 2; for 3, 2 hi + hi by TwoSum, 3 lo rounded below u 36u S; the last TwoSum is
//   exact. In all, hi + lo is within e (2^-93 + 2^-121) S < e 2^-92.9 S of e log2 b.
// The bound used is e S 2^-88 (computed with relative error below 4u): some 30 times the proven one.
// It is at least 2^-89 |hi|, as CertainRounding needs.
detail::FastStep Log2TimesPair(float magnitude, int exponent) {
  namespace tables = power_fast_tables;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const int biased = static_cast<int>(bits >> 23);
  std::uint64_t significand = 0;  // m' = significand / 2^23 in [1, 2), b = 2^k m'
  int k = 0;
  if (biased == 0) {  // a binary32 subnormal: a normal Extended
    const int shift = std::countl_zero(fraction) - 8;
    significand = std::uint64_t{fraction} << shift;
    k = -126 - shift;
  } else {
    significand = fraction | 0x800000;
    k = biased - 127;
  }
  std::uint64_t mi = 2 * significand;  // m = mi / 2^24
  if (significand >= 0xC00000) {       // m' >= 3/2: m = m' / 2
    mi = significand;
    ++k;
  }
  const int i = static_cast<int>((mi + 0x8000) >> 16);
  const std::uint64_t p1 = mi * tables::kFirstReciprocal[i - tables::kFirstLow];
  const std::int64_t j =
      (static_cast<std::int64_t>(p1 - (std::uint64_t{1} << 40)) + (std::int64_t{1} << 23)) >> 24;
  // For every non-zero finite binary32 magnitude i and j lie inside their tables; anything else (a
  // caller's mistake, or an emulator's arithmetic) is sent to the careful way, never read outside.
  if (i < tables::kFirstLow || i - tables::kFirstLow >= static_cast<int>(std::size(tables::kFirstReciprocal)) ||
      j + tables::kSecondReach < 0 ||
      j + tables::kSecondReach >= static_cast<std::int64_t>(std::size(tables::kSecondReciprocal)))
    return {1, 1, INFINITY};  // never a certain rounding
  const std::uint64_t w = p1 * tables::kSecondReciprocal[j + tables::kSecondReach];
  const std::int64_t zScaled = static_cast<std::int64_t>(w - (std::uint64_t{1} << 62));
  const long double z = static_cast<long double>(zScaled) * 0x1p-62L;  // exact: |zScaled| < 2^46

  const Pair square = TwoProduct(z, z);
  const long double cube = square.hi * z;
  const long double bracket = kThird + z * (-0.25L + z * (kFifth - z * (1.0L / 6)));
  const long double rest = cube * bracket - square.lo * 0.5L;
  const Pair ln = TwoSum(z, -square.hi * 0.5L);
  const long double lnLo = ln.lo + rest;
  Pair last = TwoProduct(ln.hi, tables::kInverseLn2.hi);
  last.lo += ln.hi * tables::kInverseLn2.lo + lnLo * tables::kInverseLn2.hi;

  const Pair& t1 = tables::kFirstMinusLog2[i - tables::kFirstLow];
  const Pair& t2 = tables::kSecondMinusLog2[j + tables::kSecondReach];
  const long double whole = static_cast<long double>(k);
  const Pair a = TwoSum(whole, t1.hi);
  const Pair b = TwoSum(a.hi, t2.hi);
  const Pair c = TwoSum(b.hi, last.hi);
  long double lo = a.lo + b.lo + c.lo + t1.lo + t2.lo + last.lo;
  const long double sum = std::fabs(whole) + std::fabs(t1.hi) + std::fabs(t2.hi) + std::fabs(last.hi);
  Pair y{2 * c.hi, 2 * lo};
  if (exponent == 3) {
    y = TwoSum(2 * c.hi, c.hi);
    lo = 3 * lo + y.lo;
    y.lo = lo;
  }
  const Pair v = TwoSum(y.hi, y.lo);
  return {v.hi, v.lo, exponent * sum * 0x1p-88L};
}

// 2^g - 1 for g in (0, 1/2].
//
// Reduction: N = g 2^16 rounded down (from the bits of g), i = N / 256, j = N mod 256, r = g - N/2^16
// in [0, 2^-16), exact (it holds the bits of g below 2^-16). With A = 2^(i/256) - 1 and
// B = 2^(j/65536) - 1 from the tables and C = e^(r ln 2) - 1, exactly
//   t = (1 + A)(1 + B)(1 + C) - 1 = D + C + D C,  D = A + B + A B,
// every term at least 0: each error below counts relative to its own term, hence to t.
//
// Error bound:
// - x = r ln 2 as a pair (TwoProduct by ln2.hi, r ln2.lo and the addition rounded): within 2^-126 x;
//   x < 2^-16.5, where e^x - 1 moves by at most 1.0001 times a change of x.
// - e^x - 1 = x + x^2/2 + x^3 (1/6 + x/24 + x^2/120 + x^3/720) + R, R < 1.0001 x^7/5040 < 2^-111 x.
//   x^2 as TwoProduct of x.hi plus 2 x.hi x.lo (rounded; x.lo^2 dropped): within 2^-124 x^2. cube =
//   sq.hi x.hi is x^3 within 3u; the Horner bracket within 2u; their product rounded is within 6u of
//   its value, below 2^-35.5 x: 2^-96 x. The three additions into the low part round below
//   3u 2^-35.4 x. So C is held within 2^-95 C (C >= x).
// - A B by TwoProduct with cross terms: within 2^-124 A B; D's remainders and lo parts (five terms
//   below 2u D) add with four roundings: D within 2^-121 D.
// - D C as a pair from D (2^-121) and C (2^-95): within 2^-94.99 D C; the final sum's five low terms
//   (below 2u t each) add with four roundings below 2^-121 t.
// In all hi + lo is within 2^-94.9 (D + C + D C) + 2^-121 t < 2^-94.8 t of t. The bound used is
// 2^-88 hi (hi within u of t): some 100 times the proven one, and at least 2^-89 hi.
detail::FastStep Exp2Minus1Pair(long double g) {
  namespace tables = power_fast_tables;
  std::uint64_t significand = 0;
  std::uint16_t top = 0;
  std::memcpy(&significand, &g, 8);
  std::memcpy(&top, reinterpret_cast<const unsigned char*>(&g) + 8, 2);
  const int shift = 47 - ((top & 0x7FFF) - 16383);  // g = significand 2^(exponent - 63), exponent <= -1
  const std::uint64_t n = shift >= 64 ? 0 : significand >> shift;
  const long double r = g - static_cast<long double>(n) * 0x1p-16L;

  Pair x = TwoProduct(r, tables::kLn2.hi);
  x.lo += r * tables::kLn2.lo;
  Pair square = TwoProduct(x.hi, x.hi);
  square.lo += 2 * x.hi * x.lo;
  const long double cube = square.hi * x.hi;
  const long double bracket = 1.0L / 6 + x.hi * (1.0L / 24 + x.hi * (1.0L / 120 + x.hi * (1.0L / 720)));
  const Pair cHigh = TwoSum(x.hi, square.hi * 0.5L);
  const Pair cPart{cHigh.hi, cHigh.lo + (x.lo + (square.lo * 0.5L + cube * bracket))};

  const Pair& a = tables::kCoarseExp2Minus1[n >> 8];
  const Pair& b = tables::kFineExp2Minus1[n & 0xFF];
  Pair ab = TwoProduct(a.hi, b.hi);
  ab.lo += a.hi * b.lo + a.lo * b.hi;
  const Pair d1 = TwoSum(a.hi, b.hi);
  const Pair d2 = TwoSum(d1.hi, ab.hi);
  const long double dLo = d1.lo + d2.lo + a.lo + b.lo + ab.lo;
  Pair dc = TwoProduct(d2.hi, cPart.hi);
  dc.lo += d2.hi * cPart.lo + dLo * cPart.hi;
  const Pair s1 = TwoSum(d2.hi, cPart.hi);
  const Pair s2 = TwoSum(s1.hi, dc.hi);
  const long double lo = s1.lo + s2.lo + dLo + cPart.lo + dc.lo;
  const Pair v = TwoSum(s2.hi, lo);
  return {v.hi, v.lo, v.hi * 0x1p-88L};
}

// 2^n for |n| < 16000, from its bits.
long double PowerOfTwo(int n) {
  long double v = 0;
  const std::uint64_t one = std::uint64_t{1} << 63;
  const std::uint16_t field = static_cast<std::uint16_t>(16383 + n);
  std::memcpy(&v, &one, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &field, 2);
  return v;
}

// True when v (finite, not zero) is exactly a binary32 value; *narrow gets it.
bool IsBinary32(long double v, float* narrow) {
  *narrow = static_cast<float>(v);  // a value beyond the range gives infinity: not equal
  return static_cast<long double>(*narrow) == v;
}
#endif  // the fast first attempt: x87 builds only (its pairs need the unit's own arithmetic)

// The fallbacks of this thread, counted for the tests and the benchmarks' reports.
thread_local detail::FastFallbacks fallbacks;

// ---- The steps ---------------------------------------------------------------------------------

// y = e * log2 magnitude, rounded once. magnitude is positive and normal, e finite and not zero.
Extended Log2Times(Extended magnitude, Extended exponent, bool alwaysCareful) {
  int k = 0;
  if (FieldsOf(SplitExponent(magnitude, &k)).significand == std::uint64_t{1} << 63)
    return RoundToExtended(ToQuad(exponent) * (k - 1));  // a power of two: log2 is k - 1, exact
  const Quad quick = ToQuad(exponent) * QuadLog2(ToQuad(magnitude));
  // Taken always (for tests), the careful way keeps to values its pairs can hold: beyond 2^16000
  // y is far past 32767.5 and its last bits do not matter.
  const bool careful = alwaysCareful ? QuadAbs(quick) < 0x1p16000L : NearMidpoint(quick);
  if (!careful)
    return RoundToExtended(quick);
  return RoundPair(CarefulLog2Times(magnitude, exponent));
}

// 2^g - 1 rounded once, for g = |f| in [0, 1/2].
Extended Exp2Minus1(Extended g, bool alwaysCareful) {
  if (g == 0)
    return 0;
  const Quad quick = QuadExpm1(ToQuad(g) * kLn2.hi);  // ln 2 rounded to 113 bits
  if (!alwaysCareful && !NearMidpoint(quick))
    return RoundToExtended(quick);
  return RoundPair(CarefulExp2Minus1(g));
}

// Zero, for Power's table: a subnormal counts as zero.
bool CountsAsZero(Extended v) { return (FieldsOf(v).top & 0x7FFF) == 0; }

// How PowerBy forms the two steps.
enum class Way {
  kFastFirst,     // the fast attempt where it applies, else and on fallback binary128 first
  kBinary128First,
  kAlwaysCareful,
};

#if VELMORAS_SOFT_EXTENDED
// Without the x87 unit the fast first attempt is never made: every input takes the binary128 way.
bool FastApplies(Extended, Extended, Way, float*) { return false; }
bool TryFastLog2Times(float, Extended, Extended*) { return false; }
bool TryFastExp2Minus1(Extended, Extended*) { return false; }
Extended RoundSmallToWhole(Extended y, int*) { return RoundToWhole(y); }
Extended ScaleSmall(Extended r, int whole) { return ScaleByPowerOfTwo(r, whole); }
#else
bool FastApplies(Extended b, Extended e, Way way, float* narrow) {
  return way == Way::kFastFirst && (e.value == 2 || e.value == 3) && IsBinary32(b.value, narrow);
}
bool TryFastLog2Times(float narrow, Extended e, Extended* y) {
  return CertainRounding(Log2TimesPair(std::fabs(narrow), e.value == 3 ? 3 : 2), &y->value);
}
bool TryFastExp2Minus1(Extended g, Extended* t) { return CertainRounding(Exp2Minus1Pair(g.value), &t->value); }
// |y| < 450: y + 3 2^62 lies in [2^63, 2^64), where the unit is 1, so the sum rounds y to the
// nearest whole number, ties to even, exactly as nearbyint does; its significand holds it.
Extended RoundSmallToWhole(Extended y, int* whole) {
  const long double shifted = y.value + 0x3p62L;
  std::uint64_t significand = 0;
  std::memcpy(&significand, &shifted, 8);
  *whole = static_cast<int>(static_cast<std::int64_t>(significand - 0xC000000000000000ull));
  return Extended{shifted - 0x3p62L};
}
// exact: r 2^n is normal for |n| < 450
Extended ScaleSmall(Extended r, int whole) { return Extended{r.value * PowerOfTwo(whole)}; }
#endif

Extended PowerBy(Extended base, Extended exponent, Way way) {
  const bool alwaysCareful = way == Way::kAlwaysCareful;
  ArithmeticSettingsGuard guard;          // the caller's settings come back, absorbed faults go
  WriteControlWord(kProgramControlWord);  // the steps below need 64 bits and rounding to nearest
  const Extended b = base;
  const Extended e = exponent;
  if (!IsFinite(b) || !IsFinite(e)) [[unlikely]]
    RunTimeError(errors::kOverflow);  // no Extended of this program is ever one of these
  if (CountsAsZero(e))
    return Extended{1};  // also 0^0
  if (CountsAsZero(b)) {
    if (e > 0)
      return Extended{0};  // +0 whatever the sign of the zero
    RunTimeError(errors::kIllegalFunctionCall);
  }

  float narrow = 0;
  const bool fast = FastApplies(b, e, way, &narrow);
  bool negate = false;
  if (fast) {
    negate = b < 0 && e == 3;  // the test below, for a whole e of 2 or 3
  } else if (b < 0) {
    const Extended wholeMagnitude = Abs(e);
    const bool whole = wholeMagnitude >= 1 && wholeMagnitude < ScaleByPowerOfTwo(1, 64) &&
                       RoundToWhole(wholeMagnitude) == wholeMagnitude;
    if (!whole)
      RunTimeError(errors::kIllegalFunctionCall);
    const Extended half = ScaleByPowerOfTwo(wholeMagnitude, -1);  // exact
    negate = RoundToWhole(half) != half;                           // odd
  }

  Extended y = 0;
  if (!fast || !TryFastLog2Times(narrow, e, &y)) {
    if (fast)
      ++fallbacks.log2Times;
    y = Log2Times(Abs(b), e, alwaysCareful);
  }
  if (!(Abs(y) < FromDouble(32767.5))) {
    if (y < 0)
      return Extended{0};
    RunTimeError(errors::kOverflow);
  }
  int whole = 0;
  // To nearest even, under the settings just put in force.
  const Extended n = fast ? RoundSmallToWhole(y, &whole) : RoundToWhole(y);
  const Extended f = y - n;  // exact: |f| <= 1/2 and f is a multiple of y's unit
  const Extended g = Abs(f);
  Extended t = 0;
  // g <= 1/2 always holds here; the test keeps the table lookups inside their tables even on an
  // emulator whose extended arithmetic is not the unit's (valgrind computes it with 53 bits).
  if (!fast || g == 0 || !(g <= FromDouble(0.5)) || !TryFastExp2Minus1(g, &t)) {
    if (fast && g != 0)
      ++fallbacks.exp2Minus1;
    t = Exp2Minus1(g, alwaysCareful);
  }
  Extended r = t + 1;
  if (f < 0)
    r = Extended{1} / r;
  if (fast && n != 0)
    r = ScaleSmall(r, whole);
  else if (n != 0)
    r = ScaleByPowerOfTwo(r, static_cast<int>(ToLongDouble(n)));  // exact while the result stays normal
  if (!IsFinite(r))
    RunTimeError(errors::kOverflow);  // only for y beyond 16384, which this program never forms
  return negate ? -r : r;
}

// ---- The memo of recent results ------------------------------------------------------------------

// The memo keys on an Extended's fields (ExtendedFields): values that compare equal may differ there
// (+0 and -0), so it returns only what these very operands gave.

// The last kMemoSize results of this thread, replaced oldest first. The program squares and cubes
// each coordinate of an edge's end node, and the next edge starts at that node: 16 calls per edge
// with 4 new operand pairs, so 16 entries keep what the next edge asks again. Power is a function of
// its operands' bits alone (the caller's settings do not enter), so a stored result is the result.
// Faults are not stored: they are raised again by the full computation. thread_local: tests call
// Power from several threads.
constexpr int kMemoSize = 16;
struct MemoEntry {
  ExtendedFields base;
  ExtendedFields exponent;
  Extended result = 0;
};
struct Memo {
  MemoEntry entries[kMemoSize];
  int filled = 0;  // entries in use: the first `filled`
  int next = 0;    // the entry replaced next
};
thread_local Memo memo;

}  // namespace

Extended Power(Extended base, Extended exponent) {
  const ExtendedFields baseBits = FieldsOf(base);
  const ExtendedFields exponentBits = FieldsOf(exponent);
  for (int i = 0; i < memo.filled; ++i) {
    const MemoEntry& entry = memo.entries[i];
    if (entry.base == baseBits && entry.exponent == exponentBits)
      return entry.result;  // no arithmetic: no setting changed, no flag raised
  }
  const Extended result = PowerBy(base, exponent, Way::kFastFirst);
  memo.entries[memo.next] = {baseBits, exponentBits, result};
  memo.next = (memo.next + 1) % kMemoSize;
  if (memo.filled < kMemoSize)
    ++memo.filled;
  return result;
}

namespace detail {
Extended PowerAlwaysCareful(Extended base, Extended exponent) {
  return PowerBy(base, exponent, Way::kAlwaysCareful);
}
Extended PowerWithoutMemo(Extended base, Extended exponent) {
  return PowerBy(base, exponent, Way::kFastFirst);
}
Extended PowerBinary128First(Extended base, Extended exponent) {
  return PowerBy(base, exponent, Way::kBinary128First);
}
#if !VELMORAS_SOFT_EXTENDED
FastStep FastLog2Times(float magnitude, int exponent) { return Log2TimesPair(magnitude, exponent); }
FastStep FastExp2Minus1(long double g) { return Exp2Minus1Pair(g); }
bool CertainlyRounded(const FastStep& step, long double* rounded) { return CertainRounding(step, rounded); }
#endif
FastFallbacks FastFallbackCount() { return fallbacks; }
}  // namespace detail

}  // namespace velmoras
