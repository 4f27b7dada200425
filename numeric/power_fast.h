// Power's fast way, inside numeric/ only: its two transcendental steps in pairs of binary64 values
// with fused multiply-add, table-driven, each with a proven error bound, and the one rounding of such
// a pair to a 64-bit significand. Whole-number and binary64 arithmetic only (no Extended operation),
// so the same code and the same bits serve any machine with IEEE binary64 and a correct std::fma.
#pragma once

namespace velmoras::power_fast {

// An approximation hi + lo of an exact value v: |v - (hi + lo)| <= bound, |lo| at most half a unit in
// the last place of hi. A step that cannot be formed has bound = +infinity (never rounded).
struct Step {
  double hi = 0;
  double lo = 0;
  double bound = 0;
};

// The unit that forms the products: the processor's fused multiply-add instruction, or std::fma in
// software where the processor has none. Both give the same bits (an exact product-and-add rounded
// once); Power takes the first the processor has (FmaUnitPresent), the tests both.
enum class Fma { kUnit, kSoftware };
bool FmaUnitPresent();

// log2 m for m a positive binary32 value (normal or subnormal).
Step Log2(float magnitude, Fma fma);
// e * log2 m from Log2's step, e = 2 or 3: the y of Power's program calls.
Step Times(const Step& log2, int exponent);
// 2^g - 1 for g = gHi + gLo in (0, 1/2] (|gLo| at most half a unit in the last place of gHi); g
// below 2^-900 (never formed) is a step that cannot be formed.
Step Exp2Minus1(double gHi, double gLo, Fma fma);

// A value held exactly as hi + lo, |lo| at most half a unit in the last place of hi.
struct Exact {
  double hi = 0;
  double lo = 0;
};

// The exact value of a step rounded to a 64-bit significand, to nearest even, when no point halfway
// between two 64-bit neighbours lies within step.bound of hi + lo: true, and *rounded holds it
// (the same hi, lo on the 64-bit grid; one Extended addition of the two gives the Extended).
// False when such a midpoint lies within reach (the caller then takes the careful way).
bool CertainlyRounded(const Step& step, Exact* rounded);

}  // namespace velmoras::power_fast
