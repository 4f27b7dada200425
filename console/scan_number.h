// The number syntax of typed answers: decimal numbers with optional exponent and blanks inside,
// &H / &O / & whole numbers, the ! # % & suffixes, and their conversion to a Real.
#pragma once

#include <cstddef>
#include <string_view>

#include "numeric/real.h"

namespace velmoras {

struct ScannedNumber {
  Real value;            // always finite
  std::size_t end = 0;   // position right after the number (and its suffix)
};

// Reads one number from text starting at position (leading blanks skipped). A text with no digits is
// 0; a character that cannot begin a number is left unread (end stays before it). Fails through
// RunTimeError with "Overflow" (error 6) or "Type mismatch" (error 13).
ScannedNumber ScanNumber(std::string_view text, std::size_t position);

}  // namespace velmoras
