// The store's margin: whether every value within a distance of an Extended value stores to the same
// Real as it does, none of them faulting. What lets a statement evaluated another way, whose value is
// known only to within a bound, take its store from that value.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/real.h"

namespace velmoras {

// True when every value v with |v - value| <= radius (radius >= 0) stores to the same Real as value
// and no such v faults; false when that is not certain (a false answer says nothing).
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
inline bool StoresAlikeByFields(Extended value, double radius) {
  const ExtendedFields fields = FieldsOf(value);
  const int exponent = static_cast<int>(fields.biasedExponent) - kExtendedBias;  // |value| in [2^e, 2^(e+1))
  if (exponent < -125 || exponent > 126)
    return false;
  constexpr std::uint64_t kDropped = (std::uint64_t{1} << 40) - 1;  // the bits the store rounds away
  constexpr std::uint64_t kMidpoint = std::uint64_t{1} << 39;
  const std::uint64_t low = fields.significand & kDropped;
  std::uint64_t distance = low >= kMidpoint ? low - kMidpoint : kMidpoint - low;
  const std::uint64_t belowBinade = low + (std::uint64_t{1} << 38);
  if ((fields.significand >> 40) == (std::uint64_t{1} << 23) && belowBinade < distance)
    distance = belowBinade;
  const double unitsPerValue = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + 63 - exponent) << 52);
  return radius * unitsPerValue < static_cast<double>(distance);
}

// The same question answered by Extended operations rather than the fields (where reading an Extended's
// fields back is slow: the x87 unit's, just stored from a register). True only when StoresAlikeByFields
// is, and as often but for a store that is a power of two (the room below it is taken on both sides).
//
// Why it holds. Let f be value's store, for |value| from 2^-125 up to, not including, 2^127, with
// |f| in [2^e, 2^(e+1)): a normal Real (e from -125 to 127), its bits giving e. The midpoints next to
// f lie 2^(e-24) from it, but 2^(e-25) below it when |f| = 2^e; take room = 2^(e-24), or 2^(e-25) for
// such an f. rest = |value - f| is exact (a multiple of value's last place below 2^(e-24): at most 40
// bits). A value v' within radius of value lies within rest + radius of f, so when rest + radius <
// room it lies strictly between f's two midpoints and stores as f; the rounded sum is below room only
// when the exact sum is (rounding to nearest is monotone, and room is a binary64 value). f's
// neighbours are normal Reals, and |v'| < 2^127 + 2^103, below the store's limit. A radius that is
// not a number, or infinite, compares false.
inline bool StoresAlikeByOperations(Extended value, double radius) {
  const Extended magnitude = Abs(value);
  if (!(magnitude >= FromDouble(0x1p-125) && magnitude < FromDouble(0x1p127)))
    return false;
  const float nearest = StoreToBinary32(value);  // value's store, which cannot fault here
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(nearest);
  const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
  const int below = (bits & 0x7FFFFF) == 0 ? 25 : 24;  // a power of two: half as far below it
  const double room = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + exponent - below) << 52);
  const Extended rest = Abs(UncheckedSubtract(value, FromDouble(nearest)));
  return UncheckedAdd(rest, FromDouble(radius)) < FromDouble(room);
}

// True when every value within radius of value stores to the same Real as it does, none faulting:
// by the fields where reading them is free, else by the operations.
inline bool StoresAlike(Extended value, double radius) {
  if constexpr (kExtendedFieldsAreFree)
    return StoresAlikeByFields(value, radius);
  else
    return StoresAlikeByOperations(value, radius);
}

}  // namespace velmoras
