// Power's ways of computing, inside numeric/ and its tests only: Power without its memo, each step
// formed the fast way (either product unit) or the careful way, and the fast way's fallback count.
#pragma once

#include <cstdint>

#include "numeric/real.h"

namespace velmoras {

enum class PowerWay {
  kFast,              // the fast way where it applies, with the processor's product unit when present
  kFastSoftwareFma,   // the same with std::fma from the library, whatever the processor has
  kBinary128First,    // the careful way for every input
  kAlwaysCareful,     // the careful way with its pairs of binary128 values for every step
};

// Power's contract (numeric/power.h) without the memo, the steps formed the given way.
Extended PowerBy(Extended base, Extended exponent, PowerWay way);

// Power's memo on a base it does not hold, its steps the given fast way (kFast or kFastSoftwareFma):
// the square and the cube of a non-zero binary32 base (bits: either sign) formed and kept, the one
// asked for returned. Power itself takes the processor's product unit.
Extended RememberBy(std::uint32_t bits, bool square, PowerWay way);

// How many times, on the calling thread since it started, a step of the fast way found the exact
// value possibly on the other side of a rounding boundary and Power redid it the careful way.
struct FastFallbacks {
  unsigned long long log2Times = 0;
  unsigned long long exp2Minus1 = 0;
};
FastFallbacks FastFallbackCount();

}  // namespace velmoras
