// The software Extended: Extended computed in whole-number arithmetic (numeric/soft_extended.h) on
// every CPU without an x87 unit, and on x86 when built with VELMORAS_SOFT_EXTENDED. The whole set
// that numeric/real.h takes from a backend, top to bottom: the value and its fields, the operations,
// the store, RoundToIndex, the arithmetic settings, and the Extended steps of Power. Every result is
// the x87 unit's, bit for bit.
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

#include "numeric/arithmetic_faults.h"
#include "numeric/extended_bits.h"
#include "numeric/pairs.h"
#include "numeric/soft_extended.h"

namespace velmoras {

// A value in the middle of a statement (numeric/real.h states its contract).
struct Extended {
  SoftExtended value;

  constexpr Extended() = default;
  constexpr explicit Extended(SoftExtended v) : value(v) {}
  // Exact for every Extended value whatever the target's long double; others are rounded once. (For
  // the tests, which hold Extended values in long double: the program has no long double.)
  explicit Extended(long double v);
  // The program's constants (0, 1, -1, 2, 3, 6, 9, 12, 72) are whole numbers: exact in every format.
  constexpr Extended(int whole) : value(SoftFromWhole(whole)) {}
};

inline ExtendedFields FieldsOf(Extended v) { return FieldsOfWord(v.value.top, v.value.significand); }
inline Extended FromFields(ExtendedFields f) { return Extended{SoftExtended{f.significand, SignAndExponent(f)}}; }
inline Extended FromDouble(double d) { return Extended{SoftFromDouble(d)}; }
// v rounded once to the nearest binary64.
inline double NearestDouble(Extended v) { return SoftToDouble(v.value); }
inline bool IsFinite(Extended v) { return SoftIsFinite(v.value); }
inline bool operator==(Extended a, Extended b) {
  return (a.value.top == b.value.top && a.value.significand == b.value.significand) ||
         (SoftIsZero(a.value) && SoftIsZero(b.value));
}
inline std::partial_ordering operator<=>(Extended a, Extended b) {
  if (a == b) return std::partial_ordering::equivalent;
  return SoftLess(a.value, b.value) ? std::partial_ordering::less : std::partial_ordering::greater;
}
inline Extended operator-(Extended v) { return Extended{SoftNegate(v.value)}; }
inline Extended Abs(Extended v) { return Extended{SoftAbs(v.value)}; }
inline Extended RoundToWhole(Extended v) { return Extended{SoftRoundToWhole(v.value)}; }
inline Extended ScaleByPowerOfTwo(Extended v, int n) { return Extended{SoftScale(v.value, n)}; }
inline Extended NextUp(Extended v) { return Extended{SoftNextUp(v.value)}; }
inline Extended NextDown(Extended v) { return Extended{SoftNextDown(v.value)}; }
inline Extended SplitExponent(Extended v, int* exponent) { return Extended{SoftSplit(v.value, exponent)}; }

// ---- The operations, each rounded once and checked ----------------------------------------------

namespace detail {
inline Extended Checked(SoftExtended result) {
  if (!SoftIsFinite(result)) [[unlikely]]
    RaiseArithmeticOverflow();
  return Extended{result};
}
}  // namespace detail

inline Extended operator+(Extended a, Extended b) { return detail::Checked(SoftAdd(a.value, b.value)); }
inline Extended operator-(Extended a, Extended b) { return detail::Checked(SoftSubtract(a.value, b.value)); }
inline Extended operator*(Extended a, Extended b) { return detail::Checked(SoftMultiply(a.value, b.value)); }
inline Extended operator/(Extended a, Extended b) {
  if (SoftIsZero(b.value)) [[unlikely]]
    RaiseDivisionFault(SoftIsZero(a.value));  // -0 is a zero too
  return detail::Checked(SoftDivide(a.value, b.value));
}

// The same three without the finite test, for numeric/unchecked.h: the same bits.
inline Extended UncheckedAdd(Extended a, Extended b) { return Extended{SoftAdd(a.value, b.value)}; }
inline Extended UncheckedSubtract(Extended a, Extended b) { return Extended{SoftSubtract(a.value, b.value)}; }
inline Extended UncheckedMultiply(Extended a, Extended b) { return Extended{SoftMultiply(a.value, b.value)}; }

// The store into a Real's binary32: "Overflow" from kStoreLimit up, else one rounding, straight
// from the 64-bit significand. A magnitude in the binary32 normal range is rounded here from the
// fields: the top 24 bits of the significand, to nearest even; one that rounds to 2^128 is exactly
// one of kStoreLimit or more.
inline float StoreToBinary32(Extended value) {
  const int exponent = value.value.Biased() - kExtendedBias;  // of the integer bit
  if (exponent >= -126 && exponent <= 127) {
    constexpr int kDrop = 64 - 24;
    const std::uint64_t significand = ShiftRoundedToEven(value.value.significand, kDrop);
    const bool carried = (significand >> 24) != 0;  // rounded up to 2^24
    const auto biased = static_cast<std::uint32_t>(exponent + 127 + (carried ? 1 : 0));
    if (biased >= 255) [[unlikely]]
      RaiseArithmeticOverflow();
    const std::uint32_t sign = value.value.Negative() ? 0x80000000u : 0;
    const auto fraction = static_cast<std::uint32_t>(carried ? 0 : significand & 0x7FFFFF);
    return std::bit_cast<float>(sign | biased << 23 | fraction);
  }
  constexpr SoftExtended kLimit = {kStoreLimit.significand, SignAndExponent(kStoreLimit)};
  if (!SoftLess(SoftAbs(value.value), kLimit)) [[unlikely]]
    RaiseArithmeticOverflow();
  return SoftToFloat(value.value);
}

// numeric/real.h states the contract; the rounding by the fields. |v| = significand 2^(exponent -
// 63): below 1/2 (exponent < -1, zeros and subnormals too) it rounds to 0; from 2^16 up (infinities
// and NaNs too) it is beyond the range; in between the whole number is the significand shifted
// right by 48 to 64 places, rounded to nearest even.
inline Index RoundToIndex(Extended value) {
  const SoftExtended v = value.value;
  const int exponent = v.Biased() - kExtendedBias;
  if (exponent < -1)
    return 0;
  if (exponent > 15) [[unlikely]]
    RaiseArithmeticOverflow();
  const std::uint64_t whole = exponent == -1
                                  ? (v.significand > (std::uint64_t{1} << 63) ? 1 : 0)  // [1/2, 1)
                                  : ShiftRoundedToEven(v.significand, 63 - exponent);
  if (whole > (v.Negative() ? 32768u : 32767u)) [[unlikely]]
    RaiseArithmeticOverflow();
  const int magnitude = static_cast<int>(whole);
  return static_cast<Index>(v.Negative() ? -magnitude : magnitude);
}

// ---- The arithmetic settings --------------------------------------------------------------------

// There is no unit to set: the control word is only remembered per thread, so that callers and
// tests see the x87 build's interface, and the guard forgets the floating-point flags that the
// binary64 steps of Power raise in between (the software Extended has no flags of its own).
std::uint16_t ReadControlWord();
void WriteControlWord(std::uint16_t word);

class ArithmeticSettingsGuard {
 public:
  ArithmeticSettingsGuard();
  ~ArithmeticSettingsGuard();
  ArithmeticSettingsGuard(const ArithmeticSettingsGuard&) = delete;
  ArithmeticSettingsGuard& operator=(const ArithmeticSettingsGuard&) = delete;

