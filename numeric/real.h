// The program's two number formats and how values move between them: Real (binary32), the format of
// every stored quantity, and Extended (x87 double-extended), the format every statement is evaluated in.
//
// Extended is computed by the x87 unit on x86, or in software (numeric/soft_extended.h) on every other
// CPU and on x86 when built with VELMORAS_SOFT_EXTENDED: both give the same bits for every operation.
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

#include "numeric/extended_bits.h"

#if !defined(VELMORAS_SOFT_EXTENDED) && !(defined(__x86_64__) || defined(__i386__))
#define VELMORAS_SOFT_EXTENDED 1
#endif
#if VELMORAS_SOFT_EXTENDED
#include "numeric/soft_extended.h"
#else
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::radix == 2,
              "the x87 Extended needs long double to be the x87 80-bit format");
#endif

namespace velmoras {

// A value in the middle of a statement. Each +, -, * and / rounds its exact result once to a 64-bit
// significand, to nearest even (the precision the start-up fixes); nothing narrower ever holds it.
// Invariant: value is finite (an operation that would leave the range faults instead).
struct Extended {
#if VELMORAS_SOFT_EXTENDED
  SoftExtended value;

  constexpr Extended() = default;
  constexpr explicit Extended(SoftExtended v) : value(v) {}
  // Exact for every Extended value whatever the target's long double; others are rounded once.
  explicit Extended(long double v) : value(SoftFromLongDouble(v)) {}
  // The program's constants (0, 1, -1, 2, 3, 6, 9, 12, 72) are whole numbers: exact in every format.
  constexpr Extended(int whole) : value(SoftFromWhole(whole)) {}
#else
  long double value = 0;

  constexpr Extended() = default;
  constexpr explicit Extended(long double v) : value(v) {}
  constexpr Extended(int whole) : value(whole) {}
#endif
};

// ToLongDouble: the value, exactly, as a long double (every target's long double holds every
// Extended value). The other helpers are the exact operations Power and the tests need.
#if VELMORAS_SOFT_EXTENDED
inline ExtendedFields FieldsOf(Extended v) { return FieldsOfWord(v.value.top, v.value.significand); }
inline Extended FromFields(ExtendedFields f) { return Extended{SoftExtended{f.significand, SignAndExponent(f)}}; }
inline long double ToLongDouble(Extended v) { return SoftToLongDouble(v.value); }
inline Extended FromDouble(double d) { return Extended{SoftFromDouble(d)}; }
inline bool IsFinite(Extended v) { return SoftIsFinite(v.value); }
inline bool operator==(Extended a, Extended b) { return SoftEqual(a.value, b.value); }
inline std::partial_ordering operator<=>(Extended a, Extended b) {
  if (SoftEqual(a.value, b.value)) return std::partial_ordering::equivalent;
  return SoftLess(a.value, b.value) ? std::partial_ordering::less : std::partial_ordering::greater;
}
inline Extended operator-(Extended v) { return Extended{SoftNegate(v.value)}; }
inline Extended Abs(Extended v) { return Extended{SoftAbs(v.value)}; }
inline Extended RoundToWhole(Extended v) { return Extended{SoftRoundToWhole(v.value)}; }
inline Extended ScaleByPowerOfTwo(Extended v, int n) { return Extended{SoftScale(v.value, n)}; }
inline Extended NextUp(Extended v) { return Extended{SoftNextUp(v.value)}; }
inline Extended NextDown(Extended v) { return Extended{SoftNextDown(v.value)}; }
inline Extended SplitExponent(Extended v, int* exponent) { return Extended{SoftSplit(v.value, exponent)}; }
#else
inline ExtendedFields FieldsOf(Extended v) { return LayoutFieldsOf(v.value); }
inline Extended FromFields(ExtendedFields f) { return Extended{LayoutFrom(f)}; }
inline long double ToLongDouble(Extended v) { return v.value; }
inline Extended FromDouble(double d) { return Extended{static_cast<long double>(d)}; }
inline bool IsFinite(Extended v) { return std::isfinite(v.value); }
inline bool operator==(Extended a, Extended b) { return a.value == b.value; }
inline std::partial_ordering operator<=>(Extended a, Extended b) { return a.value <=> b.value; }
inline Extended operator-(Extended v) { return Extended{-v.value}; }
inline Extended Abs(Extended v) { return Extended{std::fabs(v.value)}; }
// Under the program's settings (rounding to nearest even).
inline Extended RoundToWhole(Extended v) { return Extended{std::nearbyint(v.value)}; }
inline Extended ScaleByPowerOfTwo(Extended v, int n) { return Extended{std::scalbn(v.value, n)}; }
inline Extended NextUp(Extended v) { return Extended{std::nextafter(v.value, HUGE_VALL)}; }
inline Extended NextDown(Extended v) { return Extended{std::nextafter(v.value, -HUGE_VALL)}; }
inline Extended SplitExponent(Extended v, int* exponent) { return Extended{std::frexp(v.value, exponent)}; }
#endif

// A stored quantity: IEEE binary32. Loading it into a statement is exact; storing a statement's
// value into it rounds once, to nearest even, and faults with "Overflow" (error 6) when the
// magnitude is 2^128 - 2^103 or more. Values below the normal range store as subnormals or zero.
// Invariant: never an infinity or a NaN. The default value is +0.
class Real {
 public:
  constexpr Real() = default;
  constexpr Real(int whole) : value_(static_cast<float>(whole)) {}
  Real(Extended value);  // the store

