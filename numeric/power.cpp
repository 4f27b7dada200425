// Power: b^e as 2^(e * log2|b|), each inner step rounded once to a 64-bit significand.
//
// The two transcendental steps (y = e * log2|b| and 2^|f| - 1) are first formed in binary128 with
// libquadmath and rounded once. binary128 carries 49 bits more than the result, so that rounding is
// the correct one unless the exact value lies within a hair of a point halfway between two 64-bit
// neighbours. Such a value is detected (it lies within kQuickMargin of the midpoint) and the step is
// then redone with pairs of binary128 values (about 220 bits), from series of our own. The x87
// unit's own logarithm and power-of-two instructions are never used: they are not correctly rounded
// and differ between processors. libquadmath is software, so the bits are the same on every machine.
#include "numeric/power.h"

#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "lifecycle/messages.h"
#include "lifecycle/run_time_error.h"
#include "numeric/power_tables.h"
#include "numeric/x87.h"

namespace velmoras {
namespace {

using Quad = __float128;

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
  const Quad magnitude = fabsq(v);
  if (!(magnitude >= kNoConsequence))
    return false;
  const long double rounded = static_cast<long double>(v);
  if (std::isinf(rounded))
    return false;  // far beyond any y that gives a finite result
  const Quad back = rounded;
  if (back == v)
    return false;  // the nearest midpoint is half a unit away: far outside the margin
  const long double neighbour = std::nextafterl(rounded, v > back ? INFINITY : -INFINITY);
  const Quad midpoint = (back + static_cast<Quad>(neighbour)) / 2;  // exact: 66 bits at most
  return fabsq(v - midpoint) <= kQuickMargin * magnitude;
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
  const Quad error = fmaq(x.hi, y.hi, -product);  // the exact rest of hi * hi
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
    if (fabsq(term.hi) <= fabsq(sum.hi) * kSeriesEnd)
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
long double RoundPair(QuadPair v) {
  long double rounded = static_cast<long double>(v.hi);
  const Quad back = rounded;
  if (v.lo != 0 && back != v.hi && !std::isinf(rounded)) {
    const long double neighbour = std::nextafterl(rounded, v.hi > back ? INFINITY : -INFINITY);
    const bool hiIsMidpoint = (back + static_cast<Quad>(neighbour)) / 2 == v.hi;
    const bool loPointsToNeighbour = (v.lo > 0) == (neighbour > rounded);
    if (hiIsMidpoint && loPointsToNeighbour)
      rounded = neighbour;
  }
  return rounded;
}

// e * log2 m' * 2^k for m = m' * 2^k, m' in [sqrt(1/2), sqrt(2)), as pairs.
QuadPair CarefulLog2Times(long double magnitude, long double exponent) {
  int k = 0;
  Quad m = frexpl(magnitude, &k);  // m in [1/2, 1)
  if (m < 0.70710678118654752440L) {  // about sqrt(1/2): either side of it would do
    m *= 2;
    --k;
  }
  const QuadPair log2 = Add({static_cast<Quad>(k), 0}, Multiply(LnNearOne(m), kInverseLn2));
  return Multiply(log2, {static_cast<Quad>(exponent), 0});
}

// 2^g - 1 for g = |f| in (0, 1/2], as e^(g ln 2) - 1 summed from its series: no cancellation.
QuadPair CarefulExp2Minus1(long double g) {
  const QuadPair x = Multiply(kLn2, {static_cast<Quad>(g), 0});
  QuadPair term = x;
  QuadPair sum = x;
  for (int k = 2;; ++k) {
    term = Divide(Multiply(term, x), {static_cast<Quad>(k), 0});
    sum = Add(sum, term);
    if (term.hi <= sum.hi * kSeriesEnd)
      return sum;
  }
}

// ---- The steps ---------------------------------------------------------------------------------

// y = e * log2 magnitude, rounded once. magnitude is positive and normal, e finite and not zero.
long double Log2Times(long double magnitude, long double exponent, bool alwaysCareful) {
  int k = 0;
  if (frexpl(magnitude, &k) == 0.5L)  // a power of two: log2 is k - 1 and the product is exact
    return static_cast<long double>(static_cast<Quad>(exponent) * (k - 1));
  const Quad quick = static_cast<Quad>(exponent) * log2q(magnitude);
  // Taken always (for tests), the careful way keeps to values its pairs can hold: beyond 2^16000
  // y is far past 32767.5 and its last bits do not matter.
  const bool careful = alwaysCareful ? fabsq(quick) < 0x1p16000L : NearMidpoint(quick);
  if (!careful)
    return static_cast<long double>(quick);
  return RoundPair(CarefulLog2Times(magnitude, exponent));
}

// 2^g - 1 rounded once, for g = |f| in [0, 1/2].
long double Exp2Minus1(long double g, bool alwaysCareful) {
  if (g == 0)
    return 0;
  const Quad quick = expm1q(static_cast<Quad>(g) * kLn2.hi);  // ln 2 rounded to 113 bits
  if (!alwaysCareful && !NearMidpoint(quick))
    return static_cast<long double>(quick);
  return RoundPair(CarefulExp2Minus1(g));
}

// Zero, for Power's table: a subnormal counts as zero.
bool CountsAsZero(long double v) {
  const int kind = std::fpclassify(v);
  return kind == FP_ZERO || kind == FP_SUBNORMAL;
}

Extended PowerBy(Extended base, Extended exponent, bool alwaysCareful) {
  ArithmeticSettingsGuard guard;          // the caller's settings come back, absorbed faults go
  WriteControlWord(kProgramControlWord);  // the steps below need 64 bits and rounding to nearest
  const long double b = base.value;
  const long double e = exponent.value;
  if (!std::isfinite(b) || !std::isfinite(e)) [[unlikely]]
    RunTimeError(errors::kOverflow);  // no Extended of this program is ever one of these
  if (CountsAsZero(e))
    return Extended{1.0L};  // also 0^0
  if (CountsAsZero(b)) {
    if (e > 0)
      return Extended{0.0L};  // +0 whatever the sign of the zero
    RunTimeError(errors::kIllegalFunctionCall);
  }

  bool negate = false;
  if (b < 0) {
    const long double wholeMagnitude = std::fabs(e);
    const bool whole = wholeMagnitude >= 1 && wholeMagnitude < 0x1p64L &&
                       std::trunc(wholeMagnitude) == wholeMagnitude;
    if (!whole)
      RunTimeError(errors::kIllegalFunctionCall);
    negate = std::fmod(wholeMagnitude, 2.0L) == 1;  // fmod is exact
  }

  const long double y = Log2Times(std::fabs(b), e, alwaysCareful);
  if (!(std::fabs(y) < 32767.5L)) {
    if (y < 0)
      return Extended{0.0L};
    RunTimeError(errors::kOverflow);
  }
  const long double n = std::nearbyint(y);  // to nearest even, under the settings just put in force
  const long double f = y - n;              // exact: |f| <= 1/2 and f is a multiple of y's unit
  long double r = Exp2Minus1(std::fabs(f), alwaysCareful) + 1.0L;
  if (f < 0)
    r = 1.0L / r;
  if (n != 0)
    r = std::scalbn(r, static_cast<int>(n));  // exact while the result stays normal
  if (!std::isfinite(r))
    RunTimeError(errors::kOverflow);  // only for y beyond 16384, which this program never forms
  return Extended{negate ? -r : r};
}

// ---- The memo of recent results ------------------------------------------------------------------

// An Extended's 80 bits: the significand and the sign-and-exponent word. Values that compare equal
// may differ here (+0 and -0): the memo keys on the bits, so it returns only what these very
// operands gave.
struct Bits80 {
  std::uint64_t significand = 0;
  std::uint16_t top = 0;
  bool operator==(const Bits80&) const = default;
};

Bits80 BitsOf(long double v) {
  Bits80 bits;
  std::memcpy(&bits.significand, &v, 8);
  std::memcpy(&bits.top, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
  return bits;
}

// The last kMemoSize results of this thread, replaced oldest first. The program squares and cubes
// each coordinate of an edge's end node, and the next edge starts at that node: 16 calls per edge
// with 4 new operand pairs, so 16 entries keep what the next edge asks again. Power is a function of
// its operands' bits alone (the caller's settings do not enter), so a stored result is the result.
// Faults are not stored: they are raised again by the full computation. thread_local: tests call
// Power from several threads.
constexpr int kMemoSize = 16;
struct MemoEntry {
  Bits80 base;
  Bits80 exponent;
  long double result = 0;
};
struct Memo {
  MemoEntry entries[kMemoSize];
  int filled = 0;  // entries in use: the first `filled`
  int next = 0;    // the entry replaced next
};
thread_local Memo memo;

}  // namespace

Extended Power(Extended base, Extended exponent) {
  const Bits80 baseBits = BitsOf(base.value);
  const Bits80 exponentBits = BitsOf(exponent.value);
  for (int i = 0; i < memo.filled; ++i) {
    const MemoEntry& entry = memo.entries[i];
    if (entry.base == baseBits && entry.exponent == exponentBits)
      return Extended{entry.result};  // no arithmetic: no setting changed, no flag raised
  }
  const Extended result = PowerBy(base, exponent, false);
  memo.entries[memo.next] = {baseBits, exponentBits, result.value};
  memo.next = (memo.next + 1) % kMemoSize;
  if (memo.filled < kMemoSize)
    ++memo.filled;
  return result;
}

namespace detail {
Extended PowerAlwaysCareful(Extended base, Extended exponent) { return PowerBy(base, exponent, true); }
}  // namespace detail

}  // namespace velmoras
