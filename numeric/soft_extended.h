// The x87 double-extended format computed in whole-number arithmetic: the values, the rounding (a
// 64-bit significand, to nearest, ties to even, with subnormals) and the operations that Extended
// needs on a CPU without an x87 unit. Each result is the one the x87 unit gives, bit for bit.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "numeric/extended_bits.h"
#include "numeric/rounding.h"

namespace velmoras {

__extension__ typedef unsigned __int128 SoftWide;

// An x87 double-extended value by its fields, laid out as the unit's register holds them:
// value = (-1)^sign * significand * 2^(biased - 16383 - 63) for biased from 1 to 32766 (integer
// bit, the significand's top bit, set), significand * 2^-16445 for biased 0 (integer bit clear:
// zero or subnormal). biased 32767 is an infinity (significand 2^63) or a NaN; the operations give
// an infinity where a result is beyond the range and never form a NaN from finite operands.
// Invariant: every value is in this canonical form (no pseudo-denormals or unnormals).
struct SoftExtended {
  std::uint64_t significand = 0;
  std::uint16_t top = 0;  // the sign in bit 15, the biased exponent below it

  constexpr bool Negative() const { return (top & 0x8000) != 0; }
  constexpr int Biased() const { return top & 0x7FFF; }
};

inline constexpr int kSoftLeastQuantum = -16445;  // the exponent of the last place of a subnormal

constexpr bool SoftIsFinite(SoftExtended v) { return v.Biased() != kExtendedInfinityBiased; }
constexpr bool SoftIsZero(SoftExtended v) { return v.Biased() == 0 && v.significand == 0; }
constexpr SoftExtended SoftNegate(SoftExtended v) {
  return {v.significand, static_cast<std::uint16_t>(v.top ^ 0x8000)};
}
constexpr SoftExtended SoftAbs(SoftExtended v) {
  return {v.significand, static_cast<std::uint16_t>(v.top & 0x7FFF)};
}

namespace soft_usual {

inline constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

// hi + lo / 2^64 rounded to nearest even at hi's last place, for hi with its integer bit set and
// biased hi's biased exponent, where biased + 1 is still a normal one (a carry out of the top).
inline SoftExtended RoundHalves(bool negative, std::uint64_t hi, std::uint64_t lo, int biased) {
  hi += RoundsUp(hi, lo, kIntegerBit) ? 1 : 0;
  const bool carried = hi == 0;  // 2^64: one binade up
  return {carried ? kIntegerBit : hi, SignAndExponentWord(negative, biased + (carried ? 1 : 0))};
}

}  // namespace soft_usual

// The exact value negative * m * 2^exponent rounded once to the format (to nearest even; an
// infinity beyond the range, a subnormal or zero below the normal range). Inline for the usual
// result, a normal value far from either end of the range; SoftRoundAny takes every value.
SoftExtended SoftRoundAny(bool negative, SoftWide m, int exponent);
inline SoftExtended SoftRound(bool negative, SoftWide m, int exponent) {
  const auto high = static_cast<std::uint64_t>(m >> 64);
  const auto low = static_cast<std::uint64_t>(m);
  if (high != 0) {
    // m has 65 to 128 bits: the 64 below its leading bit are kept, the rest rounded away.
    const int lead = std::countl_zero(high);
    const int quantum = exponent + 64 - lead;  // the last place kept
    const int biased = quantum + kExtendedBias + 63;
    if (biased >= 1 && biased <= kExtendedInfinityBiased - 2) {  // normal, even after a carry
      const std::uint64_t kept = lead == 0 ? high : (high << lead) | (low >> (64 - lead));
      const std::uint64_t rest = low << lead;  // the bits dropped, from the top
      return soft_usual::RoundHalves(negative, kept, rest, biased);
    }
  } else if (low != 0) {
    // At most 64 bits: exact, moved up to the integer bit.
    const int lead = std::countl_zero(low);
    const int biased = exponent - lead + kExtendedBias + 63;
    if (biased >= 1 && biased < kExtendedInfinityBiased)
      return {low << lead, SignAndExponentWord(negative, biased)};
  }
  return SoftRoundAny(negative, m, exponent);
}

// Exact conversions.
constexpr SoftExtended SoftFromWhole(std::int64_t whole) {
  if (whole == 0) return {};
  const bool negative = whole < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole);
  const int shift = std::countl_zero(magnitude);
  return {magnitude << shift, SignAndExponentWord(negative, kExtendedBias + 63 - shift)};
}
// Finite d; a normal d inline, its significand moved up to the integer bit (every Real loaded
// into a statement comes this way), and a zero; anything else by SoftFromDoubleAny.
SoftExtended SoftFromDoubleAny(double d);
inline SoftExtended SoftFromDouble(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 || biased == 0x7FF) [[unlikely]] {
    if ((bits << 1) == 0)
      return {0, SignAndExponentWord((bits >> 63) != 0, 0)};
    return SoftFromDoubleAny(d);
  }
  const std::uint64_t significand = ((bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)) << 11;
  return {significand, SignAndExponentWord((bits >> 63) != 0, biased - 1023 + kExtendedBias)};
}

