// Power's careful way: each transcendental step first formed in binary128 (numeric/quad.h: libquadmath
// on x86, the C library's binary128 long double elsewhere) and rounded once; binary128 carries 49
// bits more than the result, so that rounding is the correct one unless the exact value lies within
// a hair of a point halfway between two 64-bit neighbours. Such a value is detected (it lies within
// kQuickMargin of the midpoint) and the step is then redone with pairs of binary128 values (about
// 220 bits), from series of our own. The x87 unit's own logarithm and power-of-two instructions are
// never used: they are not correctly rounded and differ between processors. The binary128 functions
// are software, so the bits are the same on every machine.
#include "numeric/power_careful.h"

#include "numeric/pairs.h"
#include "numeric/power_tables.h"
#include "numeric/quad.h"

namespace velmoras::power_careful {
namespace {

// How far, relative to its magnitude, a binary128 function's value may lie from the exact one. log2
// and expm1 in binary128 are good to about one unit in the last of 113 bits; a product and a rounded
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

// ---- Pairs of binary128 values: a value held as an unevaluated sum hi + lo ----------------------

using QuadPair = Pair<Quad>;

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
constexpr QuadPair kLn2 = power_tables::kLn2;
constexpr QuadPair kInverseLn2 = power_tables::kInverseLn2;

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
QuadPair Log2TimesPairs(Extended magnitude, Extended exponent) {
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
QuadPair Exp2Minus1Pairs(Extended g) {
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

}  // namespace

// A power of two: log2 is k - 1 and the product is exact.
Extended Log2Times(Extended magnitude, Extended exponent, Method method) {
  int k = 0;
  if (FieldsOf(SplitExponent(magnitude, &k)).significand == std::uint64_t{1} << 63)
    return RoundToExtended(ToQuad(exponent) * (k - 1));
  const Quad quick = ToQuad(exponent) * QuadLog2(ToQuad(magnitude));
  // Taken always (for tests), the pairs keep to values they can hold: beyond 2^16000 y is far past
  // 32767.5 and its last bits do not matter.
  const bool pairs = method == Method::kAlwaysPairs ? QuadAbs(quick) < 0x1p16000L : NearMidpoint(quick);
  if (!pairs)
    return RoundToExtended(quick);
  return RoundPair(Log2TimesPairs(magnitude, exponent));
}

Extended Exp2Minus1(Extended g, Method method) {
  if (g == 0)
    return 0;
  const Quad quick = QuadExpm1(ToQuad(g) * kLn2.hi);  // ln 2 rounded to 113 bits
  if (method != Method::kAlwaysPairs && !NearMidpoint(quick))
    return RoundToExtended(quick);
  return RoundPair(Exp2Minus1Pairs(g));
}

}  // namespace velmoras::power_careful
