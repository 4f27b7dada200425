// The program's number format: a sign position, at most 7 significant digits rounded half
// away from zero from the value's 16-digit expansion, fixed or scientific notation, no zero before
// the point.
#pragma once

#include <cstddef>
#include <string>

#include "numeric/real.h"

namespace velmoras {

// The text of a finite Real, without the blank that PrintReal adds: " 12.5", "-.5", " 1.234568E+07".
// At most 13 characters (9 in fixed notation); its first is "-" for a negative value and a blank
// otherwise (zeros too).
// Digits: the exact binary value is rounded to 16 significant digits, to nearest with ties to even,
// and that expansion to 7 digits by its 8th digit (5 or more raises the 7th, carrying). No binary32
// lies close enough to a 7-digit half for the first stage to change the result: the output equals
// the exact value rounded once, half away from zero (checked for every Real by format_exhaustive).
// Exact integer arithmetic only: no floating point, no locale, no heap beyond the returned string.
std::string FormatReal(Real value);

// The same text written into text, which has room for kLongestRealText characters (no
// terminating zero); returns its length. No heap at all.
inline constexpr std::size_t kLongestRealText = 13;
std::size_t FormatRealInto(Real value, char* text);

}  // namespace velmoras
