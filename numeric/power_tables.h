// Power's constants as exact literals: ln 2 and 1 / ln 2 as pairs of binary128 values, each pair the
// exact constant rounded to 113 bits and then its remainder rounded to 113 bits.
#pragma once

namespace velmoras::power_tables {

using Quad = __float128;

// hi + lo with |lo| <= half a unit in the last place of hi; the constant is within 2^-226 of it.
struct QuadConstant {
  Quad hi;
  Quad lo;
};

// A binary128 literal written as the exact sum of two Extended literals (the Q suffix is not
// standard C++): 64 bits and the 49 below them.
constexpr Quad FromParts(long double high, long double low) {
  return static_cast<Quad>(high) + static_cast<Quad>(low);
}

inline constexpr QuadConstant kLn2 = {FromParts(0xb.17217f7d1cf79acp-4L, -0xd.871319ff034p-70L),
                                      FromParts(-0x9.50bf0cbcd98d675p-120L, 0xc.5b141a2eb71p-185L)};
inline constexpr QuadConstant kInverseLn2 = {FromParts(0xb.8aa3b295c17f0bcp-3L, -0x8.2f0025f2dc6p-68L),
                                             FromParts(0xf.a23ad5deaa375a5p-117L, 0xd.2c45928b367p-182L)};

}  // namespace velmoras::power_tables
