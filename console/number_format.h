// The program's number format: a sign position, at most 7 significant digits rounded half away from
// zero from the value's 16-digit expansion, fixed or scientific notation, no zero before the point.
#pragma once

#include <string>

#include "numeric/real.h"

namespace velmoras {

// The text of a finite Real, without the blank that PrintReal adds: " 12.5", "-.5", " 1.234568E+07".
// At most 13 characters; its first is "-" for a negative value and a blank otherwise (zeros too).
std::string FormatReal(Real value);

}  // namespace velmoras
