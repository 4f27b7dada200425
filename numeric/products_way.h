// The products way of a statement: the squares and cubes of Reals formed as products (b * b, then
// that times b) in place of Power, each value carried with its size, which bounds how far it can lie
// from the value the statement has with Power's squares and cubes; and the test that the store of such
// a value is certain to be the store of the Power way's. The same operations, in the same order and
// grouping, as the statement written with Power; unchecked, as on numeric/unchecked.h's path.
//
// The bound. Let R_P be a statement's value with Power's squares and cubes ("the Power way") and R_Q
// its value with the products ("the products way"), and M its size: the same expression with every
// operand taken at its magnitude, the powers at |b|^e exactly, and every subtraction an addition.
// Then |R_P - R_Q| < 2^-56.1 M, for a statement of at most 16 operations from any operand to its value
// in which no product has a power on both sides (the routine's have at most 8 operations, and no such
// product: the types below have no such product). Step by step:
//  1. Power(b, e) for a non-zero Real b and e = 2 or 3 is b^e (1 + eps) with |eps| < 2^-56.4. Power
//     rounds y = e log2 |b| once to 64 bits; |y| <= 3 * 149 < 2^9, so |y_rounded - y| <= 2^-56, and
//     2^(y_rounded) = b^e 2^(y_rounded - y) is within a relative 2^-56 ln 2 < 2^-56.52 of b^e. Then
//     2^|f| - 1 is rounded once (relative 2^-64, which 1 + t shrinks to 0.3 2^-64), 1 + t and the
//     reciprocal are each rounded once (2^-64 each), and the scaling by 2^n is exact (b^e lies
//     between 2^-447 and 2^384): together below 2^-62.7. (numeric/power.h gives the steps.) For
//     b = 0 Power gives +0 and the products give a zero: the same number, whatever its sign.
//  2. The products way's square b * b is b^2 exactly (a binary32 significand squared has 48 bits, and
//     b^2 lies between 2^-298 and 2^256); its cube (b * b) * b is b^3 (1 + d), |d| <= 2^-64.
//     So each power differs between the two ways by less than 2^-56.39 |b|^e.
//  3. Everything without a power (the Reals, the small whole numbers, x1 - x2, y1 * y2, ...) is the
//     same Extended value on both ways; take those as the operands. Expanded into monomials of the
//     operands, each with at most one power, the statement's exact value differs between the two
//     ways' operands by less than 2^-56.39 times the sum of the monomials' magnitudes, which is M.
//  4. Each Extended operation rounds with a relative error of at most u = 2^-64: no product or
//     quotient leaves the normal range (operands from 2^-149 to 2^128, at most four factors and a
//     small divisor), and a sum that falls below it is exact. Each monomial then passes through at
//     most 16 roundings, so each way's value is within gamma_16 = 16u / (1 - 16u) < 2^-59.99 of its
//     operands' exact value times M (times 1 + 2^-56 on the Power way): 2^-58.98 M for the two.
//  Together 2^-56.39 M + 2^-58.98 M < 2^-56.1 M. The test takes the radius K M with K = 2^-53, a
//  factor 8 over the bound, which also covers M's own evaluation in binary64 (each operation rounded
//  once, the values without a power held within 2^-50 of themselves: M is found within 2^-45 of
//  itself). M stays between 2^-600 and 2^520, in the normal binary64 range; the test refuses a size
//  outside it rather than trust it. No operation on the products way faults (the argument of
//  numeric/unchecked.h holds for products too), and the store is made only once the test has passed,
//  so it does not fault either.
#pragma once

#include <cmath>
#include <optional>

#include "numeric/real.h"
#include "numeric/store_margin.h"

namespace velmoras {

// A value without a power, the same on both ways: its Extended value and a binary64 near it (exact for
// a Real or a whole number, one rounding for each operation). The operators are found only for a
// Common or a Bounded operand, so Reals and whole numbers keep their own.
struct Common {
  Extended value;
  double near;

  Common(Extended v, double n) : value(v), near(n) {}
  Common(Real r) : value(r), near(r.ToFloat()) {}
  constexpr Common(int whole) : value(whole), near(whole) {}

  friend Common operator+(Common a, Common b) { return {UncheckedAdd(a.value, b.value), a.near + b.near}; }
  friend Common operator-(Common a, Common b) { return {UncheckedSubtract(a.value, b.value), a.near - b.near}; }
  friend Common operator*(Common a, Common b) { return {UncheckedMultiply(a.value, b.value), a.near * b.near}; }
};

// A value with a power in it, on the products way: its Extended value and its size (above). There is
// no product of two of them.
struct Bounded {
  Extended value;
  double size;

  friend Bounded operator+(Bounded a, Bounded b) { return {UncheckedAdd(a.value, b.value), a.size + b.size}; }
  friend Bounded operator+(Bounded a, Common b) { return {UncheckedAdd(a.value, b.value), a.size + std::fabs(b.near)}; }
  friend Bounded operator+(Common a, Bounded b) { return {UncheckedAdd(a.value, b.value), std::fabs(a.near) + b.size}; }
  friend Bounded operator-(Bounded a, Bounded b) { return {UncheckedSubtract(a.value, b.value), a.size + b.size}; }
  friend Bounded operator-(Bounded a, Common b) { return {UncheckedSubtract(a.value, b.value), a.size + std::fabs(b.near)}; }
  friend Bounded operator-(Common a, Bounded b) { return {UncheckedSubtract(a.value, b.value), std::fabs(a.near) + b.size}; }
  friend Bounded operator*(Bounded a, Common b) { return {UncheckedMultiply(a.value, b.value), a.size * std::fabs(b.near)}; }
  friend Bounded operator*(Common a, Bounded b) { return {UncheckedMultiply(a.value, b.value), std::fabs(a.near) * b.size}; }
  // By one of the routine's whole-number divisors (6, 12): never a zero, so never a fault.
  friend Bounded operator/(Bounded a, int divisor) {
    return {a.value / Extended{divisor}, a.size / std::fabs(static_cast<double>(divisor))};
  }
};

// A Real's square and cube on the products way, with their sizes (|b|^2 exact in binary64, |b|^3
// rounded once).
struct ProductPowers {
  Bounded square, cube;
};
inline ProductPowers ProductPowersOf(Real b) {
  const Extended base = b;
  const Extended square = UncheckedMultiply(base, base);
  const double magnitude = std::fabs(static_cast<double>(b.ToFloat()));
  const double squareSize = magnitude * magnitude;
  return {{square, squareSize}, {UncheckedMultiply(square, base), squareSize * magnitude}};
}

// The factor of the size that bounds |R_P - R_Q| with room to spare (above: the bound is below 2^-56.1).
inline constexpr double kProductsWayFactor = 0x1p-53;

// v's store when it is certain to be the store that the Power way's value would make (neither
// faulting); nothing when that is not certain: then the statement must be evaluated the Power way.
inline std::optional<float> CertainStore(const Bounded& v) {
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
