// Power's careful way: each transcendental step first formed in binary128 (numeric/quad.h) from
// series of our own, with a proven error bound, and rounded once; binary128 carries 49 bits more than
// the result, so that rounding is the correct one unless the exact value lies within a hair of a
// point halfway between two 64-bit neighbours. Such a value is detected (it lies within kQuickMargin
// of the midpoint) and the step is then redone with the same series in pairs of binary128 values
// (about 220 bits). The x87 unit's own logarithm and power-of-two instructions are never used: they
// are not correctly rounded and differ between processors; binary128 is our own whole-number
// arithmetic, so the bits are the same on every machine.
//
// The series, and their error bounds. Notation: u = 2^-113, the relative rounding error of one
// binary128 operation (to nearest). "Within r" means a relative error of at most r.
//
// log2 m, for m = m' 2^k with m' in [sqrt(1/2), sqrt(2)): ln m' = 2 atanh z = 2 (z + z w P(w)), z =
// (m' - 1) / (m' + 1), w = z^2, P(w) = sum over j >= 1 of w^(j-1) / (2j + 1). |z| <= 0.1716 and w
// <= 0.02944. In binary128 (Log2TimesQuick), with P's sum taken to j = 22 by Horner's rule:
// - x = m' - 1 and 2 + x are exact (m' has 64 bits, within a factor 2 of 1): z within u; w within
//   3.01u. The truncated terms are below w^23 / 47 / (1 - w) < 2^-122 of P.
// - P by Horner's rule from its last term, the coefficients 1/(2j + 1) each rounded (within u): P
//   lies in [1/3, 0.34], each inner step w (...) is below 0.011, so the error of P is that of its
//   first coefficient and last addition (2u P) plus less than 0.2u P from within: P within 2.2u.
// - t = w P within 6.3u, z t within 8.3u and below 0.011 |z|; z + z t rounded once: within
//   u + u + 0.1u = 2.1u of z + z w P (z's own error counted once, the sum lies within 1.1% of z).
//   ln m' = 2 (z + z t) within 2.11u, truncation included.
// - Times 1/ln 2 (rounded, within u) and rounded: log2 m' within 4.11u. Plus k: |k + log2 m'| is at
//   least |k| / 2 >= |log2 m'| for k != 0, so the sum's error is within 4.11u + u = 5.11u of it.
//   Times e (exact in binary128) and rounded: y within 6.12u < 2^-110.3.
// 2^g - 1, for g in (0, 1/2]: x = g ln 2 <= 0.3466, e^x - 1 = x H, H = 1 + x/2 (1 + x/3 (1 + ...)).
// In binary128 (Exp2Minus1Quick), H to its term x^23 / 24! by Horner's rule:
// - x = g ln2 (ln 2 rounded, within u; the product rounded): within 2u, which moves e^x - 1 by at
//   most 2u x e^x / (e^x - 1) < 2.4u relative.
// - Each inner value h = 1 + x h' / j (h' the next one, j >= 2) lies in [1, 1.2], and x h' / j is at
//   most 0.208 of it. Taking x as exact here (its error is counted above), the product and the
//   division round by u each and the addition by u, and h''s error reaches h scaled by 0.208: h
//   within eps, eps <= u + 0.208 (2u + eps), eps <= 1.79u, at every level. The last product x H
//   adds u: within 2.79u of e^x - 1 at that x; the truncated terms are below 2^-120 of H.
// In all 2^g - 1 within 5.2u < 2^-110.6. kQuickMargin, 2^-104, is some 2^6 times either bound.
//
// The pairs: each operation of a pair (Add, Multiply, Divide below) is within 16u^2 = 2^-222 of its
// exact result (their algorithms are known to keep within 3u^2, 5u^2 and 10u^2; 16u^2 leaves room).
// The same series to j = 44 and to x^41 / 42! leave out less than 2^-235, each Horner step's error
// reaches the next scaled by less than 0.18, and the few steps outside the sums (z, the constants'
// pairs, the products by 1/ln 2 and e, k's addition) add some 10 times 16u^2: y and 2^g - 1 as
// pairs lie within 2^-214 of the exact value, some 2^150 times closer than the midpoint test can
// tell apart from the quick values; RoundPair rounds such a pair as the exact value rounds unless it
// lies within 2^-214 of a midpoint (no input that Power takes has been seen to come within 2^-130).
#include "numeric/power_careful.h"

#include <array>
#include <cstddef>
#include <type_traits>

#include "numeric/pairs.h"
#include "numeric/power_tables.h"
#include "numeric/quad.h"

