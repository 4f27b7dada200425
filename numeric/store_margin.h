// The store's margin: whether every value within a distance of a binary64 value stores to the same
// Real as it does, none of them faulting, and then that store. What lets a statement evaluated another
// way, whose value is known only to within a bound, take its store from that value.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace velmoras {

// value's store (value rounded once to binary32, to nearest even) when every real number v with
// |v - value| <= radius (radius >= 0) stores to that same Real and no such v faults; nothing when
// that is not certain (which says nothing more).
//
// Why it holds. For |value| from 2^-125 up to, not including, the store's limit 2^128 - 2^103 (a
// binary64 value), let f be value's binary32: a normal Real with |f| in [2^e, 2^(e+1)), e from -125 to
// 127. The store rounds to nearest even, so the values that store as f are those strictly between
// f's two neighbouring midpoints (and, at a tie, f's own midpoint too, which is not needed here): they
// lie 2^(e-24) from f, but 2^(e-25) below it when |f| = 2^e (the largest Real's midpoint above it is
// the store's limit itself, 2^103 above it); take room = 2^(e-24), or 2^(e-25) for such an f, from
// f's bits, which is never more than the room on either side. value - f is exact (a multiple of
// value's last place below 2^(e-23): at most 30 bits). A v within radius of value lies within
// reach = |value - f| + radius of f, so when reach < room it lies strictly between f's two midpoints:
// it stores as f and does not fault (it stays below the limit). The binary64 addition that forms
// reach loses less than a relative 2^-53 of it, so reach formed below room (1 - 2^-51), a binary64
// value, means reach itself below room. The range test keeps every f normal with normal neighbours.
// A radius that is not a number, or infinite, compares false.
inline std::optional<float> StoreIfAlike(double value, double radius) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 0x1p-125 && magnitude < 0x1.ffffffp127))  // 2^128 - 2^103
    return std::nullopt;
  const auto store = static_cast<float>(value);
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(store);
  const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
  const int below = (bits & 0x7FFFFF) == 0 ? 25 : 24;  // a power of two: half as far below it
  const double room = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + exponent - below) << 52);
  const double reach = std::fabs(value - static_cast<double>(store)) + radius;
  if (!(reach < room * (1 - 0x1p-51)))
    return std::nullopt;
  return store;
}

}  // namespace velmoras
