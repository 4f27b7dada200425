// The whole-number shifts that every rounding of the numeric model is built from: a shift right
// rounded to nearest, ties to even, and a shift right that keeps a sticky bit for what it drops.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace velmoras {

// Whether kept, with rest below it, rounds up to nearest even: rest above half, or half and kept
// odd. The tests combined bit by bit, so that the compiler forms the answer without a branch (which
// way a rounding goes is as good as random).
template <typename Unsigned>
constexpr bool RoundsUp(Unsigned kept, Unsigned rest, Unsigned half) {
  return (rest > half) | ((rest == half) & ((kept & 1) != 0));
}

// m / 2^drop rounded to the nearest whole number, ties to even; drop from 1 to the width less one.
// (For the unsigned integer types and the 128-bit one alike.)
template <typename Unsigned>
constexpr Unsigned ShiftRoundedToEven(Unsigned m, int drop) {
  const Unsigned kept = m >> drop;
  const Unsigned rest = m - (kept << drop);
  const Unsigned half = Unsigned{1} << (drop - 1);
  return kept + (RoundsUp(kept, rest, half) ? 1 : 0);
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

// The place of m's highest set bit, m not zero (for the unsigned integer types and the 128-bit one).
template <typename Unsigned>
constexpr int HighestBitOf(Unsigned m) {
  constexpr int kWidth = std::numeric_limits<Unsigned>::digits;
  if constexpr (kWidth > 64) {
    const auto high = static_cast<std::uint64_t>(m >> 64);
    return high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(m));
  } else {
    return kWidth - 1 - std::countl_zero(m);
  }
}

// m 2^exponent (m not zero) rounded to nearest even at kPrecision significant bits, never finer than
// the quantum kLeastQuantum (the last place of a subnormal): kept 2^quantum, kept below
// 2^kPrecision; kept is 0 when the value rounds to zero. The one rounding of every format: the
// caller packs kept and quantum into its own layout (and tells an overflow by quantum).
template <typename Unsigned>
struct RoundedSignificand {
  Unsigned kept;
  int quantum;
};
template <int kPrecision, int kLeastQuantum, typename Unsigned>
constexpr RoundedSignificand<Unsigned> RoundSignificand(Unsigned m, int exponent) {
  constexpr int kWidth = std::numeric_limits<Unsigned>::digits;
  static_assert(kPrecision < kWidth);
  int quantum = exponent + HighestBitOf(m) - (kPrecision - 1);
  if (quantum < kLeastQuantum) quantum = kLeastQuantum;
  const int drop = quantum - exponent;
  Unsigned kept = 0;
  if (drop <= 0)
    kept = m << -drop;  // exact: at most kPrecision bits
  else if (drop < kWidth)
    kept = ShiftRoundedToEven(m, drop);
  else if (drop == kWidth)
    kept = m > (Unsigned{1} << (kWidth - 1)) ? 1 : 0;  // a tie rounds to the even 0
  if ((kept >> kPrecision) != 0) {  // rounded up to the next power of two
    kept >>= 1;
    ++quantum;
  }
  return {kept, quantum};
}

}  // namespace velmoras