namespace velmoras::power_careful {
namespace {

// How far, relative to its magnitude, a quick value may lie from the exact one: some 2^6 times the
// proven bounds above.
constexpr Quad kQuickMargin = Quad(0x1p-104);

// Below this magnitude y or 2^|f| - 1 cannot change the result: 1 + t rounds to 1 for any t this
// small, so r = 1 whatever the last bits of y or t are.
constexpr Quad kNoConsequence = Quad(0x1p-100);

// True when v, an approximation of an exact value within kQuickMargin * |v|, might round to a
// different 64-bit neighbour than the exact value does: the midpoint nearest v is within the margin.
bool NearMidpoint(Quad v) {
  const Quad magnitude = Abs(v);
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
  return Abs(v - midpoint) <= kQuickMargin * magnitude;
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
  const QuadPair product = TwoProduct(x.hi, y.hi);  // exact
  return FastTwoSum(product.hi, product.lo + (x.hi * y.lo + x.lo * y.hi));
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

// The same operations on plain binary128 values, so that each series is written once for both.
Quad Add(Quad x, Quad y) { return x + y; }
Quad Multiply(Quad x, Quad y) { return x * y; }
Quad Divide(Quad x, Quad y) { return x / y; }

// A binary128 value, or a pair's constant, in the series' number type.
template <typename Number>
Number Exactly(Quad q) {
  if constexpr (std::is_same_v<Number, Quad>)
    return q;
  else
    return QuadPair{q, 0};
}
template <typename Number>
Number Constant(QuadPair c) {
  if constexpr (std::is_same_v<Number, Quad>)
    return c.hi;  // the constant rounded to 113 bits
  else
    return c;
}

// The number of terms each series takes (the bounds above).
template <typename Number>
inline constexpr int kAtanhTerms = std::is_same_v<Number, Quad> ? 22 : 44;
template <typename Number>
inline constexpr int kExpTerms = std::is_same_v<Number, Quad> ? 24 : 42;

// 1 / (2j + 1) for j = 1..44, each as a pair (hi rounded, lo the rest rounded: the remainder
// 1 - hi (2j + 1) is exact by a fused multiply-add).
constexpr auto kOddReciprocals = [] {
  std::array<QuadPair, 45> table{};
  for (int j = 1; j <= 44; ++j) {
    const Quad odd(2 * j + 1);
    const Quad hi = Quad(1) / odd;
    table[static_cast<std::size_t>(j)] = {hi, FusedMultiplyAdd(-hi, odd, Quad(1)) / odd};
  }
  return table;
}();

// ln m for m in [sqrt(1/2), sqrt(2)], as 2 atanh((m - 1) / (m + 1)): accurate relative to ln m even
// when m is next to 1.
template <typename Number>
Number LnNearOne(Quad m) {
  const Quad x = m - 1;  // exact: m is within a factor 2 of 1
  const Number z = Divide(Exactly<Number>(x), Exactly<Number>(2 + x));  // 2 + x is exact: 67 bits at most
  const Number w = Multiply(z, z);
  Number p = Constant<Number>(kOddReciprocals[kAtanhTerms<Number>]);
  for (int j = kAtanhTerms<Number> - 1; j >= 1; --j)
    p = Add(Constant<Number>(kOddReciprocals[static_cast<std::size_t>(j)]), Multiply(w, p));
  const Number sum = Add(z, Multiply(z, Multiply(w, p)));
  return Add(sum, sum);  // exact: twice
}

// e * log2 m' * 2^k for m = m' * 2^k, m' in [sqrt(1/2), sqrt(2)).
template <typename Number>
Number Log2TimesSeries(Extended magnitude, Extended exponent) {
  int k = 0;
  Quad m = ToQuad(SplitExponent(magnitude, &k));  // m in [1/2, 1)
  if (m < Quad(0.70710678118654752)) {  // about sqrt(1/2): either side of it would do
    m = m + m;
    --k;
  }
  const Number log2 = Add(Exactly<Number>(Quad(k)), Multiply(LnNearOne<Number>(m), Constant<Number>(power_tables::kInverseLn2)));
  return Multiply(log2, Exactly<Number>(ToQuad(exponent)));
}

// 2^g - 1 for g in (0, 1/2], as e^x - 1 = x H for x = g ln 2, H by Horner's rule: no cancellation.
template <typename Number>
Number Exp2Minus1Series(Extended g) {
  const Number x = Multiply(Constant<Number>(power_tables::kLn2), Exactly<Number>(ToQuad(g)));
  Number h = Exactly<Number>(Quad(1));
  for (int j = kExpTerms<Number>; j >= 2; --j)
    h = Add(Exactly<Number>(Quad(1)), Divide(Multiply(x, h), Exactly<Number>(Quad(j))));
  return Multiply(x, h);
}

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

}  // namespace

Quad Log2TimesQuick(Extended magnitude, Extended exponent) {
  return Log2TimesSeries<Quad>(magnitude, exponent);
}
Pair<Quad> Log2TimesPairs(Extended magnitude, Extended exponent) {
  return Log2TimesSeries<QuadPair>(magnitude, exponent);
}
Quad Exp2Minus1Quick(Extended g) { return Exp2Minus1Series<Quad>(g); }
Pair<Quad> Exp2Minus1Pairs(Extended g) { return Exp2Minus1Series<QuadPair>(g); }

// A power of two: log2 is k - 1 and the product is exact.
Extended Log2Times(Extended magnitude, Extended exponent, Method method) {
  int k = 0;
  if (FieldsOf(SplitExponent(magnitude, &k)).significand == std::uint64_t{1} << 63)
    return RoundToExtended(ToQuad(exponent) * Quad(k - 1));
  const Quad quick = Log2TimesQuick(magnitude, exponent);
  // Taken always (for tests), the pairs keep to values they can hold: beyond 2^16000 y is far past
  // 32767.5 and its last bits do not matter.
  static const Quad kPairsReach = ToQuad(ScaleByPowerOfTwo(1, 16000));
  const bool pairs = method == Method::kAlwaysPairs ? Abs(quick) < kPairsReach : NearMidpoint(quick);
  if (!pairs)
    return RoundToExtended(quick);
  return RoundPair(Log2TimesPairs(magnitude, exponent));
}

Extended Exp2Minus1(Extended g, Method method) {
  if (g == 0)
    return 0;
  const Quad quick = Exp2Minus1Quick(g);
  if (method != Method::kAlwaysPairs && !NearMidpoint(quick))
    return RoundToExtended(quick);
  return RoundPair(Exp2Minus1Pairs(g));
}

}  // namespace velmoras::power_careful
