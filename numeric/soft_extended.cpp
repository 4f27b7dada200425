// The x87 double-extended operations in whole-number arithmetic on unsigned __int128.
//
// Every operation forms its exact result, or the exact result's leading bits with one sticky bit
// below them standing for everything dropped, as a whole number m times 2^exponent, and SoftRound
// rounds that once. A sticky bit at least two places below the last kept bit decides ties exactly
// as the whole exact value would.
#include "numeric/soft_extended.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace velmoras {
namespace {

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

// The value's significand and the exponent of its last place: |v| = significand * 2^exponent.
struct Unpacked {
  bool negative = false;
  std::uint64_t significand = 0;
  int exponent = 0;
};

Unpacked Unpack(SoftExtended v) {
  const int biased = v.Biased();
  return {v.Negative(), v.significand, (biased == 0 ? 1 : biased) - kSoftExponentBias - 63};
}

int HighestBit(SoftWide m) {  // m not zero
  const auto high = static_cast<std::uint64_t>(m >> 64);
  return high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(m));
}

// value / 2^drop, with a set last bit when anything non-zero was shifted out.
SoftWide ShiftSticky(SoftWide m, int drop) {
  if (drop <= 0) return m;
  if (drop >= 128) return m != 0 ? 1 : 0;
  const SoftWide kept = m >> drop;
  return kept | ((kept << drop) != m ? 1 : 0);
}

SoftExtended Infinity(bool negative) {
  return {kIntegerBit, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | kSoftInfinityBiased)};
}

SoftExtended Zero(bool negative) { return {0, static_cast<std::uint16_t>(negative ? 0x8000 : 0)}; }

// |a| + |b| or |a| - |b| with the sign of a, for a and b both not zero and |a| >= |b|.
SoftExtended AddMagnitudes(Unpacked a, Unpacked b, bool subtract) {
  // Both significands move up 63 places, leaving one bit of room for a carry; b is then aligned to
  // a with its dropped bits kept as a sticky bit. For a difference of exponents of 2 or more at most
  // one leading bit cancels, so 62 bits below the last kept place remain; for 0 or 1 nothing drops.
  const SoftWide x = SoftWide{a.significand} << 63;
  const SoftWide y = ShiftSticky(SoftWide{b.significand} << 63, a.exponent - b.exponent);
  const SoftWide m = subtract ? x - y : x + y;
  if (m == 0) return Zero(false);  // x - x is +0 under rounding to nearest
  return SoftRound(a.negative, m, a.exponent - 63);
}

bool MagnitudeLess(SoftExtended a, SoftExtended b) {
  return a.Biased() != b.Biased() ? a.Biased() < b.Biased() : a.significand < b.significand;
}

// A binary128 value's fields, from the bits of a long double that is binary128.
SoftExtended FromLongDoubleArithmetic(long double v) {
  if (v == 0) return Zero(std::signbit(v));
  if (std::isinf(v)) return Infinity(v < 0);
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(v), &exponent);  // [1/2, 1), exact
  // The leading 64 bits as a whole number, then the rest (exact: long double has at most 113 bits)
  // scaled to a further 63 bits and one sticky bit.
  const long double high = std::ldexp(fraction, 64);
  const auto hi = static_cast<std::uint64_t>(high);
  const long double rest = std::ldexp(high - static_cast<long double>(hi), 63);
  const auto lo = static_cast<std::uint64_t>(rest);
  const bool sticky = rest != static_cast<long double>(lo);
  const SoftWide m = (SoftWide{hi} << 63) | lo | (sticky ? 1 : 0);
  return SoftRound(std::signbit(v), m, exponent - 64 - 63);
}

}  // namespace

SoftExtended SoftRound(bool negative, SoftWide m, int exponent) {
  if (m == 0) return Zero(negative);
  const int highest = HighestBit(m);
  // The last place kept: 64 significant bits, but never below the last place of a subnormal.
  int quantum = exponent + highest - 63;
  if (quantum < kSoftLeastQuantum) quantum = kSoftLeastQuantum;
  const int drop = quantum - exponent;
  SoftWide kept = 0;
  if (drop <= 0) {
    kept = m << -drop;  // exact: at most 64 bits
  } else if (drop >= 129) {
    kept = 0;  // below half the smallest subnormal
  } else if (drop == 128) {
    const SoftWide half = SoftWide{1} << 127;
    kept = m > half ? 1 : 0;  // a tie rounds to the even 0
  } else {
    kept = SoftShiftRounded(m, drop);
  }
  if ((kept >> 64) != 0) {  // rounded up to 2^64
    kept >>= 1;
    ++quantum;
  }
  if (kept == 0) return Zero(negative);
  const auto significand = static_cast<std::uint64_t>(kept);
  // quantum is the least one only for a subnormal or the lowest binade; a set top bit is normal.
  const int biased = (significand & kIntegerBit) != 0 ? quantum + kSoftExponentBias + 63 : 0;
  if (biased >= kSoftInfinityBiased) return Infinity(negative);
  return {significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased)};
}

