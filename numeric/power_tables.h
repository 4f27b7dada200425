// Power's constants: ln 2 and 1 / ln 2 as pairs of binary128 values, each pair the exact constant
// rounded to 113 bits and then its remainder rounded to 113 bits. Each binary128 value is written as
// the exact sum of two whole numbers scaled by powers of two (64 bits and the 49 below them), so the
// constants mean the same on every target whatever its long double.
#pragma once

#include <cstdint>

#include "numeric/quad.h"

namespace velmoras::power_tables {

// hi + lo with |lo| <= half a unit in the last place of hi; the constant is within 2^-226 of it.
struct QuadConstant {
  Quad hi;
  Quad lo;
};

// (-1)^negative * significand * 2^exponent.
struct Part {
  bool negative;
  std::uint64_t significand;
  int exponent;
};

constexpr Quad FromPart(Part p) {
  Quad scale = 1;
  for (int i = 0; i < (p.exponent < 0 ? -p.exponent : p.exponent); ++i) scale *= p.exponent < 0 ? 0.5 : 2;
  const Quad magnitude = static_cast<Quad>(p.significand) * scale;  // exact
  return p.negative ? -magnitude : magnitude;
}

// A binary128 value as the exact sum of its high 64 bits and the 49 below them.
constexpr Quad FromParts(Part high, Part low) { return FromPart(high) + FromPart(low); }

inline constexpr QuadConstant kLn2 = {
    FromParts({false, 0x2c5c85fdf473de6b, -62}, {true, 0x361c4c67fc0d, -112}),
    FromParts({true, 0x950bf0cbcd98d675, -180}, {false, 0xc5b141a2eb71, -229})};
inline constexpr QuadConstant kInverseLn2 = {
    FromParts({false, 0x2e2a8eca5705fc2f, -61}, {true, 0x4178012f96e3, -111}),
    FromParts({false, 0xfa23ad5deaa375a5, -177}, {false, 0xd2c45928b367, -226})};

}  // namespace velmoras::power_tables
