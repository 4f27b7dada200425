// The whole-number shifts that every rounding of the numeric model is built from: a shift right
// rounded to nearest, ties to even, and a shift right that keeps a sticky bit for what it drops.
#pragma once

#include <limits>

namespace velmoras {

// m / 2^drop rounded to the nearest whole number, ties to even; drop from 1 to the width less one.
// (For the unsigned integer types and the 128-bit one alike.)
template <typename Unsigned>
constexpr Unsigned ShiftRoundedToEven(Unsigned m, int drop) {
  const Unsigned kept = m >> drop;
  const Unsigned rest = m - (kept << drop);
  const Unsigned half = Unsigned{1} << (drop - 1);
  return kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
}

// m / 2^drop with its last bit set when anything non-zero was shifted out; any drop (none for 0 or
// less, only the sticky bit from the width up). A sticky bit at least two places below the last bit
// that a later rounding keeps decides its ties exactly as the whole value would.
template <typename Unsigned>
constexpr Unsigned ShiftSticky(Unsigned m, int drop) {
  constexpr int kWidth = std::numeric_limits<Unsigned>::digits;
  if (drop <= 0) return m;
  if (drop >= kWidth) return m != 0 ? 1 : 0;
  const Unsigned kept = m >> drop;
  return kept | ((kept << drop) != m ? 1 : 0);
}

}  // namespace velmoras
