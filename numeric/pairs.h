// Unevaluated sums hi + lo of two floating-point values: the one pair type of Power's steps, and the
// exact sums and product that form such pairs, for binary64 and binary128 alike.
#pragma once

#include <cmath>
#include <type_traits>

namespace velmoras {

// hi + lo; where a pair is formed by the functions below (or said to be renormalised), |lo| is at
// most half a unit in the last place of hi.
template <typename Float>
struct Pair {
  Float hi = 0;
  Float lo = 0;
};

// a + b exactly, as the rounded sum and its rest (Knuth's TwoSum), under rounding to nearest.
template <typename Float>
[[gnu::always_inline]] constexpr Pair<Float> TwoSum(Float a, std::type_identity_t<Float> b) {
  const Float sum = a + b;
  const Float bPart = sum - a;
  return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// a + b exactly, as TwoSum, when |a| >= |b| or a == 0.
template <typename Float>
[[gnu::always_inline]] constexpr Pair<Float> FastTwoSum(Float a, std::type_identity_t<Float> b) {
  const Float sum = a + b;
  return {sum, b - (sum - a)};
}

// a * b exactly, as the rounded product and its rest, the rest by a fused multiply-add (std::fma
// for binary64, the format's own FusedMultiplyAdd otherwise). No operand near the ends of the range.
[[gnu::always_inline]] inline double FusedMultiplyAdd(double a, double b, double c) { return std::fma(a, b, c); }
template <typename Float>
[[gnu::always_inline]] inline Pair<Float> TwoProduct(Float a, std::type_identity_t<Float> b) {
  const Float product = a * b;
  return {product, FusedMultiplyAdd(a, b, -product)};
}

}  // namespace velmoras
