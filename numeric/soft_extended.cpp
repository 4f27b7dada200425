// The x87 double-extended operations in whole-number arithmetic on unsigned __int128.
//
// Every operation forms its exact result, or the exact result's leading bits with one sticky bit
// below them standing for everything dropped, as a whole number m times 2^exponent, and SoftRound
// rounds that once. A sticky bit at least two places below the last kept bit decides ties exactly
// as the whole exact value would.
#include "numeric/soft_extended.h"

#include <bit>
#include <cstring>
#include <utility>

namespace velmoras {
namespace {

using soft_usual::kIntegerBit;

// The value's significand and the exponent of its last place: |v| = significand * 2^exponent.
struct Unpacked {
  bool negative = false;
  std::uint64_t significand = 0;
  int exponent = 0;
};

Unpacked Unpack(SoftExtended v) {
  const int biased = v.Biased();
  return {v.Negative(), v.significand, (biased == 0 ? 1 : biased) - kExtendedBias - 63};
}

SoftExtended Infinity(bool negative) { return {kIntegerBit, SignAndExponentWord(negative, kExtendedInfinityBiased)}; }

SoftExtended Zero(bool negative) { return {0, SignAndExponentWord(negative, 0)}; }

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

// v rounded once to a binary format of kPrecision significant bits (its hidden bit included) and
// kExponentBits of exponent, with subnormals, to nearest even: the format's bit pattern. An infinity
// beyond the range.
template <typename Bits, int kPrecision, int kExponentBits>
Bits NarrowBits(SoftExtended v) {
  constexpr int kBias = (1 << (kExponentBits - 1)) - 1;
  constexpr int kLeastQuantum = 1 - kBias - (kPrecision - 1);  // the last place of a subnormal
  constexpr int kInfinityBiased = (1 << kExponentBits) - 1;
  constexpr Bits kInfinity = Bits{kInfinityBiased} << (kPrecision - 1);
  const Bits sign = Bits{v.Negative() ? 1u : 0u} << (kPrecision + kExponentBits - 1);
  if (!SoftIsFinite(v)) return sign | kInfinity;
  if (SoftIsZero(v)) return sign;
  const Unpacked u = Unpack(v);
  const auto [kept, quantum] = RoundSignificand<kPrecision, kLeastQuantum>(SoftWide{u.significand}, u.exponent);
  if (kept == 0) return sign;
  // kept 2^quantum: for a normal value (kept's top bit set) the biased exponent is quantum -
  // kLeastQuantum + 1 and the fraction kept less its top bit; for a subnormal quantum is the least
  // one. Both are ((quantum - kLeastQuantum) << (kPrecision - 1)) + kept.
  if (quantum - kLeastQuantum + 1 >= kInfinityBiased) return sign | kInfinity;
  const Bits magnitude = (static_cast<Bits>(quantum - kLeastQuantum) << (kPrecision - 1)) + static_cast<Bits>(kept);
  return sign | (magnitude < kInfinity ? magnitude : kInfinity);
}

}  // namespace

SoftExtended SoftRoundAny(bool negative, SoftWide m, int exponent) {
  if (m == 0) return Zero(negative);
  // 64 significant bits, but never below the last place of a subnormal.
  const auto [kept, quantum] = RoundSignificand<64, kSoftLeastQuantum>(m, exponent);
  if (kept == 0) return Zero(negative);
  const auto significand = static_cast<std::uint64_t>(kept);
  // quantum is the least one only for a subnormal or the lowest binade; a set top bit is normal.
  const int biased = (significand & kIntegerBit) != 0 ? quantum + kExtendedBias + 63 : 0;
  if (biased >= kExtendedInfinityBiased) return Infinity(negative);
  return {significand, SignAndExponentWord(negative, biased)};
}

SoftExtended SoftFromDoubleAny(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return Infinity(negative);
  if (biased == 0) return SoftRound(negative, fraction, -1074);
  return SoftRound(negative, fraction | (std::uint64_t{1} << 52), biased - 1075);
}

namespace {

// a + b for a and b both normal, |a| >= |b|: as AddMagnitudes, with b's significand aligned to a's
// in 64-bit halves (the 128-bit shifts of any width are slower). Both move up 63 places, leaving a
// bit of room for the carry; b is exact for an exponent difference up to 63, and beyond it keeps a
// sticky bit for what drops, at least 63 places below a's last one.
SoftExtended AddNormals(SoftExtended a, SoftExtended b) {
  const int up = 63 - (a.Biased() - b.Biased());  // b's significand times 2^up
  std::uint64_t high = 0, low = 0;
  if (up > 0) {
    high = b.significand >> (64 - up);
    low = b.significand << up;
  } else if (up == 0) {
    low = b.significand;
  } else if (up > -64) {
    low = (b.significand >> -up) | ((b.significand << (64 + up)) != 0 ? 1 : 0);
  } else {
    low = 1;  // b is not zero
  }
  const SoftWide x = SoftWide{a.significand} << 63;
  const SoftWide y = (SoftWide{high} << 64) | low;
  const SoftWide m = a.Negative() != b.Negative() ? x - y : x + y;
  if (m == 0) return Zero(false);  // x - x is +0 under rounding to nearest
  return SoftRound(a.Negative(), m, a.Biased() - kExtendedBias - 63 - 63);
}

}  // namespace

SoftExtended SoftAddAny(SoftExtended a, SoftExtended b) {
  if (soft_usual::Normal(a.Biased()) && soft_usual::Normal(b.Biased())) [[likely]] {
    if (MagnitudeLess(a, b)) std::swap(a, b);
    return AddNormals(a, b);
  }
  if (!SoftIsFinite(a) || !SoftIsFinite(b)) {
    if (SoftIsFinite(a)) return b;
    return a;  // only inf + inf of opposite signs would be a NaN; no caller forms it
  }
  if (SoftIsZero(a)) return SoftIsZero(b) ? Zero(a.Negative() && b.Negative()) : b;
  if (SoftIsZero(b)) return a;
  if (MagnitudeLess(a, b)) std::swap(a, b);
  return AddMagnitudes(Unpack(a), Unpack(b), a.Negative() != b.Negative());
}

SoftExtended SoftMultiplyAny(SoftExtended a, SoftExtended b) {
  const bool negative = a.Negative() != b.Negative();
  if (!SoftIsFinite(a) || !SoftIsFinite(b)) return Infinity(negative);
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  return SoftRound(negative, SoftWide{x.significand} * y.significand, x.exponent + y.exponent);
}

SoftExtended SoftDivideAny(SoftExtended a, SoftExtended b) {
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
  // One division: X 2^64 / Y has 64 or 65 bits (X / Y lies in (1/2, 2)); the remainder r against
  // half of Y gives the next bit, and whether anything lies beyond it a sticky bit (r against Y - r
  // rather than 2r against Y, which could overflow).
  const SoftWide dividend = SoftWide{x.significand} << 64;
  const SoftWide q = dividend / y.significand;
  const auto r = static_cast<std::uint64_t>(dividend - q * y.significand);
  const std::uint64_t rest = y.significand - r;
  const SoftWide m = (q << 2) | (r >= rest ? 2 : 0) | (r != 0 && r != rest ? 1 : 0);
  return SoftRound(negative, m, (x.exponent - xShift) - (y.exponent - yShift) - 64 - 2);
}

float SoftToFloat(SoftExtended v) { return std::bit_cast<float>(NarrowBits<std::uint32_t, 24, 8>(v)); }

double SoftToDouble(SoftExtended v) { return std::bit_cast<double>(NarrowBits<std::uint64_t, 53, 11>(v)); }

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
  const SoftWide whole = drop >= 128 ? 0 : ShiftRoundedToEven(SoftWide{u.significand}, drop);
  return SoftRound(u.negative, whole, 0);  // a zero keeps v's sign
}

SoftExtended SoftScaleAny(SoftExtended v, int n) {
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
  if (!SoftIsFinite(v)) return {~std::uint64_t{0}, SignAndExponentWord(false, kExtendedInfinityBiased - 1)};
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
  return {u.significand << shift, SignAndExponentWord(u.negative, kExtendedBias - 1)};
}

}  // namespace velmoras
