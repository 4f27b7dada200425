// Power's careful way, inside numeric/ only: its two transcendental steps rounded once to a 64-bit
// significand for any operands, binary128 first and pairs of binary128 values next to a midpoint.
// Extended operations under the program's settings (Power puts them in force).
#pragma once

#include "numeric/pairs.h"
#include "numeric/quad.h"
#include "numeric/real.h"

namespace velmoras::power_careful {

enum class Method {
  kBinary128First,  // binary128, and pairs of binary128 when the result lies next to a midpoint
  kAlwaysPairs,     // pairs of binary128 always (for tests: both must give the same bits)
};

// y = e * log2 magnitude rounded once; magnitude positive and normal, e finite and not zero.
Extended Log2Times(Extended magnitude, Extended exponent, Method method);
// 2^g - 1 rounded once, for g in [0, 1/2].
Extended Exp2Minus1(Extended g, Method method);

// The series that the two steps round, for the tests against MPFR: e * log2 magnitude (magnitude
// positive, normal and not a power of two) and 2^g - 1 (g in (0, 1/2]) in binary128, each within
// 2^-110 of the exact value relatively, and in pairs of binary128, within 2^-214
// (numeric/power_careful.cpp proves the bounds).
Quad Log2TimesQuick(Extended magnitude, Extended exponent);
Pair<Quad> Log2TimesPairs(Extended magnitude, Extended exponent);
Quad Exp2Minus1Quick(Extended g);
Pair<Quad> Exp2Minus1Pairs(Extended g);

}  // namespace velmoras::power_careful