 private:
  std::uint16_t saved_;
};

// ---- The Extended steps of Power (numeric/power.cpp) --------------------------------------------

namespace power_steps {

// Zero, for Power's table: a subnormal counts as zero.
inline bool CountsAsZero(Extended v) { return v.value.Biased() == 0; }

// True when v (finite, not zero) is exactly a binary32 value; *narrow gets it.
inline bool IsBinary32(Extended v, float* narrow) {
  *narrow = SoftToFloat(v.value);  // a value beyond the range gives infinity: not a binary32
  return std::isfinite(*narrow) && FromDouble(*narrow) == v;
}

// Power's test of a base for its memo: a non-zero binary32 value (*narrow gets it). The software
// conversions raise no flag, so there is none to clear afterwards (flagsToClear is always false).
inline bool IsMemoBase(Extended v, float* narrow, bool* flagsToClear) {
  *flagsToClear = false;
  *narrow = SoftToFloat(v.value);
  return *narrow != 0 && std::isfinite(*narrow) && FromDouble(*narrow) == v;
}
// The flags left by a test of IsMemoBase that said so: none here.
inline void ClearMemoTestFlags() {}

// The steps after t, without the finite test of each operation: every value they form is finite
// (1 + t in [1, 2], its reciprocal, 2^n times a value in [1/2, 2] for |n| < 1000).
inline Extended OnePlus(Extended t) { return Extended{SoftAdd(SoftFromWhole(1), t.value)}; }
inline Extended Reciprocal(Extended r) { return Extended{SoftDivideAny(SoftFromWhole(1), r.value)}; }
inline Extended ScaleSmall(Extended r, int n) { return ScaleByPowerOfTwo(r, n); }
// hi + lo of a pair that holds a 64-bit value, as that Extended: one exact addition.
inline Extended Join(Pair<double> v) { return Extended{SoftAdd(SoftFromDouble(v.hi), SoftFromDouble(v.lo))}; }
// Keeps v where it was formed (the x87 build keeps it in its register): nothing to do here.
inline void KeepFormed(Extended&) {}

}  // namespace power_steps

// ---- long double, for the tests -----------------------------------------------------------------

// The tests hold Extended values in long double, which holds each of them exactly on the program's
// targets (it is the x87 format on x86 and binary128 elsewhere). Plain arithmetic: products by powers
// of two and conversions of whole numbers below 2^64, each exact here, and no function of the C
// library.
namespace long_double_bridge {
inline constexpr long double kTwoTo60 = 1152921504606846976.0L;
inline long double Scaled(long double v, int n) {  // v 2^n, exact while the result is in range
  for (; n >= 60; n -= 60) v *= kTwoTo60;
  for (; n <= -60; n += 60) v /= kTwoTo60;
  return n >= 0 ? v * static_cast<long double>(std::uint64_t{1} << n)
                : v / static_cast<long double>(std::uint64_t{1} << -n);
}
}  // namespace long_double_bridge

inline Extended::Extended(long double v) {
  using long_double_bridge::Scaled;
  const bool negative = v < 0 || (v == 0 && 1 / v < 0);
  long double magnitude = negative ? -v : v;
  if (magnitude == 0 || magnitude > std::numeric_limits<long double>::max()) {  // a zero or an infinity
    value = magnitude == 0 ? SoftFromWhole(0) : SoftExtended{std::uint64_t{1} << 63, 0x7FFF};
    if (negative) value = SoftNegate(value);
    return;
  }
  // magnitude 2^-exponent in [2^63, 2^64): its whole part, then the next 63 bits and a sticky bit.
  int exponent = 0;
  while (magnitude >= 0x1p64L) {
    const int step = magnitude >= 0x1p124L ? 60 : 1;
    magnitude = Scaled(magnitude, -step);
    exponent -= step;
  }
  while (magnitude < 0x1p63L) {
    const int step = magnitude < 0x1p3L ? 60 : 1;
    magnitude = Scaled(magnitude, step);
    exponent += step;
  }
  const auto high = static_cast<std::uint64_t>(magnitude);
  const long double rest = Scaled(magnitude - static_cast<long double>(high), 63);
  const auto low = static_cast<std::uint64_t>(rest);
  const SoftWide m = (SoftWide{high} << 63) | low | (rest != static_cast<long double>(low) ? 1 : 0);
  value = SoftRound(negative, m, -exponent - 63);
}

inline long double ToLongDouble(Extended v) {
  using long_double_bridge::Scaled;
  const SoftExtended x = v.value;
  if (!SoftIsFinite(x)) return x.Negative() ? -HUGE_VALL : HUGE_VALL;
  const int exponent = (x.Biased() == 0 ? 1 : x.Biased()) - kExtendedBias - 63;
  // Two halves of 32 bits, each exact in any long double, each scaled exactly.
  const long double magnitude = Scaled(static_cast<long double>(x.significand >> 32), exponent + 32) +
                                Scaled(static_cast<long double>(x.significand & 0xFFFFFFFF), exponent);
  return x.Negative() ? -magnitude : magnitude;
}

}  // namespace velmoras
