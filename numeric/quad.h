// binary128 (IEEE quadruple precision), the format of the careful way's steps in Power, computed in
// whole-number arithmetic on unsigned __int128: + - * /, the fused multiply-add, comparisons, and
// the conversions from binary64 and whole numbers (exact), to binary64 (rounded once), and between
// it and Extended (exact one way, rounded once the other). Each operation rounds its exact result
// once to 113 bits, to nearest even, with subnormals, as IEEE 754 defines it, on every target:
// whole-number arithmetic only, no long double and no floating-point function of any library.
//
// Every operation forms its exact result, or its leading bits with one sticky bit below them standing
// for everything dropped, as a whole number m times 2^exponent, and Round rounds that once (as the
// software Extended does, numeric/soft_extended.cpp). Infinities come only from a result beyond the
// range and a division by zero; no NaN is ever formed (0 / 0 gives +0: Power never divides by zero).
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

#include "numeric/real.h"
#include "numeric/rounding.h"
#include "numeric/soft_extended.h"

namespace velmoras {

// A binary128 value by its bits: the sign in bit 127, 15 bits of biased exponent below it, 112 bits
// of fraction. Invariant: never a NaN.
struct Quad {
  SoftWide bits = 0;

  constexpr Quad() = default;
  constexpr Quad(int whole);         // exact
  constexpr explicit Quad(double d);  // exact
  static constexpr Quad FromBits(SoftWide b) {
    Quad q;
    q.bits = b;
    return q;
  }
};

namespace quad_detail {

inline constexpr int kPrecision = 113;
inline constexpr int kBias = 16383;
inline constexpr int kLeastQuantum = 1 - kBias - (kPrecision - 1);  // -16494: a subnormal's last place
inline constexpr int kInfinityBiased = 0x7FFF;
inline constexpr SoftWide kHiddenBit = SoftWide{1} << (kPrecision - 1);
inline constexpr SoftWide kSignBit = SoftWide{1} << 127;

constexpr int HighestBit(SoftWide m) { return HighestBitOf(m); }  // m not zero

// |v| = significand 2^exponent, significand below 2^113.
struct Unpacked {
  bool negative = false;
  SoftWide significand = 0;
  int exponent = 0;
};

constexpr bool Negative(Quad v) { return (v.bits >> 127) != 0; }
constexpr int Biased(Quad v) { return static_cast<int>((v.bits >> 112) & 0x7FFF); }
constexpr bool IsZero(Quad v) { return (v.bits & ~kSignBit) == 0; }
constexpr bool IsFinite(Quad v) { return Biased(v) != kInfinityBiased; }

constexpr Unpacked Unpack(Quad v) {
  const int biased = Biased(v);
  const SoftWide fraction = v.bits & (kHiddenBit - 1);
  return {Negative(v), biased == 0 ? fraction : fraction | kHiddenBit,
          (biased == 0 ? 1 : biased) - kBias - (kPrecision - 1)};
}

constexpr Quad Zero(bool negative) { return Quad::FromBits(negative ? kSignBit : 0); }
constexpr Quad Infinity(bool negative) {
  return Quad::FromBits((negative ? kSignBit : 0) | (SoftWide{kInfinityBiased} << 112));
}

// The exact value (-1)^negative m 2^exponent rounded once to binary128.
constexpr Quad Round(bool negative, SoftWide m, int exponent) {
  if (m == 0) return Zero(negative);
  const auto [kept, quantum] = RoundSignificand<kPrecision, kLeastQuantum>(m, exponent);
  if (kept == 0) return Zero(negative);
  const SoftWide sign = negative ? kSignBit : 0;
  if ((kept & kHiddenBit) == 0) return Quad::FromBits(sign | kept);  // a subnormal: the least quantum
  const int biased = quantum + kBias + (kPrecision - 1);
  if (biased >= kInfinityBiased) return Infinity(negative);
  return Quad::FromBits(sign | (SoftWide{static_cast<std::uint64_t>(biased)} << 112) | (kept - kHiddenBit));
}

constexpr bool MagnitudeLess(Quad a, Quad b) { return (a.bits & ~kSignBit) < (b.bits & ~kSignBit); }

// A 256-bit whole number, for the exact product and the fused multiply-add.
struct Wide256 {
  SoftWide hi = 0;
  SoftWide lo = 0;
};

constexpr Wide256 Product(SoftWide a, SoftWide b) {  // a, b below 2^113
  const auto a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  const auto b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  const SoftWide middle = SoftWide{a1} * b0 + SoftWide{a0} * b1;  // below 2^114
  const SoftWide low = SoftWide{a0} * b0;
  const SoftWide lo = low + (middle << 64);
  return {SoftWide{a1} * b1 + (middle >> 64) + (lo < low ? 1 : 0), lo};
}

constexpr int HighestBit(Wide256 m) { return m.hi != 0 ? 128 + HighestBit(m.hi) : HighestBit(m.lo); }

constexpr Wide256 ShiftLeft(Wide256 m, int n) {  // n from 0 to 255, nothing shifted out
  if (n == 0) return m;
  if (n >= 128) return {m.lo << (n - 128), 0};
  return {(m.hi << n) | (m.lo >> (128 - n)), m.lo << n};
}

// m / 2^n with a sticky last bit, n >= 0.
constexpr Wide256 ShiftRightSticky(Wide256 m, int n) {
  if (n == 0) return m;
  if (n >= 256) return {0, SoftWide{(m.hi | m.lo) != 0}};
  if (n >= 128) return {0, ShiftSticky(m.hi, n - 128) | SoftWide{m.lo != 0}};
  const SoftWide lost = m.lo << (128 - n);
  return {m.hi >> n, (m.lo >> n) | (m.hi << (128 - n)) | (lost != 0 ? 1 : 0)};
}

constexpr Wide256 Add(Wide256 a, Wide256 b) {
  const SoftWide lo = a.lo + b.lo;
  return {a.hi + b.hi + (lo < a.lo ? 1 : 0), lo};
}
constexpr Wide256 Subtract(Wide256 a, Wide256 b) {  // a >= b
  return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo};
}
constexpr bool Less(Wide256 a, Wide256 b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }

// m 2^exponent as a 128-bit whole number and a sticky bit below, and its exponent, for Round.
constexpr Quad RoundWide(bool negative, Wide256 m, int exponent) {
  if (m.hi == 0) return Round(negative, m.lo, exponent);
  const int shift = HighestBit(m.hi) + 1;  // the top 128 bits kept
  const Wide256 kept = ShiftRightSticky(m, shift);
  return Round(negative, kept.lo, exponent + shift);
}

constexpr Quad AddQuads(Quad a, Quad b) {
  if (!IsFinite(a) || !IsFinite(b)) return IsFinite(a) ? b : a;
  if (IsZero(a)) return IsZero(b) ? Zero(Negative(a) && Negative(b)) : b;
  if (IsZero(b)) return a;
  if (MagnitudeLess(a, b)) {
    const Quad larger = b;
    b = a;
    a = larger;
  }
  // The significands move up 13 places (room for a carry below bit 127) and b is aligned to a with
  // a sticky bit: at a difference of exponents of 2 or more at most one leading bit cancels and 11
  // bits remain below the last kept place; at 0 or 1 nothing drops.
  const Unpacked x = Unpack(a), y = Unpack(b);
  const SoftWide p = x.significand << 13;
  const SoftWide q = ShiftSticky(y.significand << 13, x.exponent - y.exponent);
  const SoftWide m = x.negative != y.negative ? p - q : p + q;
  if (m == 0) return Zero(false);  // x - x is +0 under rounding to nearest
  return Round(x.negative, m, x.exponent - 13);
}

constexpr Quad MultiplyQuads(Quad a, Quad b) {
  const bool negative = Negative(a) != Negative(b);
  if (!IsFinite(a) || !IsFinite(b)) return Infinity(negative);
  const Unpacked x = Unpack(a), y = Unpack(b);
  return RoundWide(negative, Product(x.significand, y.significand), x.exponent + y.exponent);
}

constexpr Quad DivideQuads(Quad a, Quad b) {
  const bool negative = Negative(a) != Negative(b);
  if (IsZero(b) || !IsFinite(a)) return IsZero(a) ? Zero(false) : Infinity(negative);
  if (!IsFinite(b) || IsZero(a)) return Zero(negative);
  Unpacked x = Unpack(a), y = Unpack(b);
  // Both significands moved up to [2^112, 2^113), then a long division by 15 bits a step (the
  // remainder stays below 2^113, so a step's dividend below 2^128): 120 quotient bits, from 2^119
  // up, and the remainder's sticky bit below them.
  const int xShift = 112 - HighestBit(x.significand), yShift = 112 - HighestBit(y.significand);
  x.significand <<= xShift;
  y.significand <<= yShift;
  SoftWide quotient = 0;
  SoftWide rest = x.significand;
  for (int step = 0; step < 8; ++step) {
    rest <<= 15;
    quotient = (quotient << 15) | (rest / y.significand);
    rest %= y.significand;
  }
  const SoftWide m = (quotient << 1) | (rest != 0 ? 1 : 0);
  return Round(negative, m, (x.exponent - xShift) - (y.exponent - yShift) - 120 - 1);
}

// a b + c rounded once.
constexpr Quad FusedQuads(Quad a, Quad b, Quad c) {
  const bool productNegative = Negative(a) != Negative(b);
  if (!IsFinite(a) || !IsFinite(b)) return Infinity(productNegative);
  if (!IsFinite(c)) return c;
  if (IsZero(a) || IsZero(b)) return AddQuads(Zero(productNegative), c);
  const Unpacked x = Unpack(a), y = Unpack(b), z = Unpack(c);
  const Wide256 product = Product(x.significand, y.significand);
  const int productExponent = x.exponent + y.exponent;
  if (IsZero(c)) return RoundWide(productNegative, product, productExponent);
  // Both terms with their top bit at 253 (room for a carry), the smaller aligned to the larger with
  // a sticky bit. The product has at most 226 bits and c 113, so the low 27 bits of either are zero:
  // at a difference of exponents of 0 or 1 nothing drops; beyond that at most one leading bit
  // cancels and more than 100 bits remain below the last kept place.
  const Wide256 p = ShiftLeft(product, 253 - HighestBit(product));
  const int pExponent = productExponent - (253 - HighestBit(product));
  const Wide256 q = ShiftLeft(Wide256{0, z.significand}, 253 - HighestBit(z.significand));
  const int qExponent = z.exponent - (253 - HighestBit(z.significand));
  bool pLarger = pExponent > qExponent || (pExponent == qExponent && !Less(p, q));
  const Wide256 larger = pLarger ? p : q;
  const Wide256 smaller = ShiftRightSticky(pLarger ? q : p, pLarger ? pExponent - qExponent : qExponent - pExponent);
  const bool negative = pLarger ? productNegative : z.negative;
  const int exponent = pLarger ? pExponent : qExponent;
  const Wide256 m = productNegative != z.negative ? Subtract(larger, smaller) : Add(larger, smaller);
  if (m.hi == 0 && m.lo == 0) return Zero(false);
  return RoundWide(negative, m, exponent);
}

}  // namespace quad_detail