// The operations, each rounded once. Division by zero gives an infinity (0 / 0 a NaN): callers
// test the divisor first. Each is inline for its usual operands (below) and takes every other value
// out of line, by its *Any function, which takes every value.
SoftExtended SoftAddAny(SoftExtended a, SoftExtended b);
SoftExtended SoftMultiplyAny(SoftExtended a, SoftExtended b);
SoftExtended SoftDivideAny(SoftExtended a, SoftExtended b);

namespace soft_usual {

// The biased exponents of an addition's usual operands: normal, and far enough from both ends that
// the sum is normal whatever cancels (at most 64 places go) or carries (one place, and one more in
// the rounding).
constexpr bool UsualForAddition(int biased) { return static_cast<unsigned>(biased - 66) <= kExtendedInfinityBiased - 3 - 66u; }
constexpr bool Normal(int biased) { return static_cast<unsigned>(biased - 1) < kExtendedInfinityBiased - 1u; }

// a / (k 2^s) for a normal and k odd, from 3 to 2^16 - 1: A / k in 64-bit divisions by k alone (a
// constant for the divisors the program writes: the compiler makes each a multiplication), A's
// significand followed by 32 more quotient bits and a sticky bit for the remainder. The quotient has
// at least 80 bits, so the sticky bit is at least 16 places below the last one kept.
template <typename Divisor>
inline SoftWide QuotientBySmallOdd(std::uint64_t significand, Divisor k) {
  const std::uint64_t q = significand / k;
  const std::uint64_t r = (significand % k) << 32;
  const std::uint64_t q2 = r / k;
  const bool sticky = r % k != 0;
  return (SoftWide{q} << 32) | q2 | (sticky ? 1 : 0);
}
inline SoftWide QuotientBySmallOdd(std::uint64_t significand, std::uint64_t k) {
  switch (k) {
    case 3: return QuotientBySmallOdd(significand, std::integral_constant<std::uint64_t, 3>{});
    case 9: return QuotientBySmallOdd(significand, std::integral_constant<std::uint64_t, 9>{});
    default: return QuotientBySmallOdd<std::uint64_t>(significand, k);
  }
}

}  // namespace soft_usual

// Inline for two values of UsualForAddition whose exponents differ by less than 64: b aligned to a
// (the larger magnitude) in two 64-bit halves exactly, the carry or the cancellation normalised, and
// the halves rounded.
inline SoftExtended SoftAdd(SoftExtended a, SoftExtended b) {
  using namespace soft_usual;
  if (UsualForAddition(a.Biased()) && UsualForAddition(b.Biased())) [[likely]] {
    const bool swap = a.Biased() < b.Biased() || (a.Biased() == b.Biased() && a.significand < b.significand);
    const SoftExtended x = swap ? b : a, y = swap ? a : b;
    const int d = x.Biased() - y.Biased();
    if (d < 64) [[likely]] {
      int biased = x.Biased();
      const std::uint64_t yHigh = y.significand >> d;
      const std::uint64_t yLow = (y.significand << (63 - d)) << 1;  // the bits shifted out, from the top
      if (x.Negative() == y.Negative()) {
        std::uint64_t hi = x.significand + yHigh, lo = yLow;
        if (hi < yHigh) {  // carried out: one place down, the dropped bit kept as a sticky bit
          lo = (lo >> 1) | (lo & 1) | (hi << 63);
          hi = (hi >> 1) | kIntegerBit;
          ++biased;
        }
        return RoundHalves(x.Negative(), hi, lo, biased);
      }
      std::uint64_t lo = 0 - yLow;
      std::uint64_t hi = x.significand - yHigh - (yLow != 0 ? 1 : 0);
      if (hi == 0) [[unlikely]] {  // only from exponents at most 1 apart
        if (lo == 0) return {};  // x - x is +0 under rounding to nearest
        hi = lo;
        lo = 0;
        biased -= 64;
      }
      const int lead = std::countl_zero(hi);  // at most 1 unless the exponents are at most 1 apart
      hi = (hi << lead) | ((lo >> 1) >> (63 - lead));
      lo <<= lead;
      return RoundHalves(x.Negative(), hi, lo, biased - lead);
    }
  }
  // A zero and a value that is not (a sum's first term): that value, exactly.
  if (SoftIsZero(b) && !SoftIsZero(a)) return a;
  if (SoftIsZero(a) && !SoftIsZero(b)) return b;
  return SoftAddAny(a, b);
}
inline SoftExtended SoftSubtract(SoftExtended a, SoftExtended b) {
  return SoftAdd(a, SoftNegate(b));
}