SoftExtended SoftFromDouble(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return Infinity(negative);
  if (biased == 0) return SoftRound(negative, fraction, -1074);
  return SoftRound(negative, fraction | (std::uint64_t{1} << 52), biased - 1075);
}

SoftExtended SoftFromLongDouble(long double v) { return FromLongDoubleArithmetic(v); }

long double SoftToLongDouble(SoftExtended v) {
  if (!SoftIsFinite(v)) return v.Negative() ? -HUGE_VALL : HUGE_VALL;
  const Unpacked u = Unpack(v);
  // Two halves of 32 bits, each exact in any long double, and exact scalings.
  const long double magnitude = std::ldexp(static_cast<long double>(u.significand >> 32), u.exponent + 32) +
                                std::ldexp(static_cast<long double>(u.significand & 0xFFFFFFFF), u.exponent);
  return u.negative ? -magnitude : magnitude;
}

SoftExtended SoftAdd(SoftExtended a, SoftExtended b) {
  if (!SoftIsFinite(a) || !SoftIsFinite(b)) {
    if (SoftIsFinite(a)) return b;
    return a;  // only inf + inf of opposite signs would be a NaN; no caller forms it
  }
  if (SoftIsZero(a)) return SoftIsZero(b) ? Zero(a.Negative() && b.Negative()) : b;
  if (SoftIsZero(b)) return a;
  if (MagnitudeLess(a, b)) std::swap(a, b);
  return AddMagnitudes(Unpack(a), Unpack(b), a.Negative() != b.Negative());
}

SoftExtended SoftSubtract(SoftExtended a, SoftExtended b) { return SoftAdd(a, SoftNegate(b)); }

SoftExtended SoftMultiply(SoftExtended a, SoftExtended b) {
  const bool negative = a.Negative() != b.Negative();
  if (!SoftIsFinite(a) || !SoftIsFinite(b)) return Infinity(negative);
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  return SoftRound(negative, SoftWide{x.significand} * y.significand, x.exponent + y.exponent);
}

SoftExtended SoftDivide(SoftExtended a, SoftExtended b) {
  const bool negative = a.Negative() != b.Negative();
  if (SoftIsZero(b)) {
    if (SoftIsZero(a)) return {kIntegerBit | (kIntegerBit >> 1), 0xFFFF};  // the default NaN
    return Infinity(negative);
  }
  if (!SoftIsFinite(a)) return Infinity(negative);
  if (!SoftIsFinite(b) || SoftIsZero(a)) return Zero(negative);
  Unpacked x = Unpack(a);
  Unpacked y = Unpack(b);
  // Subnormal operands first move their leading bit to the top.
  const int xShift = std::countl_zero(x.significand);
  const int yShift = std::countl_zero(y.significand);
  x.significand <<= xShift;
  y.significand <<= yShift;
  // Long division in two steps of 64 bits: q1 (64 or 65 bits), then 64 more, then a sticky bit.
  const SoftWide dividend = SoftWide{x.significand} << 64;
  const SoftWide q1 = dividend / y.significand;
  const SoftWide r1 = dividend - q1 * y.significand;
  const SoftWide q2 = (r1 << 64) / y.significand;
  const bool sticky = (r1 << 64) - q2 * y.significand != 0 || (q2 & 3) != 0;
  const SoftWide m = (q1 << 62) | static_cast<std::uint64_t>(q2 >> 2) | (sticky ? 1 : 0);
  return SoftRound(negative, m, (x.exponent - xShift) - (y.exponent - yShift) - 64 - 62);
}

