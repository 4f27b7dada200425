// The products way of a statement: the statement evaluated in binary64 with the squares and cubes of
// Reals formed as products (b * b, then that times b) in place of Power, each value carried with its
// size, which bounds how far it can lie from the value the statement has in Extended with Power's
// squares and cubes; and the test that the store of such a value is certain to be the store of the
// Power way's. The same operations, in the same order and grouping, as the statement written with
// Power, each one binary64 operation.
//
// The bound. Let V be a statement's exact value (its operands, the Reals and small whole numbers,
// exact, and every power the exact |b|^e with b's sign), R_P its value in Extended with Power's
// squares and cubes ("the Power way"), R_D its value on the products way, and M its size: the same
// expression with every power at |b|^e exactly, every other value that the products way forms without
// a power (x1 - x2, x1 * x2, 6 * y1, ...: a "common" value below) at the magnitude of its exact value,
// and every operation on them an addition or product of magnitudes. Then |R_P - R_D| < 2^-49.97 M,
// for a statement in which no product has a power on both sides and no operand reaches the
// statement's value through more than 8 roundings (the routine's statements: at most 8, counting the
// roundings inside the common values and the cube's; the types below have no product of two powers).
// Step by step:
//  1. Power(b, e) for a non-zero Real b and e = 2 or 3 is b^e (1 + eps) with |eps| < 2^-56.4. Power
//     rounds y = e log2 |b| once to 64 bits; |y| <= 3 * 149 < 2^9, so |y_rounded - y| <= 2^-56, and
//     2^(y_rounded) = b^e 2^(y_rounded - y) is within a relative 2^-56 ln 2 < 2^-56.52 of b^e. Then
//     2^|f| - 1 is rounded once (relative 2^-64, which 1 + t shrinks to 0.3 2^-64), 1 + t and the
//     reciprocal are each rounded once (2^-64 each), and the scaling by 2^n is exact (b^e lies
//     between 2^-447 and 2^384): together below 2^-62.7. (numeric/power.h gives the steps.) For
//     b = 0 Power gives +0 and the products give a zero: the same number, whatever its sign.
//  2. No operation on either way leaves the normal range of its format: the operands lie from 2^-149
//     to 2^128 (or are zero), a product has at most four of them and a small whole factor, the one
//     divisor is 6 or 12, so every product and quotient lies from 2^-600 to 2^520 (or is zero), and a
//     sum of such values is zero or at least 2^-652. So each operation rounds its exact result with a
//     relative error of at most u: 2^-64 in Extended, 2^-53 in binary64.
//  3. Expand the statement into monomials of its operands, with the common values as operands at
//     their exact values; each monomial has at most one power. Each way's value is the sum of its
//     monomials, each multiplied by (1 + e_i) for the roundings on its path, the ones inside its
//     common factors and, on the products way, the cube's included: at most 8 of them. On the Power
//     way each power carries its (1 + eps) too. So |R_P - V| <= ((1 + 2^-56.4)(1 + gamma) - 1) M with
//     gamma = 8u / (1 - 8u) for u = 2^-64, below 2^-56.3 M; and |R_D - V| <= 8u / (1 - 8u) M for
//     u = 2^-53, below 2^-49.99 M. Together below 2^-49.97 M.
//  The test takes the radius K M with K = 2^-47, a factor 7.8 over the bound, which also covers M's
//  own evaluation in binary64 (each of its operations rounded once, and the common values' binary64
//  magnitudes within 2^-50 of their exact ones: M is found within 2^-46 of itself). M stays between
//  2^-600 and 2^520; the test refuses a size outside 2^-1000 to 2^1000 rather than trust it. No
//  operation on the products way faults (binary64 arithmetic on these values never leaves its range),
//  and no Extended is formed on it: the store is taken from R_D's binary32 only once the test has
//  passed, so it does not fault either.
#pragma once

#include <cmath>
#include <optional>

#include "numeric/real.h"
#include "numeric/store_margin.h"

namespace velmoras {

// A value without a power on the products way: a Real or a whole number (exact), or one binary64
// operation on such values. The operators are found only for a Common or a Bounded operand, so Reals
// and whole numbers keep their own.
struct Common {
  double value;

