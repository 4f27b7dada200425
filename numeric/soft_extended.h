// The x87 double-extended format computed in whole-number arithmetic: the values, the rounding (a
// 64-bit significand, to nearest, ties to even, with subnormals) and the operations that Extended
// needs on a CPU without an x87 unit. Each result is the one the x87 unit gives, bit for bit.
#pragma once

#include <bit>
#include <cstdint>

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
      constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
      const std::uint64_t significand = kept + ((rest > kHalf || (rest == kHalf && (kept & 1) != 0)) ? 1 : 0);
      if (significand == 0)  // carried out of the top: 2^64, one binade up
        return {kHalf, SignAndExponentWord(negative, biased + 1)};
      return {significand, SignAndExponentWord(negative, biased)};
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
// into a statement comes this way), anything else by SoftFromDoubleAny.
SoftExtended SoftFromDoubleAny(double d);
inline SoftExtended SoftFromDouble(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 || biased == 0x7FF) [[unlikely]]
    return SoftFromDoubleAny(d);
  const std::uint64_t significand = ((bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)) << 11;
  return {significand, SignAndExponentWord((bits >> 63) != 0, biased - 1023 + kExtendedBias)};
}

// The operations, each rounded once. Division by zero gives an infinity (0 / 0 a NaN): callers
// test the divisor first.
SoftExtended SoftAdd(SoftExtended a, SoftExtended b);
SoftExtended SoftSubtract(SoftExtended a, SoftExtended b);
SoftExtended SoftMultiply(SoftExtended a, SoftExtended b);
SoftExtended SoftDivide(SoftExtended a, SoftExtended b);

// The store to binary32, and the nearest binary64: one rounding to nearest even, with subnormals;
// infinity beyond the range.
float SoftToFloat(SoftExtended v);
double SoftToDouble(SoftExtended v);

constexpr bool SoftIsFinite(SoftExtended v) { return v.Biased() != kExtendedInfinityBiased; }
constexpr bool SoftIsZero(SoftExtended v) { return v.Biased() == 0 && v.significand == 0; }
constexpr SoftExtended SoftNegate(SoftExtended v) {
  return {v.significand, static_cast<std::uint16_t>(v.top ^ 0x8000)};
}
constexpr SoftExtended SoftAbs(SoftExtended v) {
  return {v.significand, static_cast<std::uint16_t>(v.top & 0x7FFF)};
}

// Comparisons of finite values: -0 equals +0.
bool SoftEqual(SoftExtended a, SoftExtended b);
bool SoftLess(SoftExtended a, SoftExtended b);

// v rounded to a whole number, ties to even; the sign of a zero result is v's.
SoftExtended SoftRoundToWhole(SoftExtended v);
// v * 2^n, rounded once when the result leaves the normal range.
SoftExtended SoftScale(SoftExtended v, int n);
// The neighbour of finite v towards +infinity / -infinity (from a zero: the smallest subnormal).
SoftExtended SoftNextUp(SoftExtended v);
SoftExtended SoftNextDown(SoftExtended v);
// v = fraction * 2^*exponent with |fraction| in [1/2, 1); 0 and *exponent 0 for a zero.
SoftExtended SoftSplit(SoftExtended v, int* exponent);

}  // namespace velmoras