constexpr Quad::Quad(int whole) {
  const bool negative = whole < 0;
  const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(whole))
                                  : static_cast<std::uint64_t>(whole);
  bits = quad_detail::Round(negative, magnitude, 0).bits;
}

constexpr Quad::Quad(double d) {
  const auto b = std::bit_cast<std::uint64_t>(d);
  const bool negative = (b >> 63) != 0;
  const int biased = static_cast<int>((b >> 52) & 0x7FF);
  const std::uint64_t fraction = b & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF)
    bits = quad_detail::Infinity(negative).bits;
  else if (biased == 0)
    bits = quad_detail::Round(negative, fraction, -1074).bits;
  else
    bits = quad_detail::Round(negative, fraction | (std::uint64_t{1} << 52), biased - 1075).bits;
}

constexpr Quad operator+(Quad a, Quad b) { return quad_detail::AddQuads(a, b); }
constexpr Quad operator-(Quad v) { return Quad::FromBits(v.bits ^ quad_detail::kSignBit); }
constexpr Quad operator-(Quad a, Quad b) { return quad_detail::AddQuads(a, -b); }
constexpr Quad operator*(Quad a, Quad b) { return quad_detail::MultiplyQuads(a, b); }
constexpr Quad operator/(Quad a, Quad b) { return quad_detail::DivideQuads(a, b); }
constexpr Quad FusedMultiplyAdd(Quad a, Quad b, Quad c) { return quad_detail::FusedQuads(a, b, c); }
constexpr Quad Abs(Quad v) { return Quad::FromBits(v.bits & ~quad_detail::kSignBit); }

