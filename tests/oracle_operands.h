// The edge-heavy operand pairs of the arithmetic checks: Extended values (held exactly in long
// double on every target) next to ties, the ends of the range, subnormals and the store limit.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <utility>

#include "numeric/real.h"
#include "numeric_testing.h"

namespace velmoras::testing {

inline long double Make(bool negative, int exponent, std::uint64_t significand) {  // normal: top bit set
  return FromBits({negative, static_cast<std::uint16_t>(exponent + kExtendedBias), significand | (1ull << 63)});
}

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  // One operand of a kind picked at random.
  long double One() {
    const bool negative = random_() & 1;
    switch (random_() % 12) {
      case 0: {  // any binary32, subnormals included
        const std::uint32_t bits = static_cast<std::uint32_t>(random_()) & 0x7F7FFFFF;
        float f;
        std::memcpy(&f, &bits, 4);
        return negative ? -f : f;
      }
      case 1: {  // a binary32 subnormal
        const std::uint32_t bits = static_cast<std::uint32_t>(random_()) & 0x007FFFFF;
        float f;
        std::memcpy(&f, &bits, 4);
        return negative ? -f : f;
      }
      case 2: {  // next to the store limit 2^128 - 2^103, or to the largest Real
        const long double base = random_() & 1 ? 0x1p128L - 0x1p103L : 0x1p128L - 0x1p104L;
        const long double v = base + static_cast<long double>(static_cast<int>(random_() % 9) - 4) * 0x1p64L;
        return negative ? -v : v;
      }
      case 3: {  // a 24-bit tie, exact or one 64-bit unit off
        const std::uint64_t sig = (random_() | (1ull << 63)) & ~((1ull << 40) - 1);
        const std::uint64_t tail = (1ull << 39) + static_cast<std::uint64_t>(static_cast<int>(random_() % 3) - 1);
        return Make(negative, Exponent(-150, 130), sig | tail);
      }
      case 4:  // an Extended subnormal
        return FromBits({negative, 0, (random_() >> (random_() % 64)) & ~(1ull << 63)});
      case 5:  // anywhere in the Extended range
        return Make(negative, Exponent(-16382, 16383), random_());
      case 6:  // the two ends of the Extended range
        return Make(negative, random_() & 1 ? Exponent(16300, 16383) : Exponent(-16382, -16300), random_());
      case 7:  // a short significand: products of two are exact or fall on ties
        return Make(negative, Exponent(-70, 70), random_() << (31 + random_() % 10));
      case 8:  // small whole numbers, and zeros
        return negative ? -static_cast<long double>(random_() % 8) : static_cast<long double>(random_() % 8);
      default:  // an ordinary Extended
        return Make(negative, Exponent(-100, 100), random_());
    }
  }

  // A pair, sometimes built so that the exact sum or product lies on or next to a 64-bit tie.
  std::pair<long double, long double> Pair() {
    switch (random_() % 8) {
      case 0: {  // a + half a unit of a (+/- one unit further down)
        const long double a = One();
        const int biased = BitsOf(a).biasedExponent;
        if (biased < 100)
          return {a, One()};
        const int exponent = biased - kExtendedBias - 64;
        long double half = std::ldexp(1.0L, exponent);
        if (random_() % 3 == 0)
          half += std::ldexp(static_cast<long double>(static_cast<int>(random_() % 3) - 1), exponent - 60);
        return {a, random_() & 1 ? half : -half};
      }
      case 1: {  // two odd significands of 33 and 32 bits: a 64- or 65-bit product, a tie when 65
        const std::uint64_t x = (random_() >> 31) | 1 | (1ull << 32);
        const std::uint64_t y = (random_() >> 32) | 1 | (1ull << 31);
        return {std::ldexp(static_cast<long double>(x), Exponent(-8000, 8000)),
                std::ldexp(static_cast<long double>(y), Exponent(-8000, 8000))};
      }
      case 2:  // a quotient or product into the subnormal range
        return {Make(random_() & 1, Exponent(-16382, -16300), random_()),
                random_() & 1 ? std::ldexp(1.0L, Exponent(1, 120)) : Make(false, Exponent(-200, 200), random_())};
      case 3:  // results next to the top of the range
        return {Make(random_() & 1, Exponent(16000, 16383), random_()), Make(false, Exponent(-1, 383), random_())};
      default:
        return {One(), One()};
    }
  }

 private:
  int Exponent(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::mt19937_64 random_;
};

}  // namespace velmoras::testing
