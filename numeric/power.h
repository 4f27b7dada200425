// Power: a base raised to an exponent, both Extended, through the binary logarithm and the power of
// two, each step correctly rounded to a 64-bit significand so every machine gives the same bits.
#pragma once

#include "numeric/real.h"

namespace velmoras {

// b^e. Zero table: b^0 = 1 (also 0^0), 0^e = +0 for e > 0, 0^e for e < 0 faults "Illegal function
// call" (error 5); a subnormal counts as zero. A negative base needs a whole e (|e| in [1, 2^64), no
// fraction bits), else error 5; an odd e negates the result. Otherwise y = e * log2|b| rounded once;
// |y| >= 32767.5 gives +0 for negative y and "Overflow" (error 6) for positive y; n = y rounded to
// nearest even, f = y - n; r = (2^|f| - 1) + 1, inverted for negative f, scaled by 2^n.
// y and 2^|f| - 1 are each the exact value rounded once to a 64-bit significand, to nearest even;
// the addition of 1, the reciprocal and the scaling are Extended operations. The steps run under the
// program's settings whatever the caller's; on return the caller's control word is back and no
// exception flag raised by them is left set (a result repeated from the memo of recent results
// runs no step: it leaves the flags as they were). A result beyond the Extended range (only for y from 16384 up, which this
// program never forms) faults "Overflow"; an infinite or NaN operand (never formed) faults too.
Extended Power(Extended base, Extended exponent);

namespace detail {
// Power with both transcendental steps always done the slow, careful way that Power keeps for
// values next to a rounding boundary. For tests: both ways must give the same bits.
Extended PowerAlwaysCareful(Extended base, Extended exponent);

// Power without its memo: the fast first attempt where it applies (a base that is exactly a binary32
// value, e = 2 or 3), the binary128 way for every other input and whenever the attempt falls back.
Extended PowerWithoutMemo(Extended base, Extended exponent);
// Power without its memo and without the fast first attempt: binary128 first, pairs of binary128
// near a rounding boundary. For tests: every way must give the same bits.
Extended PowerBinary128First(Extended base, Extended exponent);

// One step of the fast attempt as Power forms it: hi + lo, hi being hi + lo rounded to 64 bits, lies
// within bound of the exact value. Both need the program's settings in force.
struct FastStep {
  long double hi = 0;
  long double lo = 0;
  long double bound = 0;
};
// e * log2 b for b a positive binary32 value (normal or subnormal), e = 2 or 3.
FastStep FastLog2Times(float magnitude, int exponent);
// 2^g - 1 for g in (0, 1/2].
FastStep FastExp2Minus1(long double g);

// The exact value of a step rounded to 64 bits, when the step's bound makes that rounding certain:
// true and *rounded = step.hi; false when a midpoint lies within reach (Power then falls back).
bool CertainlyRounded(const FastStep& step, long double* rounded);

// How many times, on the calling thread since it started, a step of the fast attempt found the exact
// value possibly on the other side of a rounding boundary and Power redid it the binary128 way.
struct FastFallbacks {
  unsigned long long log2Times = 0;
  unsigned long long exp2Minus1 = 0;
};
FastFallbacks FastFallbackCount();
}  // namespace detail

}  // namespace velmoras