// -0 equals +0.
constexpr bool operator==(Quad a, Quad b) {
  return a.bits == b.bits || (quad_detail::IsZero(a) && quad_detail::IsZero(b));
}
constexpr std::partial_ordering operator<=>(Quad a, Quad b) {
  if (a == b) return std::partial_ordering::equivalent;
  const bool negative = quad_detail::Negative(a);
  if (negative != quad_detail::Negative(b)) return negative ? std::partial_ordering::less : std::partial_ordering::greater;
  return quad_detail::MagnitudeLess(a, b) != negative ? std::partial_ordering::less : std::partial_ordering::greater;
}

// q rounded once to the nearest binary64 (an infinity beyond its range).
constexpr double NearestDouble(Quad q) {
  using namespace quad_detail;
  const std::uint64_t sign = Negative(q) ? std::uint64_t{1} << 63 : 0;
  constexpr std::uint64_t kInfinity = std::uint64_t{0x7FF} << 52;
  if (!IsFinite(q)) return std::bit_cast<double>(sign | kInfinity);
  if (IsZero(q)) return std::bit_cast<double>(sign);
  const Unpacked u = Unpack(q);
  const auto [kept, quantum] = RoundSignificand<53, -1074>(u.significand, u.exponent);
  if (kept == 0) return std::bit_cast<double>(sign);
  // As numeric/soft_extended.cpp packs a narrower format: ((quantum + 1074) << 52) + kept.
  if (quantum + 1074 + 1 >= 0x7FF) return std::bit_cast<double>(sign | kInfinity);
  const std::uint64_t magnitude = (static_cast<std::uint64_t>(quantum + 1074) << 52) + static_cast<std::uint64_t>(kept);
  return std::bit_cast<double>(sign | (magnitude < kInfinity ? magnitude : kInfinity));
}

// Exact: binary128 holds every Extended value.
inline Quad ToQuad(Extended v) {
  const ExtendedFields f = FieldsOf(v);
  if (f.biasedExponent == kExtendedInfinityBiased) return quad_detail::Infinity(f.negative);
  const int exponent = (f.biasedExponent == 0 ? 1 : f.biasedExponent) - kExtendedBias - 63;
  return quad_detail::Round(f.negative, f.significand, exponent);
}

// q rounded once to a 64-bit significand, to nearest even (an infinity beyond the Extended range).
inline Extended RoundToExtended(Quad q) {
  const quad_detail::Unpacked u = quad_detail::Unpack(q);
  const SoftExtended rounded = quad_detail::IsFinite(q) ? SoftRound(u.negative, u.significand, u.exponent)
                                                        : SoftRound(u.negative, 1, 20000);  // an infinity
  return FromFields(FieldsOfWord(rounded.top, rounded.significand));
}

}  // namespace velmoras
