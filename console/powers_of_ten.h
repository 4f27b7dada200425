// The powers of ten that the number parser scales its significand by, each the exact power
// rounded once to the nearest Extended (ties to even). Written by
// tools/powers_of_ten_gen.cpp: regenerate rather than edit.
#pragma once

namespace velmoras {

// Entry 7 * place + digit - 1 is 10^(digit * 8^place) in kTenToThe and
// 10^-(digit * 8^place) in kTenToTheMinus: the powers 1 to 7, 8 to 56 in steps of 8,
// and 64 to 320 in steps of 64.
inline constexpr int kPowersOfTenCount = 19;

inline constexpr long double kTenToThe[kPowersOfTenCount] = {
    0x1.4000000000000000p+3L,     // 10^1
    0x1.9000000000000000p+6L,     // 10^2
    0x1.f400000000000000p+9L,     // 10^3
    0x1.3880000000000000p+13L,    // 10^4
    0x1.86a0000000000000p+16L,    // 10^5
    0x1.e848000000000000p+19L,    // 10^6
    0x1.312d000000000000p+23L,    // 10^7
    0x1.7d78400000000000p+26L,    // 10^8
    0x1.1c37937e08000000p+53L,    // 10^16
    0x1.a784379d99db4200p+79L,    // 10^24
    0x1.3b8b5b5056e16b3cp+106L,   // 10^32
    0x1.d6329f1c35ca4bfap+132L,   // 10^40
    0x1.5e531a0a1c872baep+159L,   // 10^48
    0x1.05031e2503da8940p+186L,   // 10^56
    0x1.84f03e93ff9f4daap+212L,   // 10^64
    0x1.27748f9301d319c0p+425L,   // 10^128
    0x1.c0e1ef1a724eaad6p+637L,   // 10^192
    0x1.54fdd7f73bf3bd1cp+850L,   // 10^256
    0x1.03085e53e599c6ecp+1063L,  // 10^320
};

inline constexpr long double kTenToTheMinus[kPowersOfTenCount] = {
    0x1.999999999999999ap-4L,     // 10^-1
    0x1.47ae147ae147ae14p-7L,     // 10^-2
    0x1.0624dd2f1a9fbe76p-10L,    // 10^-3
    0x1.a36e2eb1c432ca58p-14L,    // 10^-4
    0x1.4f8b588e368f0846p-17L,    // 10^-5
    0x1.0c6f7a0b5ed8d36cp-20L,    // 10^-6
    0x1.ad7f29abcaf48578p-24L,    // 10^-7
    0x1.5798ee2308c39dfap-27L,    // 10^-8
    0x1.cd2b297d889bc2b6p-54L,    // 10^-16
    0x1.357c299a88ea76a6p-80L,    // 10^-24
    0x1.9f623d5a8a732974p-107L,   // 10^-32
    0x1.16c262777579c58cp-133L,   // 10^-40
    0x1.7624f8a762fd82b2p-160L,   // 10^-48
    0x1.f62b0b257c0d1a5ep-187L,   // 10^-56
    0x1.50ffd44f4a73d34ap-213L,   // 10^-64
    0x1.bba08cf8c979c942p-426L,   // 10^-128
    0x1.23ff06eea847980cp-638L,   // 10^-192
    0x1.8062864ac6f43274p-851L,   // 10^-256
    0x1.fa01712e8f0471a2p-1064L,  // 10^-320
};

}  // namespace velmoras
