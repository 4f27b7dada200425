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
}  // namespace detail

}  // namespace velmoras