  constexpr Common(double v) : value(v) {}
  constexpr Common(Real r) : value(r.ToFloat()) {}
  constexpr Common(int whole) : value(whole) {}

  friend Common operator+(Common a, Common b) { return a.value + b.value; }
  friend Common operator-(Common a, Common b) { return a.value - b.value; }
  friend Common operator*(Common a, Common b) { return a.value * b.value; }
};

// A value with a power in it, on the products way: its binary64 value and its size (above). There is
// no product of two of them.
struct Bounded {
  double value;
  double size;

  friend Bounded operator+(Bounded a, Bounded b) { return {a.value + b.value, a.size + b.size}; }
  friend Bounded operator+(Bounded a, Common b) { return {a.value + b.value, a.size + std::fabs(b.value)}; }
  friend Bounded operator+(Common a, Bounded b) { return {a.value + b.value, std::fabs(a.value) + b.size}; }
  friend Bounded operator-(Bounded a, Bounded b) { return {a.value - b.value, a.size + b.size}; }
  friend Bounded operator-(Bounded a, Common b) { return {a.value - b.value, a.size + std::fabs(b.value)}; }
  friend Bounded operator-(Common a, Bounded b) { return {a.value - b.value, std::fabs(a.value) + b.size}; }
  friend Bounded operator*(Bounded a, Common b) { return {a.value * b.value, a.size * std::fabs(b.value)}; }
  friend Bounded operator*(Common a, Bounded b) { return {a.value * b.value, std::fabs(a.value) * b.size}; }
  // By one of the routine's whole-number divisors (6, 12).
  friend Bounded operator/(Bounded a, int divisor) {
    const double d = std::fabs(static_cast<double>(divisor));
    return {a.value / static_cast<double>(divisor), a.size / d};
  }
};

// A Real's square and cube on the products way, with their sizes: b * b is b^2 exactly (a binary32
// significand squared has 48 bits), (b * b) * b is b^3 rounded once, and the sizes are the same
// magnitudes (|b|^3 rounded once: M's own evaluation). The cube of a zero is +0, as Power's is
// (-0 * -0 * -0 would be -0): adding +0 changes nothing else.
struct ProductPowers {
  Bounded square, cube;
};
inline ProductPowers ProductPowersOf(Real b) {
  const double base = b.ToFloat();
  const double square = base * base;
  const double cube = square * base + 0.0;
  return {{square, square}, {cube, std::fabs(cube)}};
}

// The factor of the size that bounds |R_P - R_D| with room to spare (above: the bound is below
// 2^-49.97).
inline constexpr double kProductsWayFactor = 0x1p-47;

// v's store when it is certain to be the store that the Power way's value would make (neither
// faulting); nothing when that is not certain: then the statement must be evaluated the Power way.
//
// A size of 0 is an M of 0 (no operation on it underflows): every monomial is zero, so both ways'
// values are V = 0 exactly, and the zeros have the same sign. Every value in the tree is zero on
// both ways or on neither, and of the same sign (no rounding changes a sign or reaches zero), the
// powers too (a zero's square and cube are +0 on both ways); the operations are the same and in the
// same order, and a zero's sign follows the same rules in binary64 and in Extended (a product's is
// the operands' sign, a sum's is -0 only for two -0). So the store is that zero, as it is.
inline std::optional<float> CertainStore(const Bounded& v) {
  if (v.size == 0 && v.value == 0)
    return static_cast<float>(v.value);  // a zero of the tree's sign
  if (!(v.size >= 0x1p-1000 && v.size <= 0x1p1000))  // outside what the statements form: not trusted
    return std::nullopt;
  return StoreIfAlike(v.value, kProductsWayFactor * v.size);
}

// The stores of a few statements on the products way, one value at a time: each gives its value's
// store when that is certain, and 0 (no store made) when not, which clears allCertain; the stores are
// then of no use.
struct CertainStores {
  bool allCertain = true;

  Real operator()(const Bounded& v) {
    const std::optional<float> store = CertainStore(v);
    if (store) [[likely]]
      return Real::FromFloat(*store);
    allCertain = false;
    return Real();
  }
};

}  // namespace velmoras
