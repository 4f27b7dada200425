// The unchecked path of a statement: Extended addition, subtraction and multiplication without the
// finite test of each result, for statements whose every value is known to stay far inside the
// Extended range. Such a value is exactly the checked operation's, and no fault is lost: a statement
// of a few Reals (each below 2^128 in magnitude), their squares and cubes and small whole numbers,
// with at most four factors to a product, stays below 2^520, where the Extended range reaches 2^16384
// (and no operation faults on a small result). The store into a Real still faults on overflow, and
// division still tests its divisor (and its result).
#pragma once

#include "numeric/real.h"

namespace velmoras {

struct Unchecked {
  Extended value;

  constexpr Unchecked(Extended v) : value(v) {}
  Unchecked(Real r) : value(r) {}
  constexpr Unchecked(int whole) : value(whole) {}
  // The store, checked as every store is.
  operator Real() const { return Real(value); }

  friend Unchecked operator+(Unchecked a, Unchecked b) { return UncheckedAdd(a.value, b.value); }
  friend Unchecked operator-(Unchecked a, Unchecked b) { return UncheckedSubtract(a.value, b.value); }
  friend Unchecked operator*(Unchecked a, Unchecked b) { return UncheckedMultiply(a.value, b.value); }
  friend Unchecked operator/(Unchecked a, Unchecked b) { return a.value / b.value; }
};

}  // namespace velmoras
