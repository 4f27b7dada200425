// The program's two number formats and how values move between them: Real (binary32), the format of
// every stored quantity, and Extended (x87 double-extended), the format every statement is evaluated in.
//
// Extended is computed by the x87 unit on x86 (numeric/extended_x87.h), or in software
// (numeric/extended_soft.h) on every other CPU and on x86 when built with VELMORAS_SOFT_EXTENDED
// (the build sets it, and compiles that backend's source): both give the same bits for every
// operation. Each backend defines the whole set below for its Extended:
//
// - struct Extended: a value in the middle of a statement. Each +, -, * and / rounds its exact result
//   once to a 64-bit significand, to nearest even (the precision the start-up fixes); nothing
//   narrower ever holds it. Invariant: value is finite (an operation that would leave the range
//   faults instead: "Overflow"; a division by zero "Division by zero", 0 / 0 "Overflow").
//   Extended(int) is exact; Extended(long double) is exact for every Extended value.
// - FieldsOf, FromFields: its fields; FromDouble (exact), NearestDouble (rounded once), ToLongDouble
//   (exact, for the tests); IsFinite, ==, <=> (-0 equals +0), negation and Abs.
// - RoundToWhole (ties to even), ScaleByPowerOfTwo (rounded once when the result leaves the normal
//   range), NextUp, NextDown, SplitExponent (a fraction in [1/2, 1) and its exponent).
// - StoreToBinary32: the store of a Real, below.
// - RoundToIndex(value): rounds to the nearest whole number, ties to even, and returns it when it
//   lies in -32768..32767; any other value faults with "Overflow". -0.5 gives 0, 2.5 gives 2,
//   32767.5 faults.
// - The arithmetic settings (numeric/settings.h) and the Extended steps of Power (power_steps).
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>

#if VELMORAS_SOFT_EXTENDED
#include "numeric/extended_soft.h"
#else
#include "numeric/extended_x87.h"
#endif

namespace velmoras {

// A stored quantity: IEEE binary32. Loading it into a statement is exact; storing a statement's
// value into it rounds once, to nearest even, and faults with "Overflow" (error 6) when the
// magnitude is 2^128 - 2^103 or more. Values below the normal range store as subnormals or zero.
// Invariant: never an infinity or a NaN. The default value is +0.
class Real {
 public:
  constexpr Real() = default;
  constexpr Real(int whole) : value_(static_cast<float>(whole)) {}
  Real(Extended value) : value_(StoreToBinary32(value)) {}  // the store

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

// RoundToIndex of a stored value, the same as of it as an Extended, from its bits alone: no
// Extended operation is needed to round a binary32. (A template so that only a Real takes it.)
template <std::same_as<Real> Stored>
inline Index RoundToIndex(Stored value) {
  const float f = value.ToFloat();
  if (!(f >= -32768.5f && f < 32767.5f)) [[unlikely]]  // both bounds are binary32 values
    RaiseArithmeticOverflow();
  const std::uint32_t bits = value.Bits();
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  if (biased < 126)  // below 1/2: rounds to 0
    return 0;
  // |f| = significand 2^-below with below from 8 (|f| in [2^15, 2^16)) to 24 (|f| in [1/2, 1)).
  const int below = 150 - biased;
  const std::uint32_t significand = (bits & 0x7FFFFF) | 0x800000;
  std::uint32_t whole = significand >> below;
  const std::uint32_t rest = significand & ((std::uint32_t{1} << below) - 1);
  const std::uint32_t half = std::uint32_t{1} << (below - 1);
  if (rest > half || (rest == half && (whole & 1) != 0))
    ++whole;
  const int magnitude = static_cast<int>(whole);
  return static_cast<Index>((bits >> 31) != 0 ? -magnitude : magnitude);
}

// The test of every counting loop: true when counter > limit, compared exactly (-0 equals +0).
inline bool ExceedsLimit(Real counter, Real limit) { return counter.ToFloat() > limit.ToFloat(); }

}  // namespace velmoras
