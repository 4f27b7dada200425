// The store's margin: whether every value within a distance of an Extended value stores to the same
// Real as it does, none of them faulting, and then that store. What lets a statement evaluated another
// way, whose value is known only to within a bound, take its store from that value.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "numeric/real.h"

namespace velmoras {

// value's store when every value v with |v - value| <= radius (radius >= 0) stores to the same Real
// as value and no such v faults; nothing when that is not certain (which says nothing more).
//
// Why it holds. The store rounds to nearest even, so values store alike on an interval exactly when no
// rounding boundary lies inside it: the boundaries are the midpoints between neighbouring Reals (a
// value there is a tie), and the range's end. Take |value| = m 2^(e-63), m the 64-bit significand
// with its integer bit (2^63 <= m < 2^64), and count distances in units of 2^(e-63). For e from -125
// to 126 the binade [2^e, 2^(e+1)) holds normal Reals only, 2^40 units apart: m's top 24 bits are the
// Real below value, and the midpoint above it lies at low 40 bits = 2^39. The other midpoints of the
// binade are at least 2^40 - |low - 2^39| >= 2^39 units away, no nearer. Above the binade the Reals
// are twice as far apart, and the first midpoint there lies 2^40 units beyond 2^(e+1), farther than
// the binade's own last midpoint, 2^39 units below 2^(e+1). Below the binade (still normal, since
// e >= -125) the Reals are half as far apart: the first midpoint lies 2^38 units below 2^e, which
// only m's lowest 24-bit prefix (m >> 40 = 2^23) can reach first, at low + 2^38 units. So the
// distance to the nearest midpoint is |low - 2^39|, or low + 2^38 when that is less and the prefix is
// the lowest; every value nearer than it stores as value does (the sign cannot change: the distance
// is at most 2^39 units, below |value|). No such value faults: |value| < 2^127, and 2^39 units more
// stay far below the store's limit, 2^128 - 2^103. Outside those binades (a zero, a value that stores
// as a subnormal or near one, one from 2^127 up, and no finite Extended at all) the answer is false.
// The radius is scaled to units by a product with a power of two, exact wherever the comparison can
// turn (near a whole number from 1 to 2^39, a normal binary64), so the comparison is exact; a radius
// that is not a number, or too large to scale, compares false.
inline std::optional<float> StoreIfAlikeByFields(Extended value, double radius) {
  const ExtendedFields fields = FieldsOf(value);
  const int exponent = static_cast<int>(fields.biasedExponent) - kExtendedBias;  // |value| in [2^e, 2^(e+1))
  if (exponent < -125 || exponent > 126)
    return std::nullopt;
  constexpr std::uint64_t kDropped = (std::uint64_t{1} << 40) - 1;  // the bits the store rounds away
  constexpr std::uint64_t kMidpoint = std::uint64_t{1} << 39;
  const std::uint64_t low = fields.significand & kDropped;
  std::uint64_t distance = low >= kMidpoint ? low - kMidpoint : kMidpoint - low;
  const std::uint64_t belowBinade = low + (std::uint64_t{1} << 38);
  if ((fields.significand >> 40) == (std::uint64_t{1} << 23) && belowBinade < distance)
    distance = belowBinade;
  const double unitsPerValue = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + 63 - exponent) << 52);
  if (!(radius * unitsPerValue < static_cast<double>(distance)))
    return std::nullopt;
  return StoreToBinary32(value);
}

// The same question answered from value's nearest binary64 rather than from value's fields (where
// reading an Extended's fields back is slow: the x87 unit's, just stored from a register). A store
// only where StoreIfAlikeByFields gives one, and as often but within some 2^12 of value's last places
// of a midpoint, and for a store that is a power of two (the room below it is taken on both sides).
//
// Why it holds. Let d be value rounded once to binary64: |value - d| <= 2^-53 |d|. For |d| from
// 2^-125 up to, not including, the store's limit 2^128 - 2^103 (a binary64 value), let f be d's
// binary32: a normal Real with |f| in [2^e, 2^(e+1)), e from -125 to 127. The midpoints next to f lie 2^(e-24)
// from it, but 2^(e-25) below it when |f| = 2^e (the largest Real's midpoint above is the limit
// itself); take room = 2^(e-24), or 2^(e-25) for such an f, from f's bits. d - f is exact (a multiple
// of d's last place below 2^(e-23)). A value v' within radius of value lies within reach = |d - f| +
// 2^-53 |d| + radius of f, so when reach < room it lies strictly between f's two midpoints: it stores
// as f (value too: f is value's store), and does not fault. The two binary64 additions that form
// reach lose less than a relative 2^-52 of it, so reach formed below room (1 - 2^-50), a binary64
// value, means reach itself below room. A radius that is not a number, or infinite, compares false.
inline std::optional<float> StoreIfAlikeByBinary64(Extended value, double radius) {
  const double nearest = NearestDouble(value);
  const double magnitude = std::fabs(nearest);
  if (!(magnitude >= 0x1p-125 && magnitude < 0x1.ffffffp127))  // 2^128 - 2^103
    return std::nullopt;
  const auto store = static_cast<float>(nearest);
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(store);
  const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
  const int below = (bits & 0x7FFFFF) == 0 ? 25 : 24;  // a power of two: half as far below it
  const double room = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + exponent - below) << 52);
  const double reach = (std::fabs(nearest - static_cast<double>(store)) + magnitude * 0x1p-53) + radius;
  if (!(reach < room * (1 - 0x1p-50)))
    return std::nullopt;
  return store;
}

// value's store when every value within radius of value stores to the same Real, none faulting: by
// the fields where reading them is free, else by the nearest binary64.
inline std::optional<float> StoreIfAlike(Extended value, double radius) {
  if constexpr (kExtendedFieldsAreFree)
    return StoreIfAlikeByFields(value, radius);
  else
    return StoreIfAlikeByBinary64(value, radius);
}

}  // namespace velmoras
