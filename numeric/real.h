// The program's two number formats and how values move between them: Real (binary32), the format of
// every stored quantity, and Extended (x87 double-extended), the format every statement is evaluated in.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velmoras {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::radix == 2,
              "velmoras evaluates every statement in the x87 80-bit extended format: this target's "
              "long double is not that format, so it would print other numbers. Build for x86-64 "
              "with GCC or Clang.");

// A value in the middle of a statement. Each +, -, * and / rounds its exact result once to a 64-bit
// significand, to nearest even (the precision the start-up fixes); nothing narrower ever holds it.
// Invariant: value is finite (an operation that would leave the range faults instead).
struct Extended {
  long double value = 0;

  constexpr Extended() = default;
  constexpr explicit Extended(long double v) : value(v) {}
  // The program's constants (0, 1, -1, 2, 3, 6, 9, 12, 72) are whole numbers: exact in every format.
  constexpr Extended(int whole) : value(whole) {}
};

// A stored quantity: IEEE binary32. Loading it into a statement is exact; storing a statement's
// value into it rounds once, to nearest even, and faults with "Overflow" (error 6) when the
// magnitude is 2^128 - 2^103 or more. Values below the normal range store as subnormals or zero.
// Invariant: never an infinity or a NaN. The default value is +0.
class Real {
 public:
  constexpr Real() = default;
  constexpr Real(int whole) : value_(static_cast<float>(whole)) {}
  Real(Extended value);  // the store

  constexpr operator Extended() const { return Extended{static_cast<long double>(value_)}; }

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
inline constexpr long double kStoreLimit = 0x1.ffffffp+127L;

// Raises the fault that a non-finite result of an operation stands for ("Overflow").
[[noreturn]] void RaiseArithmeticOverflow();
// Raises the fault of a division by zero: "Division by zero", or "Overflow" for 0 / 0.
[[noreturn]] void RaiseDivisionFault(long double dividend);

namespace detail {
inline Extended Checked(long double result) {
  if (!std::isfinite(result)) [[unlikely]]
    RaiseArithmeticOverflow();
  return Extended{result};
}
}  // namespace detail

inline Extended operator+(Extended a, Extended b) { return detail::Checked(a.value + b.value); }
inline Extended operator-(Extended a, Extended b) { return detail::Checked(a.value - b.value); }
inline Extended operator*(Extended a, Extended b) { return detail::Checked(a.value * b.value); }
inline Extended operator/(Extended a, Extended b) {
  if (b.value == 0) [[unlikely]]
    RaiseDivisionFault(a.value);  // -0 is a zero too
  return detail::Checked(a.value / b.value);
}

inline Real::Real(Extended value) {
  if (!(std::fabs(value.value) < kStoreLimit)) [[unlikely]]
    RaiseArithmeticOverflow();
  value_ = static_cast<float>(value.value);  // one rounding, straight from the 64-bit significand
}

// A slot number or array bound: a 16-bit signed whole number.
using Index = std::int16_t;

// Rounds to the nearest whole number, ties to even, and returns it when it lies in -32768..32767;
// any other value faults with "Overflow". -0.5 gives 0, 2.5 gives 2, 32767.5 faults.
// The values accepted are those from -32768.5 up to, not including, 32767.5. For them v + 3 2^62
// lies in [2^63, 2^64), where the unit is 1: under the program's settings (64 bits, to nearest
// even) the sum is v rounded to a whole number plus 3 2^62, and taking 3 2^62 away is exact.
inline Index RoundToIndex(Extended value) {
  if (!(value.value >= -32768.5L && value.value < 32767.5L)) [[unlikely]]
    RaiseArithmeticOverflow();
  const long double whole = (value.value + 0x3p62L) - 0x3p62L;
  return static_cast<Index>(static_cast<int>(static_cast<double>(whole)));  // exact conversions
}

// The test of every counting loop: true when counter > limit, compared exactly (-0 equals +0).
inline bool ExceedsLimit(Real counter, Real limit) { return counter.ToFloat() > limit.ToFloat(); }

}  // namespace velmoras
