// Writes numeric/power_fast_tables.h: the tables of Power's fast way, each entry the exact
// value (from MPFR at 256 bits) rounded to a pair of binary64 values, and checks the reduction they
// serve.
//
// Usage: power_tables_gen > numeric/power_fast_tables.h
// A pair (hi, lo): hi = the value rounded to 53 bits, lo = the rest rounded to 53 bits, to nearest
// even; so |value - hi - lo| <= 2^-107 |hi|. Both print as exact hexadecimal literals.
#include <mpfr.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr mpfr_prec_t kPrecision = 256;

// The reduction's layout, repeated in numeric/power_fast.cpp.
constexpr int kFirstLow = 192, kFirstHigh = 384;  // m * 256 rounded, m in [3/4, 3/2)
constexpr int kSecondReach = 192;                 // (m c1 - 1) * 2^16 rounded, within +-192

void PrintPair(mpfr_t exact) {
  mpfr_t hi, rest;
  mpfr_inits2(kPrecision, hi, rest, static_cast<mpfr_ptr>(nullptr));
  const double h = mpfr_get_d(exact, MPFR_RNDN);
  mpfr_set_d(hi, h, MPFR_RNDN);
  mpfr_sub(rest, exact, hi, MPFR_RNDN);  // exact at 256 bits
  const double l = mpfr_get_d(rest, MPFR_RNDN);
  std::printf("{%a, %a}", h, l);
  mpfr_clears(hi, rest, static_cast<mpfr_ptr>(nullptr));
}

// c1 = round(2^24 / i) / 2^16: 1/m for m near i/256, at most 17 significant bits, 1 for i = 256.
std::uint64_t FirstReciprocal(int i) { return ((std::uint64_t{1} << 25) / i + 1) >> 1; }
// c2 = round(2^38 / (2^16 + j)) / 2^22: 1/(1 + j/2^16), at most 23 significant bits, 1 for j = 0.
std::uint64_t SecondReciprocal(int j) {
  const std::uint64_t d = (std::uint64_t{1} << 16) + j;
  return ((std::uint64_t{1} << 39) / d + 1) >> 1;
}

// A constant as five binary64 parts, each the rest so far rounded to 53 bits: about 265 bits.
constexpr mpfr_prec_t kConstantPrecision = 400;
void PrintParts(mpfr_t exact) {
  mpfr_t rest;
  mpfr_init2(rest, kConstantPrecision);
  mpfr_set(rest, exact, MPFR_RNDN);
  std::printf("{");
  for (int part = 0; part < 5; ++part) {
    const double d = mpfr_get_d(rest, MPFR_RNDN);
    mpfr_sub_d(rest, rest, d, MPFR_RNDN);  // exact at 400 bits
    std::printf("%s%a", part == 0 ? "" : ", ", d);
  }
  std::printf("}");
  mpfr_clear(rest);
}

// -log2(numerator / 2^scale).
void PrintMinusLog2(std::uint64_t numerator, int scale) {
  mpfr_t v;
  mpfr_init2(v, kPrecision);
  mpfr_set_ui(v, numerator, MPFR_RNDN);
  mpfr_div_2ui(v, v, scale, MPFR_RNDN);
  mpfr_log2(v, v, MPFR_RNDN);
  mpfr_neg(v, v, MPFR_RNDN);
  PrintPair(v);
  mpfr_clear(v);
}

// Every significand a binary32 base can have, through the reduction exactly as Power does it: the
// second index stays within its table and |z| stays below 2^-16.9. Exits on a failure.
double LargestZ() {
  double largest = 0;
  for (std::uint64_t sig = std::uint64_t{1} << 23; sig < std::uint64_t{1} << 24; ++sig) {
    const std::uint64_t mi = sig >= 0xC00000 ? sig : 2 * sig;  // m = mi / 2^24
    const int i = static_cast<int>((mi + 0x8000) >> 16);
    const std::uint64_t p1 = mi * FirstReciprocal(i);  // m c1 = p1 / 2^40
    const std::int64_t j = (static_cast<std::int64_t>(p1 - (std::uint64_t{1} << 40)) + (1 << 23)) >> 24;
    if (i < kFirstLow || i > kFirstHigh || j < -kSecondReach || j > kSecondReach) {
      std::fprintf(stderr, "reduction out of its tables at significand %#" PRIx64 "\n", sig);
      std::exit(1);
    }
    const std::int64_t z = static_cast<std::int64_t>(p1 * SecondReciprocal(static_cast<int>(j)) -
                                                     (std::uint64_t{1} << 62));
    largest = std::fmax(largest, std::fabs(std::ldexp(static_cast<double>(z), -62)));
  }
  if (!(largest < std::exp2(-16.9))) {
    std::fprintf(stderr, "|z| reaches %a\n", largest);
    std::exit(1);
  }
  return largest;
}

}  // namespace

