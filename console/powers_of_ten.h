// The powers of ten that the number parser scales its significand by, each the exact power
// rounded once to the nearest Extended (ties to even). Written by
// tools/powers_of_ten_gen.cpp: regenerate rather than edit.
#pragma once

#include <cstdint>

namespace velmoras {

// significand * 2^exponent, 2^63 <= significand < 2^64: whole numbers, so the table means
// the same on every target whatever its long double.
struct PowerOfTen {
  std::uint64_t significand;
  int exponent;
};

// Entry 7 * place + digit - 1 is 10^(digit * 8^place) in kTenToThe and
// 10^-(digit * 8^place) in kTenToTheMinus: the powers 1 to 7, 8 to 56 in steps of 8,
// and 64 to 320 in steps of 64.
inline constexpr int kPowersOfTenCount = 19;

inline constexpr PowerOfTen kTenToThe[kPowersOfTenCount] = {
    {0xa000000000000000u, -60},   // 10^1
    {0xc800000000000000u, -57},   // 10^2
    {0xfa00000000000000u, -54},   // 10^3
    {0x9c40000000000000u, -50},   // 10^4
    {0xc350000000000000u, -47},   // 10^5
    {0xf424000000000000u, -44},   // 10^6
    {0x9896800000000000u, -40},   // 10^7
    {0xbebc200000000000u, -37},   // 10^8
    {0x8e1bc9bf04000000u, -10},   // 10^16
    {0xd3c21bcecceda100u, 16},    // 10^24
    {0x9dc5ada82b70b59eu, 43},    // 10^32
    {0xeb194f8e1ae525fdu, 69},    // 10^40
    {0xaf298d050e4395d7u, 96},    // 10^48
    {0x82818f1281ed44a0u, 123},   // 10^56
    {0xc2781f49ffcfa6d5u, 149},   // 10^64
    {0x93ba47c980e98ce0u, 362},   // 10^128
    {0xe070f78d3927556bu, 574},   // 10^192
    {0xaa7eebfb9df9de8eu, 787},   // 10^256
    {0x81842f29f2cce376u, 1000},  // 10^320
};

inline constexpr PowerOfTen kTenToTheMinus[kPowersOfTenCount] = {
    {0xcccccccccccccccdu, -67},   // 10^-1
    {0xa3d70a3d70a3d70au, -70},   // 10^-2
    {0x83126e978d4fdf3bu, -73},   // 10^-3
    {0xd1b71758e219652cu, -77},   // 10^-4
    {0xa7c5ac471b478423u, -80},   // 10^-5
    {0x8637bd05af6c69b6u, -83},   // 10^-6
    {0xd6bf94d5e57a42bcu, -87},   // 10^-7
    {0xabcc77118461cefdu, -90},   // 10^-8
    {0xe69594bec44de15bu, -117},  // 10^-16
    {0x9abe14cd44753b53u, -143},  // 10^-24
    {0xcfb11ead453994bau, -170},  // 10^-32
    {0x8b61313bbabce2c6u, -196},  // 10^-40
    {0xbb127c53b17ec159u, -223},  // 10^-48
    {0xfb158592be068d2fu, -250},  // 10^-56
    {0xa87fea27a539e9a5u, -276},  // 10^-64
    {0xddd0467c64bce4a1u, -489},  // 10^-128
    {0x91ff83775423cc06u, -701},  // 10^-192
    {0xc0314325637a193au, -914},  // 10^-256
    {0xfd00b897478238d1u, -1127}, // 10^-320
};

}  // namespace velmoras