// Inline for two normal values whose product is normal: the 128-bit product in halves, normalised
// by at most one place.
inline SoftExtended SoftMultiply(SoftExtended a, SoftExtended b) {
  using namespace soft_usual;
  const int biased = a.Biased() + b.Biased() - kExtendedBias;  // of a product below 2^127
  if (Normal(a.Biased()) && Normal(b.Biased()) && static_cast<unsigned>(biased - 1) < kExtendedInfinityBiased - 3u)
      [[likely]] {
    const SoftWide product = SoftWide{a.significand} * b.significand;
    auto hi = static_cast<std::uint64_t>(product >> 64);
    auto lo = static_cast<std::uint64_t>(product);
    const bool top = (hi >> 63) != 0;
    if (!top) {
      hi = (hi << 1) | (lo >> 63);
      lo <<= 1;
    }
    return RoundHalves(a.Negative() != b.Negative(), hi, lo, biased + (top ? 1 : 0));
  }
  return SoftMultiplyAny(a, b);
}

// Inline for a normal dividend and a normal divisor whose significand is a power of two (exact while
// the result is normal) or an odd number below 2^16 times one (QuotientBySmallOdd, rounded once).
inline SoftExtended SoftDivide(SoftExtended a, SoftExtended b) {
  using namespace soft_usual;
  if (Normal(a.Biased()) && Normal(b.Biased())) [[likely]] {
    const bool negative = a.Negative() != b.Negative();
    const int below = std::countr_zero(b.significand);
    if (below == 63) {
      const int biased = a.Biased() - (b.Biased() - kExtendedBias);
      if (biased >= 1 && biased < kExtendedInfinityBiased)
        return {a.significand, SignAndExponentWord(negative, biased)};
    } else if (below >= 48) {
      return SoftRound(negative, QuotientBySmallOdd(a.significand, b.significand >> below),
                       a.Biased() - b.Biased() - below - 32);
    }
  }
  return SoftDivideAny(a, b);
}

// The store to binary32, and the nearest binary64: one rounding to nearest even, with subnormals;
// infinity beyond the range.
float SoftToFloat(SoftExtended v);
double SoftToDouble(SoftExtended v);

// Comparisons of finite values: -0 equals +0.
bool SoftEqual(SoftExtended a, SoftExtended b);
bool SoftLess(SoftExtended a, SoftExtended b);

// v rounded to a whole number, ties to even; the sign of a zero result is v's.
SoftExtended SoftRoundToWhole(SoftExtended v);
// v * 2^n, rounded once when the result leaves the normal range; inline for a normal v and a normal
// result (exact, by the exponent; the sum in unsigned arithmetic, which any n leaves defined).
SoftExtended SoftScaleAny(SoftExtended v, int n);
inline SoftExtended SoftScale(SoftExtended v, int n) {
  const unsigned biased = static_cast<unsigned>(v.Biased()) + static_cast<unsigned>(n);
  if (soft_usual::Normal(v.Biased()) && biased - 1 < kExtendedInfinityBiased - 1u) [[likely]]
    return {v.significand, SignAndExponentWord(v.Negative(), static_cast<int>(biased))};
  return SoftScaleAny(v, n);
}
// The neighbour of finite v towards +infinity / -infinity (from a zero: the smallest subnormal).
SoftExtended SoftNextUp(SoftExtended v);
SoftExtended SoftNextDown(SoftExtended v);
// v = fraction * 2^*exponent with |fraction| in [1/2, 1); 0 and *exponent 0 for a zero.
SoftExtended SoftSplit(SoftExtended v, int* exponent);

}  // namespace velmoras