float SoftToFloat(SoftExtended v) {
  if (!SoftIsFinite(v)) return v.Negative() ? -HUGE_VALF : HUGE_VALF;
  if (SoftIsZero(v)) return v.Negative() ? -0.0f : 0.0f;
  const Unpacked u = Unpack(v);
  const int highest = HighestBit(u.significand);
  int quantum = u.exponent + highest - 23;  // 24 significant bits
  constexpr int kFloatLeastQuantum = -149;
  if (quantum < kFloatLeastQuantum) quantum = kFloatLeastQuantum;
  const int drop = quantum - u.exponent;
  std::uint64_t kept = 0;
  if (drop <= 0)
    kept = u.significand << -drop;
  else if (drop < 128)
    kept = static_cast<std::uint64_t>(SoftShiftRounded(u.significand, drop));
  float magnitude = 0;
  if (kept != 0) {
    // kept < 2^25 and the scaling is exact (or overflows to infinity past the range).
    const float scaled = std::ldexp(static_cast<float>(kept), quantum > 127 ? 127 : quantum);
    magnitude = quantum > 127 ? HUGE_VALF : scaled;
  }
  return u.negative ? -magnitude : magnitude;
}

bool SoftEqual(SoftExtended a, SoftExtended b) {
  if (SoftIsZero(a) && SoftIsZero(b)) return true;
  return a.top == b.top && a.significand == b.significand;
}

bool SoftLess(SoftExtended a, SoftExtended b) {
  if (SoftIsZero(a) && SoftIsZero(b)) return false;
  if (a.Negative() != b.Negative()) return a.Negative();
  return a.Negative() ? MagnitudeLess(b, a) : MagnitudeLess(a, b);
}

SoftExtended SoftRoundToWhole(SoftExtended v) {
  if (!SoftIsFinite(v) || SoftIsZero(v)) return v;
  const Unpacked u = Unpack(v);
  if (u.exponent >= 0) return v;  // already whole
  const int drop = -u.exponent;
  const SoftWide whole = drop >= 128 ? 0 : SoftShiftRounded(u.significand, drop);
  return SoftRound(u.negative, whole, 0);  // a zero keeps v's sign
}

SoftExtended SoftScale(SoftExtended v, int n) {
  if (!SoftIsFinite(v) || SoftIsZero(v)) return v;
  const Unpacked u = Unpack(v);
  // Far beyond either end the result is an infinity or rounds to zero whatever n's exact size.
  const int clamped = n > 40000 ? 40000 : (n < -40000 ? -40000 : n);
  return SoftRound(u.negative, u.significand, u.exponent + clamped);
}

SoftExtended SoftNextUp(SoftExtended v) {
  if (SoftIsZero(v)) return {1, 0};
  if (v.Negative()) return SoftNegate(SoftNextDown(SoftNegate(v)));
  if (!SoftIsFinite(v)) return v;
  if (v.significand == ~std::uint64_t{0})
    return {kIntegerBit, static_cast<std::uint16_t>(v.top + 1)};  // the next binade (or infinity)
  const std::uint64_t next = v.significand + 1;
  // A subnormal whose integer bit comes on is the smallest normal: biased exponent 1.
  return {next, static_cast<std::uint16_t>(v.top == 0 && (next & kIntegerBit) != 0 ? 1 : v.top)};
}

SoftExtended SoftNextDown(SoftExtended v) {
  if (SoftIsZero(v)) return {1, 0x8000};
  if (v.Negative()) return SoftNegate(SoftNextUp(SoftNegate(v)));
  if (!SoftIsFinite(v)) return {~std::uint64_t{0}, static_cast<std::uint16_t>(kSoftInfinityBiased - 1)};
  if (v.significand == kIntegerBit && v.Biased() > 1)
    return {~std::uint64_t{0}, static_cast<std::uint16_t>(v.top - 1)};
  const std::uint64_t next = v.significand - 1;
  return {next, static_cast<std::uint16_t>((next & kIntegerBit) != 0 ? v.top : 0)};
}

SoftExtended SoftSplit(SoftExtended v, int* exponent) {
  if (SoftIsZero(v) || !SoftIsFinite(v)) {
    *exponent = 0;
    return v;
  }
  const Unpacked u = Unpack(v);
  const int shift = std::countl_zero(u.significand);
  *exponent = u.exponent + 64 - shift;
  return {u.significand << shift,
          static_cast<std::uint16_t>((u.negative ? 0x8000 : 0) | (kSoftExponentBias - 1))};
}

}  // namespace velmoras