int main() {
  const double largestZ = LargestZ();
  std::printf(
      "// Power's fast way: tables of binary logarithms, and ln 2, as pairs of binary64 values. Written\n"
      "// by tools/power_tables_gen.cpp (MPFR, 256 bits); do not edit by hand.\n"
      "#pragma once\n\n#include <cstdint>\n\n#include \"numeric/pairs.h\"\n\n"
      "namespace velmoras::power_fast_tables {\n\n"
      "// hi + lo within 2^-107 |hi| of the value; |lo| <= half a unit in the last place of hi.\n"
      "using Pair = velmoras::Pair<double>;\n\n");
  mpfr_t c;
  mpfr_init2(c, kConstantPrecision);
  std::printf("// ln 2 and 1 / ln 2, the program's one source of them: five parts, each the rest rounded to 53\n"
              "// bits (within 2^-263 of the constant). The fast way takes the first two as its pair; the\n"
              "// careful way's binary128 pairs are formed from all five (numeric/power_tables.h).\n");
  std::printf("inline constexpr double kLn2Parts[5] = ");
  mpfr_const_log2(c, MPFR_RNDN);
  PrintParts(c);
  std::printf(";\ninline constexpr double kInverseLn2Parts[5] = ");
  mpfr_ui_div(c, 1, c, MPFR_RNDN);
  PrintParts(c);
  std::printf(";\ninline constexpr Pair kLn2 = {kLn2Parts[0], kLn2Parts[1]};\n"
              "inline constexpr Pair kInverseLn2 = {kInverseLn2Parts[0], kInverseLn2Parts[1]};\n\n");
  mpfr_clear(c);

  std::printf("// For i = %d..%d: c1 = round(2^24 / i) / 2^16, and -log2 c1.\n", kFirstLow, kFirstHigh);
  std::printf("inline constexpr int kFirstLow = %d;\n", kFirstLow);
  std::printf("inline constexpr std::uint32_t kFirstReciprocal[] = {");
  for (int i = kFirstLow; i <= kFirstHigh; ++i)
    std::printf("%s%" PRIu64 "u,", (i - kFirstLow) % 10 == 0 ? "\n    " : " ", FirstReciprocal(i));
  std::printf("\n};\ninline constexpr Pair kFirstMinusLog2[] = {\n");
  for (int i = kFirstLow; i <= kFirstHigh; ++i) {
    std::printf("    ");
    PrintMinusLog2(FirstReciprocal(i), 16);
    std::printf(",\n");
  }
  std::printf("};\n\n");

  std::printf("// For j = -%d..%d (at index j + %d): c2 = round(2^38 / (2^16 + j)) / 2^22, and -log2 c2.\n"
              "// Over every binary32 significand the reduction keeps |z| <= %a.\n",
              kSecondReach, kSecondReach, kSecondReach, largestZ);
  std::printf("inline constexpr int kSecondReach = %d;\n", kSecondReach);
  std::printf("inline constexpr std::uint32_t kSecondReciprocal[] = {");
  for (int j = -kSecondReach; j <= kSecondReach; ++j)
    std::printf("%s%" PRIu64 "u,", (j + kSecondReach) % 8 == 0 ? "\n    " : " ", SecondReciprocal(j));
  std::printf("\n};\ninline constexpr Pair kSecondMinusLog2[] = {\n");
  for (int j = -kSecondReach; j <= kSecondReach; ++j) {
    std::printf("    ");
    PrintMinusLog2(SecondReciprocal(j), 22);
    std::printf(",\n");
  }
  std::printf("};\n\n");

  std::printf("}  // namespace velmoras::power_fast_tables\n");
  mpfr_free_cache();
  return 0;
}
