// Writes console/powers_of_ten.h: the powers of ten that the number parser scales by, each rounded
// once from its exact value to the nearest Extended (64-bit significand, ties to even), in exact
// integer arithmetic. Run once and commit the output; the program never computes these itself.
//
// Usage: powers_of_ten_gen > console/powers_of_ten.h
#include <gmp.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace {

// A positive Extended: significand * 2^exponent, 2^63 <= significand < 2^64.
struct Rounded {
  std::uint64_t significand;
  long exponent;
};

static_assert(sizeof(unsigned long) == 8, "a 64-bit significand is read as one unsigned long");

// numerator / denominator rounded to nearest, ties to even, at 64 bits; both positive.
Rounded RoundQuotient(const mpz_t numerator, const mpz_t denominator) {
  mpz_t scaledNumerator, scaledDenominator, q, r;
  mpz_inits(scaledNumerator, scaledDenominator, q, r, nullptr);
  // Find the scale 2^scale that gives the whole quotient q exactly 64 bits: 2^63 <= q < 2^64.
  long scale = 64 - static_cast<long>(mpz_sizeinbase(numerator, 2)) +
               static_cast<long>(mpz_sizeinbase(denominator, 2));
  for (;;) {
    mpz_mul_2exp(scaledNumerator, numerator, static_cast<mp_bitcnt_t>(scale > 0 ? scale : 0));
    mpz_mul_2exp(scaledDenominator, denominator, static_cast<mp_bitcnt_t>(scale < 0 ? -scale : 0));
    mpz_fdiv_qr(q, r, scaledNumerator, scaledDenominator);
    const std::size_t bits = mpz_sizeinbase(q, 2);
    if (bits == 64) break;
    scale += bits < 64 ? 1 : -1;
  }
  mpz_mul_2exp(r, r, 1);  // twice the remainder against the divisor decides the rounding
  const int side = mpz_cmp(r, scaledDenominator);
  if (side > 0 || (side == 0 && mpz_odd_p(q))) mpz_add_ui(q, q, 1);
  if (mpz_sizeinbase(q, 2) > 64) {  // rounded up to 2^64: exact after halving
    mpz_fdiv_q_2exp(q, q, 1);
    --scale;
  }
  const Rounded result{mpz_get_ui(q), -scale};
  mpz_clears(scaledNumerator, scaledDenominator, q, r, nullptr);
  return result;
}

// 10^power rounded to the nearest Extended; power may be negative.
Rounded PowerOfTen(long power) {
  mpz_t ten, one;
  mpz_inits(ten, one, nullptr);
  mpz_ui_pow_ui(ten, 10, static_cast<unsigned long>(power < 0 ? -power : power));
  mpz_set_ui(one, 1);
  const Rounded result = power >= 0 ? RoundQuotient(ten, one) : RoundQuotient(one, ten);
  mpz_clears(ten, one, nullptr);
  return result;
}

// The exponents of the table, in the order the parser indexes it: digit * 8^place.
constexpr int kPlaces = 3;
constexpr int kDigits[kPlaces] = {7, 7, 5};  // 10^346 is the largest power the parser needs

void WriteTable(const char* name, int sign) {
  std::printf("inline constexpr PowerOfTen %s[kPowersOfTenCount] = {\n", name);
  for (int place = 0, weight = 1; place < kPlaces; ++place, weight *= 8) {
    for (int digit = 1; digit <= kDigits[place]; ++digit) {
      const long power = sign * digit * weight;
      const Rounded r = PowerOfTen(power);
      char entry[64];
      std::snprintf(entry, sizeof entry, "{0x%016" PRIx64 "u, %ld},", r.significand, r.exponent);
      std::printf("    %-30s// 10^%ld\n", entry, power);
    }
  }
  std::printf("};\n");
}

}  // namespace

int main() {
  std::printf(
      "// The powers of ten that the number parser scales its significand by, "
      "each the exact power\n"
      "// rounded once to the nearest Extended (ties to even). Written by\n"
      "// tools/powers_of_ten_gen.cpp: regenerate rather than edit.\n"
      "#pragma once\n"
      "\n"
      "#include <cstdint>\n"
      "\n"
      "namespace velmoras {\n"
      "\n"
      "// significand * 2^exponent, 2^63 <= significand < 2^64: whole numbers, so the table means\n"
      "// the same on every target whatever its long double.\n"
      "struct PowerOfTen {\n"
      "  std::uint64_t significand;\n"
      "  int exponent;\n"
      "};\n"
      "\n"
      "// Entry 7 * place + digit - 1 is 10^(digit * 8^place) in kTenToThe and\n"
      "// 10^-(digit * 8^place) in kTenToTheMinus: the powers 1 to 7, 8 to 56 in steps of 8,\n"
      "// and 64 to 320 in steps of 64.\n"
      "inline constexpr int kPowersOfTenCount = 19;\n"
      "\n");
  WriteTable("kTenToThe", 1);
  std::printf("\n");
  WriteTable("kTenToTheMinus", -1);
  std::printf("\n}  // namespace velmoras\n");
  return 0;
}