  operator Extended() const { return FromDouble(value_); }

  // The binary32 value and bit pattern, for output, tests and the number parser's last step.
  constexpr float ToFloat() const { return value_; }
  constexpr std::uint32_t Bits() const { return std::bit_cast<std::uint32_t>(value_); }
  static constexpr Real FromFloat(float f) { return Real(f, 0); }
  static constexpr Real FromBits(std::uint32_t bits) { return Real(std::bit_cast<float>(bits), 0); }

 private:
  constexpr Real(float f, int) : value_(f) {}
  float value_ = 0.0f;
};

// The smallest magnitude that a store refuses: halfway between the largest Real and 2^128.
inline constexpr ExtendedFields kStoreLimit = {false, 0x407E, 0xFFFFFF8000000000};

// Raises the fault that a non-finite result of an operation stands for ("Overflow").
[[noreturn]] void RaiseArithmeticOverflow();
// Raises the fault of a division by zero: "Division by zero", or "Overflow" for 0 / 0.
[[noreturn]] void RaiseDivisionFault(bool dividendIsZero);

namespace detail {
inline Extended Checked(Extended result) {
  if (!IsFinite(result)) [[unlikely]]
    RaiseArithmeticOverflow();
  return result;
}
}  // namespace detail

#if VELMORAS_SOFT_EXTENDED
inline Extended operator+(Extended a, Extended b) { return detail::Checked(Extended{SoftAdd(a.value, b.value)}); }
inline Extended operator-(Extended a, Extended b) { return detail::Checked(Extended{SoftSubtract(a.value, b.value)}); }
inline Extended operator*(Extended a, Extended b) { return detail::Checked(Extended{SoftMultiply(a.value, b.value)}); }
inline Extended operator/(Extended a, Extended b) {
  if (SoftIsZero(b.value)) [[unlikely]]
    RaiseDivisionFault(SoftIsZero(a.value));  // -0 is a zero too
  return detail::Checked(Extended{SoftDivide(a.value, b.value)});
}

inline Real::Real(Extended value) {
  if (!SoftLess(SoftAbs(value.value), SoftExtended{kStoreLimit.significand, SignAndExponent(kStoreLimit)})) [[unlikely]]
    RaiseArithmeticOverflow();
  value_ = SoftToFloat(value.value);  // one rounding, straight from the 64-bit significand
}
#else
inline Extended operator+(Extended a, Extended b) { return detail::Checked(Extended{a.value + b.value}); }
inline Extended operator-(Extended a, Extended b) { return detail::Checked(Extended{a.value - b.value}); }
inline Extended operator*(Extended a, Extended b) { return detail::Checked(Extended{a.value * b.value}); }
inline Extended operator/(Extended a, Extended b) {
  if (b.value == 0) [[unlikely]]
    RaiseDivisionFault(a.value == 0);  // -0 is a zero too
  return detail::Checked(Extended{a.value / b.value});
}

inline Real::Real(Extended value) {
  if (!(std::fabs(value.value) < 0x1.ffffffp+127L)) [[unlikely]]  // kStoreLimit
    RaiseArithmeticOverflow();
  value_ = static_cast<float>(value.value);  // one rounding, straight from the 64-bit significand
}
#endif

// A slot number or array bound: a 16-bit signed whole number.
using Index = std::int16_t;

// Rounds to the nearest whole number, ties to even, and returns it when it lies in -32768..32767;
// any other value faults with "Overflow". -0.5 gives 0, 2.5 gives 2, 32767.5 faults.
#if VELMORAS_SOFT_EXTENDED
inline Index RoundToIndex(Extended value) {
  const Extended whole = RoundToWhole(value);  // to nearest even
  if (!(whole >= Extended{-32768} && whole <= Extended{32767})) [[unlikely]]
    RaiseArithmeticOverflow();
  return static_cast<Index>(ToLongDouble(whole));
}
#else
// The values accepted are those from -32768.5 up to, not including, 32767.5. For them v + 3 2^62
// lies in [2^63, 2^64), where the unit is 1: under the program's settings (64 bits, to nearest
// even) the sum is v rounded to a whole number plus 3 2^62, and taking 3 2^62 away is exact. (Only
// the x87 unit's 64-bit precision gives that; the software Extended rounds by its fields.)
inline Index RoundToIndex(Extended value) {
  if (!(value.value >= -32768.5L && value.value < 32767.5L)) [[unlikely]]
    RaiseArithmeticOverflow();
  const long double whole = (value.value + 0x3p62L) - 0x3p62L;
  return static_cast<Index>(static_cast<int>(static_cast<double>(whole)));  // exact conversions
}
#endif

// The test of every counting loop: true when counter > limit, compared exactly (-0 equals +0).
inline bool ExceedsLimit(Real counter, Real limit) { return counter.ToFloat() > limit.ToFloat(); }

}  // namespace velmoras
