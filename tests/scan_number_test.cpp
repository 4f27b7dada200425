// ScanNumber: typed lines and their outcome, the decimal conversion at its boundaries, the whole
// numbers and suffix rules, the power-of-ten table recomputed with MPFR, and a randomized check of
// the decimal conversion against an independent model (its own parser, MPFR arithmetic).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "console/powers_of_ten.h"
#include "console/scan_number.h"
#include "errors/run_time_error.h"
#include "numeric/settings.h"
#include "numeric_testing.h"

namespace velmoras {
namespace {

constexpr MessageId kConverts = 0;
constexpr MessageId kOverflow = NormalMessageId(errors::kOverflow);
constexpr MessageId kTypeMismatch = NormalMessageId(errors::kTypeMismatch);

constexpr std::uint32_t F(float f) { return std::bit_cast<std::uint32_t>(f); }

std::string Hex(std::uint32_t bits) { return testing::Hex32(bits); }
std::string Hex(long double x) { return testing::HexExtended(x); }

// The text with its blanks shown as '_' and other unusual codes escaped, for failure messages.
std::string Shown(std::string_view text) {
  std::string shown = "\"";
  for (char c : text) {
    if (c == ' ') {
      shown += '_';
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
      shown += code;
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

class ScanNumberTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetUpExtendedArithmetic()); }
};

// One typed line: either the Real read, where the number ends and whether the line input takes the
// entry (only blanks follow), or the error that the conversion raises.
struct Case {
  std::string_view text;
  MessageId error;         // kConverts, kOverflow or kTypeMismatch
  std::uint32_t bits = 0;  // the Real read, as a binary32 pattern
  std::size_t end = 0;     // position after the number
  bool accepted = false;   // nothing but blanks after end
};

void ExpectAll(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    ScannedNumber scanned;
    const std::optional<MessageId> failure = Intercept([&] { scanned = ScanNumber(c->text, 0); });
    const MessageId error = failure.value_or(kConverts);
    EXPECT_EQ(error, c->error) << Shown(c->text) << std::hex << ": error 0x" << error;
    if (error != kConverts || c->error != kConverts) continue;
    const bool accepted = c->text.find_first_not_of(' ', scanned.end) == std::string_view::npos;
    EXPECT_EQ(Hex(scanned.value.Bits()), Hex(c->bits)) << Shown(c->text);
    EXPECT_EQ(scanned.end, c->end) << Shown(c->text);
    EXPECT_EQ(accepted, c->accepted) << Shown(c->text);
  }
}

template <std::size_t N>
void ExpectAll(const Case (&cases)[N]) {
  ExpectAll(cases, cases + N);
}

// ---------------------------------------------------------------------------------------------
// Typed lines of the line input and what it makes of them.

TEST_F(ScanNumberTest, TypedLines) {
  const Case cases[] = {
      {"", kConverts, F(0.0f), 0, true},
      {"   ", kConverts, F(0.0f), 3, true},      // only blanks
      {"1 2 3", kConverts, F(123.0f), 5, true},  // blanks inside are ignored
      {"1 ", kConverts, F(1.0f), 1, true},       // a trailing blank is not part of it
      {"  42  ", kConverts, F(42.0f), 4, true},
      {"- 2 . 5 E 1", kConverts, F(-25.0f), 11, true},  // blanks between all its parts
      // Refused with "Redo from start": something other than blanks follows the number.
      {"12abc", kConverts, F(12.0f), 2, false},
      {"1,2", kConverts, F(1.0f), 1, false},
      {"1 ,", kConverts, F(1.0f), 1, false},
      {",", kConverts, F(0.0f), 0, false},   // cannot begin a number: left unread
      {"5-", kConverts, F(5.0f), 1, false},  // a sign after the digits is no exponent
      {"5 -", kConverts, F(5.0f), 1, false},
      {"abc", kConverts, F(0.0f), 0, false},
      {"  abc", kConverts, F(0.0f), 2, false},
      {"\"5\"", kConverts, F(0.0f), 0, false},
      {"1.2.3", kConverts, F(1.2f), 4, false},  // the second point ends the number
      {"1E5E5", kConverts, F(100000.0f), 3, false},
      {"1E+-5", kConverts, F(1.0f), 3, false},
      {"--5", kConverts, F(0.0f), 1, false},
      {"\t5", kConverts, F(0.0f), 0, false},  // a tab is no blank
      {"5\t", kConverts, F(5.0f), 1, false},
      // No digits at all: 0.
      {".", kConverts, F(0.0f), 1, true},
      {"-", kConverts, F(0.0f), 1, true},
      {"+", kConverts, F(0.0f), 1, true},
      {"E", kConverts, F(0.0f), 1, true},
      {"E5", kConverts, F(0.0f), 2, true},
      {"d-7", kConverts, F(0.0f), 3, true},
      {"..", kConverts, F(0.0f), 2, true},  // the second point is the number's last
      {"1..", kConverts, F(1.0f), 3, true},
      // Exponents.
      {"1e5", kConverts, F(100000.0f), 3, true},
      {"1D5", kConverts, F(100000.0f), 3, true},
      {"1E+05", kConverts, F(100000.0f), 5, true},
      {"100000!", kConverts, F(100000.0f), 7, true},
      {"1E", kConverts, F(1.0f), 2, true},  // no exponent digits: exponent 0
      {"1E-", kConverts, F(1.0f), 3, true},
      {"1d-2", kConverts, F(0.01f), 4, true},
      {"1E- 2", kConverts, F(0.01f), 5, true},
      {"1E1 0", kConverts, F(1e10f), 5, true},
      // Points and zeros.
      {"5.", kConverts, F(5.0f), 2, true},
      {".5", kConverts, F(0.5f), 2, true},
      {"000.00500", kConverts, F(0.005f), 9, true},
      {"0.1", kConverts, F(0.1f), 3, true},
      {"-0", kConverts, F(0.0f), 2, true},  // minus zero reads +0
      {"-0.000E7", kConverts, F(0.0f), 8, true},
      {"-1E-50", kConverts, 0x80000000, 6, true},  // non-zero digits keep their sign
      {"1E-50", kConverts, F(0.0f), 5, true},      // too small: 0 without a message
      {"1E39", kOverflow},
      {"-1E39", kOverflow},
      {"1E400", kOverflow},
  };
  ExpectAll(cases);
}

// The plain answers read without failure (ScanPlainAnswer, and ScanPlainLine on the bytes of a line
// with its carriage return) are those ScanNumber reads with only blanks after the number, with its
// value. A table of the shapes at the edge of the plain form, then random texts of its characters.
TEST_F(ScanNumberTest, PlainAnswersReadAsScanNumberReadsThem) {
  // Whether ScanPlainAnswer takes the text; ScanPlainLine takes those of them with no blank.
  const std::pair<std::string_view, bool> shapes[] = {
      {"100.000", true}, {"-0.019", true}, {"0", true}, {"-0", true}, {"5.", true}, {".5", true},
      {"-.125", true}, {"  12.5", true}, {"12.5   ", true}, {"   7   ", true},
      {"123456789012345", true}, {"000000000000001", true}, {"99999999999.999", true},
      {"1234567890123456", false}, {"1.2345", false}, {"0000000000000000", false},
      {"", false}, {"   ", false}, {".", false}, {"-", false}, {"-.", false}, {"1 2", false},
      {"1.2.3", false}, {"+1", false}, {"--1", false}, {"1-", false}, {"1e2", false},
      {"12%", false}, {"12!", false}, {"&H10", false}, {"1,5", false}, {"\t5", false}};
  auto check = [](std::string_view text) {
    const std::optional<Real> plain = ScanPlainAnswer(text);
    const std::string line = std::string(text) + "\r9\r";
    const std::optional<PlainLine> whole = ScanPlainLine(line);
    if (text.find(' ') != std::string_view::npos || !plain) {
      EXPECT_FALSE(whole) << Shown(text);
    } else {
      EXPECT_TRUE(whole) << Shown(text);
      if (whole) {
        EXPECT_EQ(Hex(whole->value.Bits()), Hex(plain->Bits())) << Shown(text);
        EXPECT_EQ(whole->length, text.size()) << Shown(text);
      }
    }
    EXPECT_FALSE(ScanPlainLine(text)) << Shown(text);  // no carriage return: not a line
    if (!plain) return false;
    ScannedNumber scanned;
    const std::optional<MessageId> failure = Intercept([&] { scanned = ScanNumber(text, 0); });
    EXPECT_FALSE(failure) << Shown(text);
    if (failure) return true;
    EXPECT_EQ(Hex(scanned.value.Bits()), Hex(plain->Bits())) << Shown(text);
    EXPECT_EQ(text.find_first_not_of(' ', scanned.end), std::string_view::npos) << Shown(text);
    return true;
  };
  for (const auto& [text, taken] : shapes) EXPECT_EQ(check(text), taken) << Shown(text);

  std::mt19937_64 rng(7);
  constexpr std::string_view kAlphabet = "0123456789012345678901234567890123456789.. -E&";
  int taken = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text(rng() % 19, ' ');
    for (char& c : text) c = kAlphabet[rng() % kAlphabet.size()];
    taken += check(text) ? 1 : 0;
  }
  EXPECT_GT(taken, 1000);  // the random texts reach the plain form often
}

// ---------------------------------------------------------------------------------------------
// The decimal conversion at its boundaries.

TEST_F(ScanNumberTest, SignificantDigits) {
  const Case cases[] = {
      // Only the first 18 significant digits count: taken as 1234567890123456780.
      {"1234567890123456789", kConverts, F(static_cast<float>(1234567890123456780.0)), 19, true},
      {"1234567890123456789000", kConverts, F(1.23456789012345678e21f), 22, true},
      // 16777217 + 2^-29 is the tie between the doubles 16777217 and 16777217 + 2^-28, and 16777217
      // is the tie between the Reals 16777216 and 16777218. 18 digits below the double tie give the
      // double 16777217 and so 16777216; digits past the 18th that lift the value over the tie are
      // not used (neither counted nor rounded), while an 18th digit that does is.
      {"16777217.0000000018", kConverts, 0x4B800000, 19, true},
      {"16777217.00000000186264515", kConverts, 0x4B800000, 26, true},
      {"16777217.0000000019", kConverts, 0x4B800001, 19, true},
      {"0016777217.0000000019", kConverts, 0x4B800001, 21, true},  // leading zeros are no digits
      {"16777217.000000001", kConverts, 0x4B800000, 18, true},     // within the double of the tie
      {"16777217.00000001", kConverts, 0x4B800001, 17, true},
      {"16777217", kConverts, 0x4B800000, 8, true},  // ties go to even
      {"16777219", kConverts, 0x4B800002, 8, true},
      {".000000000000000000000000000001E30", kConverts, F(1.0f), 34, true},
  };
  ExpectAll(cases);
}

TEST_F(ScanNumberTest, RangeEnds) {
  const Case cases[] = {
      {"3.4028235E38", kConverts, 0x7F7FFFFF, 12, true},  // the largest Real
      {"-3.40282356E38", kConverts, 0xFF7FFFFF, 14, true},
      {"3.40282356779733E38", kConverts, 0x7F7FFFFF, 19, true},
      // Below 2^128 - 2^103 but within half a double's last place of it: the double is the limit.
      {"3.4028235677973366E38", kOverflow},
      {"3.4028236E38", kOverflow},
      {"1.7976931348623157E308", kOverflow},  // the largest double
      {"1E99999999999999999999", kOverflow},  // the exponent stops at 32767
      {"1E-99999999999999999999", kConverts, F(0.0f), 23, true},
      {"1.1754944E-38", kConverts, 0x00800000, 13, true},  // the least normal Real
      {"1.1754942E-38", kConverts, 0x007FFFFF, 13, true},  // the largest subnormal
      {"1E-40", kConverts, F(1e-40f), 5, true},
      {"1.4E-45", kConverts, 0x00000001, 7, true},      // the least subnormal
      {"7.0065E-46", kConverts, 0x00000001, 10, true},  // above half of it: rounds up
      {"-7.0065E-46", kConverts, 0x80000001, 11, true},
      {"7.0064E-46", kConverts, F(0.0f), 10, true},                 // below half of it: zero
      {"2.1019476964872256E-45", kConverts, 0x00000002, 22, true},  // 1.5 * 2^-149: to even
      {"4.9E-324", kConverts, F(0.0f), 8, true},                    // a subnormal double
  };
  ExpectAll(cases);
}

TEST_F(ScanNumberTest, ExponentStopsGrowingAt32767) {
  // With 32800 zeros after the point, the exponent 40000 held at 32767 leaves 1E-34; taken whole it
  // would overflow.
  const std::string text = "0." + std::string(32800, '0') + "1E40000";
  ScannedNumber scanned;
  ASSERT_EQ(Intercept([&] { scanned = ScanNumber(text, 0); }), std::nullopt);
  EXPECT_EQ(Hex(scanned.value.Bits()), Hex(F(1e-34f)));
  EXPECT_EQ(scanned.end, text.size());
}

TEST_F(ScanNumberTest, StartsAtPosition) {
  const std::string_view text = "12  -3.5E1  x";
  const ScannedNumber scanned = ScanNumber(text, 2);
  EXPECT_EQ(Hex(scanned.value.Bits()), Hex(F(-35.0f)));
  EXPECT_EQ(scanned.end, 10u);
  EXPECT_EQ(ScanNumber(text, text.size()).end, text.size());
}

// ---------------------------------------------------------------------------------------------
// Hexadecimal and octal whole numbers.

TEST_F(ScanNumberTest, WholeNumbers) {
  const Case cases[] = {
      {"&H1F", kConverts, F(31.0f), 4, true},
      {"&h1f", kConverts, F(31.0f), 4, true},
      {"  &H1F  ", kConverts, F(31.0f), 6, true},
      {"&17", kConverts, F(15.0f), 3, true},
      {"&o17", kConverts, F(15.0f), 4, true},
      {"&O17", kConverts, F(15.0f), 4, true},
      // 0 to FFFF: 16-bit two's complement.
      {"&H7FFF", kConverts, F(32767.0f), 6, true},
      {"&H8000", kConverts, F(-32768.0f), 6, true},
      {"&HFFFF", kConverts, F(-1.0f), 6, true},
      // Any other pattern: 32-bit two's complement.
      {"&H10000", kConverts, F(65536.0f), 7, true},
      {"&H7FFFFFFF", kConverts, F(2147483648.0f), 10, true},  // 2^31 - 1 stored as a Real
      {"&H80000000", kConverts, F(-2147483648.0f), 10, true},
      {"&HFFFFFFFF", kConverts, F(-1.0f), 10, true},
      {"&O37777777777", kConverts, F(-1.0f), 13, true},
      // A sign right after the prefix negates the 32-bit pattern before it is read.
      {"&H-5", kConverts, F(-5.0f), 4, true},
      {"&H+5", kConverts, F(5.0f), 4, true},
      {"&-7", kConverts, F(-7.0f), 3, true},
      {"&H-FFFF", kConverts, F(-65535.0f), 7, true},
      {"&H-8000", kConverts, F(-32768.0f), 7, true},
      {"&H-FFFFFFFF", kConverts, F(1.0f), 11, true},
      {"&H-FFFF0001", kConverts, F(-1.0f), 11, true},  // pattern FFFF: 16-bit
      // No digits: 0; no blanks inside.
      {"&H", kConverts, F(0.0f), 2, true},
      {"&", kConverts, F(0.0f), 1, true},
      {"&H-", kConverts, F(0.0f), 3, true},
      {"&H 1F", kConverts, F(0.0f), 2, false},
      {"&O8", kConverts, F(0.0f), 2, false},
      {"&8", kConverts, F(0.0f), 1, false},
      {"&HG", kConverts, F(0.0f), 2, false},
      {"&H1F.5", kConverts, F(31.0f), 4, false},
      {"-&H1", kConverts, F(0.0f), 2, false},  // "-" with the & suffix, then "H1"
      // More than 32 bits: Overflow. Leading zeros are not counted.
      {"&H00000000001", kConverts, F(1.0f), 13, true},
      {"&H100000000", kOverflow},
      {"&H123456789", kOverflow},
      {"&HFFFFFFFF0", kOverflow},
      {"&H-100000000", kOverflow},
      {"&O40000000000", kOverflow},
  };
  ExpectAll(cases);
}

// ---------------------------------------------------------------------------------------------
// Type suffixes.

TEST_F(ScanNumberTest, Suffixes) {
  const Case cases[] = {
      {"5!", kConverts, F(5.0f), 2, true},
      {"5#", kConverts, F(5.0f), 2, true},
      {"5 #", kConverts, F(5.0f), 3, true},   // blanks before it: decimal form
      {"5!!", kConverts, F(5.0f), 2, false},  // one suffix only
      {"1E39!", kOverflow},
      {"!", kConverts, F(0.0f), 1, true},
      // %: a whole number -32768..32767, typed as digits alone.
      {"5%", kConverts, F(5.0f), 2, true},
      {"1 2 %", kConverts, F(12.0f), 5, true},
      {"32767%", kConverts, F(32767.0f), 6, true},
      {"-32768%", kConverts, F(-32768.0f), 7, true},
      {"00000000000000000000032767%", kConverts, F(32767.0f), 27, true},
      {"-0%", kConverts, F(0.0f), 3, true},
      {"%", kConverts, F(0.0f), 1, true},
      {"5%5", kConverts, F(5.0f), 2, false},
      {"32768%", kTypeMismatch},
      {"-32769%", kTypeMismatch},
      {"40000%", kTypeMismatch},
      {"99999999999999999999%", kTypeMismatch},
      {"5.5%", kTypeMismatch},
      {"5.%", kTypeMismatch},  // a point, though the value is whole
      {"1E2%", kTypeMismatch},
      {"1E%", kTypeMismatch},
      {"1E39%", kTypeMismatch},
      {"&HFFFF%", kConverts, F(-1.0f), 7, true},  // as read: -1
      {"&H8000%", kConverts, F(-32768.0f), 7, true},
      {"&HFFFFFFFF%", kConverts, F(-1.0f), 11, true},
      {"&H10000%", kTypeMismatch},
      // &: a whole number -2^31..2^31-1; after a whole number it replaces the 16/32-bit reading.
      {"5&", kConverts, F(5.0f), 2, true},
      {"5 &", kConverts, F(5.0f), 3, true},
      {"2147483647&", kConverts, F(2147483648.0f), 11, true},
      {"-2147483648&", kConverts, F(-2147483648.0f), 12, true},
      {"2147483648&", kTypeMismatch},
      {"-2147483649&", kTypeMismatch},
      {"5.5&", kTypeMismatch},
      {"&HFFFF&", kConverts, F(65535.0f), 7, true},
      {"&H7FFFFFFF&", kConverts, F(2147483648.0f), 11, true},
      {"&H-80000000&", kConverts, F(-2147483648.0f), 12, true},
      {"&H-5&", kConverts, F(-5.0f), 5, true},
      {"&H80000000&", kTypeMismatch},
      {"&HFFFFFFFF&", kTypeMismatch},
      {"&H1F &", kConverts, F(31.0f), 4, false},  // no blank inside the whole form
      // After a second point, which ends the digits, a suffix may still follow.
      {"1.5.!", kConverts, F(1.5f), 5, true},
      {"1.5.#", kConverts, F(1.5f), 5, true},
      {"1.5. !", kConverts, F(1.5f), 6, true},
      {"..!", kConverts, F(0.0f), 3, true},
      {"1.5.%", kTypeMismatch},
      {"1.5.&", kTypeMismatch},
      {"..%", kTypeMismatch},  // a point, though no digit
      {"1.5.E2", kConverts, F(1.5f), 4, false},  // but no exponent
      {"1.5.!!", kConverts, F(1.5f), 5, false},
  };
  ExpectAll(cases);
}

// ---------------------------------------------------------------------------------------------
// The power-of-ten table: every entry is 10^k rounded once to 64 bits, to nearest even.

TEST(PowersOfTen, EachIsTheNearestExtended) {
  mpfr_t exact, ten;
  mpfr_init2(exact, 64);
  mpfr_init2(ten, 64);
  mpfr_set_ui(ten, 10, MPFR_RNDN);
  for (int index = 0; index < kPowersOfTenCount; ++index) {
    const long power = (index % 7 + 1) * (1L << (3 * (index / 7)));  // digit * 8^place
    for (const long k : {power, -power}) {
      mpfr_pow_si(exact, ten, k, MPFR_RNDN);  // correctly rounded at the precision of exact
      const long double expected = mpfr_get_ld(exact, MPFR_RNDN);  // exact: 64 bits
      const PowerOfTen& factor = k > 0 ? kTenToThe[index] : kTenToTheMinus[index];
      const long double entry = std::ldexp(static_cast<long double>(factor.significand), factor.exponent);
      EXPECT_EQ(Hex(entry), Hex(expected)) << "10^" << k;
    }
  }
  mpfr_clears(exact, ten, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The independent model of the decimal conversion: a parser of its own (blanks removed first, then
// the grammar matched as a whole) and the arithmetic carried out with MPFR at the stated roundings.

// x rounded to nearest even with `precision` bits, or to a whole multiple of 2^leastExponent where
// that is coarser (the subnormal range). x keeps its precision of 64 bits.
void RoundModel(mpfr_t x, int precision, long leastExponent) {
  if (mpfr_zero_p(x)) return;
  const long lastPlace = std::max(static_cast<long>(mpfr_get_exp(x)) - precision, leastExponent);
  mpfr_mul_2si(x, x, -lastPlace, MPFR_RNDN);  // exact
  mpfr_rint(x, x, MPFR_RNDN);                 // to the nearest whole number, ties to even
  mpfr_mul_2si(x, x, lastPlace, MPFR_RNDN);   // exact
}

// A double, or the Overflow that stands in its place.
struct ModelDouble {
  MessageId error = kConverts;
  double value = 0;
};

// M * 10^n: each factor 10^(+-k) rounded to 64 bits, each product rounded to 64 bits, then the
// result rounded to 53 bits with subnormals; Overflow at the largest double or more.
ModelDouble ModelScale(std::uint64_t m, long n) {
  mpfr_t x, factor, ten;
  mpfr_inits2(64, x, factor, ten, nullptr);
  mpfr_set_ui(x, m, MPFR_RNDN);  // m < 2^64: exact
  mpfr_set_ui(ten, 10, MPFR_RNDN);
  const long magnitude = std::labs(n);
  for (const long weight : {1L, 8L, 64L}) {
    const long digit = magnitude / weight % 8;
    if (digit == 0) continue;
    mpfr_pow_si(factor, ten, n < 0 ? -digit * weight : digit * weight, MPFR_RNDN);
    mpfr_mul(x, x, factor, MPFR_RNDN);
  }
  ModelDouble result;
  if (mpfr_cmp_d(x, DBL_MAX) >= 0) {
    result.error = kOverflow;
  } else {
    RoundModel(x, 53, -1074);
    result.value = mpfr_get_d(x, MPFR_RNDN);  // exact
  }
  mpfr_clears(x, factor, ten, nullptr);
  return result;
}

// What the model reads from a decimal text.
struct ModelResult {
  bool zero = true;               // no significant digit: +0 without scaling
  std::uint64_t significand = 0;  // M, 18 digits
  long scale = 0;                 // n, held to -346..314
  MessageId error = kConverts;    // the Real read, or its Overflow
  std::uint32_t bits = 0;
};

// Returns false when text is not a decimal number of the grammar (a fault of the generator).
bool Model(std::string_view typed, ModelResult& result) {
  std::string s;
  for (char c : typed)
    if (c != ' ') s += c;
  if (!s.empty() && (s.back() == '!' || s.back() == '#')) s.pop_back();
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string digits;
  long point = -1;  // digits before the point
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digits += s[i];
    else if (s[i] == '.' && point < 0)
      point = static_cast<long>(digits.size());
    else
      break;
  }
  if (point < 0) point = static_cast<long>(digits.size());
  long exponent = 0;
  if (i < s.size() && std::strchr("EeDd", s[i]) != nullptr) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    std::string written;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      if (!written.empty() || s[i] != '0') written += s[i];
    exponent =
        written.size() > 5 ? 32767 : std::min(written.empty() ? 0 : std::stol(written), 32767L);
    if (negativeExponent) exponent = -exponent;
  }
  if (i != s.size()) return false;

  result = {};
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return true;  // +0
  std::string significand = digits.substr(first, 18);
  significand.resize(18, '0');
  result.zero = false;
  result.significand = std::stoull(significand);
  // point - first is the count of significant digits before the point, less the zeros between the
  // point and the first significant digit.
  result.scale = std::clamp(exponent + point - static_cast<long>(first) - 18, -346L, 314L);

  const ModelDouble scaled = ModelScale(result.significand, result.scale);
  const long double limit = std::ldexp(1.0L, 128) - std::ldexp(1.0L, 103);
  if (scaled.error != kConverts || std::fabs(static_cast<long double>(scaled.value)) >= limit) {
    result.error = kOverflow;
    return true;
  }
  mpfr_t x;
  mpfr_init2(x, 64);
  mpfr_set_d(x, scaled.value, MPFR_RNDN);  // exact
  RoundModel(x, 24, -149);
  const float value = mpfr_get_flt(x, MPFR_RNDN);  // exact
  mpfr_clear(x);
  result.bits = F(negative ? -value : value);
  return true;
}

// ---- Random decimal strings, heavy on the edges ----

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  std::string Next() {
    std::string digits;  // significant digits, the first non-zero
    long leading = 0;    // decimal exponent of the first digit
    const int shape = Below(100);
    if (shape < 30) {
      DigitsOfValue(Target(), digits, leading);
    } else if (shape < 55) {
      RandomDigits(digits);
      leading = EdgeExponent();
    } else if (shape < 65) {  // whole numbers about the 2^24 and 2^53 ties
      const int bits = Below(2) == 0 ? 24 : 53;
      const std::uint64_t whole = (std::uint64_t{1} << bits) + Below(1 << 20) * 2 + 1;
      digits = std::to_string(whole << Below(3));
      leading = static_cast<long>(digits.size()) - 1;
    } else if (shape < 70) {  // all zeros
      digits = std::string(1 + Below(20), '0');
      leading = Range(-20, 20);
    } else {
      DigitsOfValue(Target(), digits, leading);
      if (Below(2) == 0) Nudge(digits);
    }
    return Layout(digits, leading);
  }

 private:
  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  long Range(long low, long high) {
    return low + static_cast<long>(rng_() % static_cast<std::uint64_t>(high - low + 1));
  }

  // A positive value near one of the edges of the conversion, or an arbitrary float or double.
  long double Target() {
    // clang-format off
    constexpr long double kEdges[] = {
        0x1.fffffep+127L, 0x1.ffffffp+127L, 0x1p+128L,        // largest Real, store limit, 2^128
        0x1.fffffffffffffp+1023L, 0x1.fffffffffffff8p+1023L,  // largest double, half past
        0x1p-126L, 0x1.fffffcp-127L,                          // least normal, largest subnormal
        0x1p-149L, 0x1p-150L, 0x1.8p-149L,                    // least subnormal, half, 1.5 times
        0x1p-1022L, 0x1p-1074L, 0x1p-1075L, 0x1.8p-1074L,     // the same for doubles
        0x1p+24L, 0x1.000001p+24L, 0x1p+53L,                  // whole numbers stop being exact
    };
    // clang-format on
    switch (Below(8)) {
      case 0: {  // an edge, a few places of 64 bits away
        long double x = kEdges[Below(std::size(kEdges))];
        for (int steps = Below(4); steps > 0; --steps)
          x = std::nextafter(x, Below(2) == 0 ? 0.0L : HUGE_VALL);
        return x;
      }
      case 1:  // an arbitrary finite positive float
        return std::bit_cast<float>(static_cast<std::uint32_t>(rng_() % 0x7F800000u));
      case 2:  // the midpoint of two neighbouring floats: a tie of the last rounding
        return FloatMidpoint(static_cast<std::uint32_t>(rng_() % 0x7F7FFFFFu));
      case 3:
      case 4: {
        // Half a double's last place from a float midpoint, a few places of 64 bits away: where
        // the double rounding decides the Real, so that an error in any product shows.
        const long double tie = FloatMidpoint(static_cast<std::uint32_t>(rng_() % 0x7F7FFFFFu));
        int exponent = 0;
        std::frexp(tie, &exponent);
        long double x =
            tie + (Below(2) == 0 ? -1 : 1) * std::ldexp(1.0L, std::max(exponent - 54, -1075));
        for (int steps = Below(3); steps > 0; --steps)
          x = std::nextafter(x, Below(2) == 0 ? 0.0L : HUGE_VALL);
        return x;
      }
      case 5: {  // a double, or the midpoint of two neighbouring doubles
        const double d = std::bit_cast<double>(rng_() % 0x7FEFFFFFFFFFFFFFu);
        return Below(2) == 0 ? d : (static_cast<long double>(d) + std::nextafter(d, HUGE_VAL)) / 2;
      }
      default:  // a float midpoint in the subnormal range or near the top
        return FloatMidpoint(Below(2) == 0
                                 ? static_cast<std::uint32_t>(Below(0x800000))
                                 : 0x7F7FFFFEu - static_cast<std::uint32_t>(Below(1 << 16)));
    }
  }

  // Halfway between the positive float with these bits and the next one up.
  static long double FloatMidpoint(std::uint32_t bits) {
    const float f = std::bit_cast<float>(bits);
    return (static_cast<long double>(f) + std::nextafter(f, HUGE_VALF)) / 2;
  }

  // The decimal digits of x (exactly, or cut to fewer: 1 to 45 of them, often 17 to 20).
  void DigitsOfValue(long double x, std::string& digits, long& leading) {
    char text[128];
    std::snprintf(text, sizeof text, "%.60Le", x);  // d.ddd...e+XX, enough for most exactly
    const char* e = std::strchr(text, 'e');
    leading = std::strtol(e + 1, nullptr, 10);
    digits.assign(1, text[0]);
    digits.append(text + 2, static_cast<std::size_t>(e - (text + 2)));
    const int count = Below(3) == 0 ? 17 + Below(4) : 1 + Below(45);
    digits.resize(static_cast<std::size_t>(count));
  }

  void RandomDigits(std::string& digits) {
    const int count = Below(3) == 0 ? 17 + Below(4) : 1 + Below(30);
    digits.assign(1, static_cast<char>('1' + Below(9)));
    const int pattern = Below(4);  // random, or runs of 9, 0 or a 5 then zeros
    for (int i = 1; i < count; ++i) {
      char c = static_cast<char>('0' + Below(10));
      if (pattern == 1) c = '9';
      if (pattern == 2) c = '0';
      if (pattern == 3) c = i == 1 ? '5' : '0';
      digits += c;
    }
  }

  // Decimal exponents of the first digit near the ends of the Real and double ranges, and beyond.
  long EdgeExponent() {
    constexpr long kCentres[] = {0, 38, -38, -45, -46, 308, -308, -324, -330, 314, 330, -346, -364};
    return Below(5) == 0 ? Range(-400, 400) : kCentres[Below(std::size(kCentres))] + Range(-3, 3);
  }

  // Changes the last digit by one, up or down, with carries.
  void Nudge(std::string& digits) {
    const bool up = Below(2) == 0;
    for (std::size_t i = digits.size(); i-- > 0;) {
      if (up ? digits[i] != '9' : digits[i] != '0') {
        digits[i] = static_cast<char>(digits[i] + (up ? 1 : -1));
        break;
      }
      digits[i] = up ? '0' : '9';
    }
    if (digits[0] == '0') digits[0] = '1';
  }

  // Writes digits * 10^(leading - count + 1) in a random layout: point anywhere (leading zeros or
  // zeros after the digits as needed), exponent in any letter, case and sign or none, blanks
  // inside.
  std::string Layout(const std::string& digits, long leading) {
    std::string s;
    const int sign = Below(4);
    if (sign == 1) s += '+';
    if (sign >= 2) s += '-';
    long written = 0;  // the exponent written after the letter
    if (Below(8) == 0) {
      written = Below(2) == 0 ? Range(32760, 40000) : Range(-40000, -32760);  // beyond every range
    } else if (Below(3) != 0) {
      written = leading + Range(-30, 30);
    }
    const long before = leading - written + 1;  // digits before the point
    const long count = static_cast<long>(digits.size());
    for (int zeros = Below(4) == 0 ? Below(4) : 0; zeros > 0; --zeros) s += '0';
    if (written < -32760 || written > 32760) {
      // Whatever the point, the value is far out of range; put it anywhere among the digits.
      const long at = Range(0, count);
      s += digits.substr(0, static_cast<std::size_t>(at)) + "." +
           digits.substr(static_cast<std::size_t>(at));
    } else if (before <= 0) {
      s += Below(2) == 0 ? "0." : ".";
      s += std::string(static_cast<std::size_t>(-before), '0') + digits;
    } else if (before >= count) {
      s += digits + std::string(static_cast<std::size_t>(before - count), '0');
      if (Below(3) == 0) s += '.';
    } else {
      s += digits.substr(0, static_cast<std::size_t>(before)) + "." +
           digits.substr(static_cast<std::size_t>(before));
    }
    if (written != 0 || Below(4) == 0) {
      s += "EeDd"[Below(4)];
      if (written < 0)
        s += '-';
      else if (Below(3) == 0)
        s += '+';
      for (int zeros = Below(5) == 0 ? Below(3) : 0; zeros > 0; --zeros) s += '0';
      if (written != 0 || Below(2) == 0) s += std::to_string(std::labs(written));  // else no digits
    }
    if (Below(10) == 0) s += "!#"[Below(2)];
    if (Below(5) == 0) {  // blanks anywhere, the leading and trailing ends included
      for (int blanks = 1 + Below(3); blanks > 0; --blanks)
        s.insert(static_cast<std::size_t>(Below(static_cast<int>(s.size()) + 1)), 1, ' ');
    }
    return s;
  }

  std::mt19937_64 rng_;
};

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 0) : fallback;
}

std::string Outcome(MessageId error, std::uint32_t bits) {
  return error == kOverflow   ? std::string("Overflow")
         : error != kConverts ? "error " + std::to_string(error)
                              : Hex(bits);
}

// Random decimal strings: the program and the model agree bit for bit on the Real read, and the
// number is read to its last non-blank character. VELMORAS_SCAN_COUNT and VELMORAS_SCAN_SEED change
// the run.
TEST(ScanNumberModel, AgreesOnRandomDecimals) {
  ASSERT_TRUE(SetUpExtendedArithmetic());
  const std::uint64_t count = FromEnvironment("VELMORAS_SCAN_COUNT", testing::RandomCount(100000));
  const std::uint64_t seed = FromEnvironment("VELMORAS_SCAN_SEED", 1);
  Generator generator(seed);
  int failures = 0;
  ScannedNumber scanned;
  for (std::uint64_t i = 0; i < count && failures < 20; ++i) {
    const std::string text = generator.Next();
    ModelResult expected;
    ASSERT_TRUE(Model(text, expected)) << "the generator wrote " << Shown(text);
    const MessageId error = Intercept([&] { scanned = ScanNumber(text, 0); }).value_or(kConverts);
    const std::size_t last = text.find_last_not_of(' ');
    const std::size_t wantedEnd = last == std::string::npos ? text.size() : last + 1;
    if (error != expected.error || (error == kConverts && (scanned.value.Bits() != expected.bits ||
                                                           scanned.end != wantedEnd))) {
      ++failures;
      ADD_FAILURE() << Shown(text) << ": program " << Outcome(error, scanned.value.Bits())
                    << " end " << scanned.end << ", model "
                    << Outcome(expected.error, expected.bits) << " end " << wantedEnd << " (M "
                    << expected.significand << ", n " << expected.scale << "; string " << i
                    << " of seed " << seed << ")";
    }
  }
}

std::string Outcome(const ModelDouble& d) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llX",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(d.value)));
  return d.error == kOverflow ? std::string("Overflow") : text;
}

// The scaling step at double precision, where every factor of the table and the subnormal and
// overflow ends of the double range show (the Real hides most of them): random M over every n.
TEST(ScanNumberModel, ScalingAgreesAtDoublePrecision) {
  ASSERT_TRUE(SetUpExtendedArithmetic());
  const std::uint64_t count = FromEnvironment("VELMORAS_SCAN_COUNT", testing::RandomCount(100000));
  std::mt19937_64 rng(FromEnvironment("VELMORAS_SCAN_SEED", 1));
  int failures = 0;
  for (std::uint64_t i = 0; i < count && failures < 20; ++i) {
    const std::uint64_t m = 100000000000000000u + rng() % 900000000000000000u;
    const long n = -346 + static_cast<long>(rng() % 661);
    const ModelDouble expected = ModelScale(m, n);
    ModelDouble scaled;
    scaled.error = Intercept([&] {
                     scaled.value = ScaleToDouble(m, static_cast<int>(n));
                   }).value_or(kConverts);
    if (scaled.error != expected.error || std::bit_cast<std::uint64_t>(scaled.value) !=
                                              std::bit_cast<std::uint64_t>(expected.value)) {
      ++failures;
      ADD_FAILURE() << "M " << m << ", n " << n << ": program " << Outcome(scaled) << ", model "
                    << Outcome(expected);
    }
  }
}

// The scaling rounds its products at 64 bits itself: a floating-point unit set to a narrower
// precision gives the same doubles.
TEST(ScanNumberModel, ScalingIgnoresThePrecisionSetting) {
  ASSERT_TRUE(SetUpExtendedArithmetic());
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t m = 100000000000000000u + rng() % 900000000000000000u;
    const int n = -346 + static_cast<int>(rng() % 640);  // up to 293: the double range and more
    double program = 0;
    const auto programError = Intercept([&] { program = ScaleToDouble(m, n); });
    for (const std::uint16_t word :
         {std::uint16_t{0x007F}, std::uint16_t{0x027F}}) {  // 24, 53 bits
      double narrow = 0;
      std::optional<MessageId> narrowError;
      {
        ArithmeticSettingsGuard guard;
        WriteControlWord(word);
        narrowError = Intercept([&] { narrow = ScaleToDouble(m, n); });
      }
      EXPECT_EQ(narrowError, programError) << "M " << m << ", n " << n;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(narrow), std::bit_cast<std::uint64_t>(program))
          << std::hex << "M " << m << ", n " << n << ", control word 0x" << word;
    }
  }
}

// Whether the division of a short decimal gives the scaling's double for it.
[[gnu::noinline]] bool DividesAsTheScalingRounds(std::uint64_t digits, int places) {
  int length = 0;
  std::uint64_t padded = digits;
  for (std::uint64_t rest = digits; rest != 0; rest /= 10) ++length;
  for (int i = length; i < 18; ++i) padded *= 10;
  return std::bit_cast<std::uint64_t>(ScaleToDouble(padded, length - 18 - places)) ==
         std::bit_cast<std::uint64_t>(DivideShortDecimal(digits, places));
}

// The division of the short decimals gives the scaling's double: every digits below 10^5 with each
// number of places, then random digits of 6 to 15 significant digits (the count of strings); and
// typed lines with 15 and 16 digits, 3 and 4 places, plain or not, read as the scaling reads them.
TEST(ScanNumberModel, ShortDecimalsDivideAsTheScalingRounds) {
  ASSERT_TRUE(SetUpExtendedArithmetic());
  const std::uint64_t count = FromEnvironment("VELMORAS_SCAN_COUNT", testing::RandomCount(100000));
  std::mt19937_64 rng(FromEnvironment("VELMORAS_SCAN_SEED", 1));
  int failures = 0;
  auto check = [&](std::uint64_t digits, int places) {
    if (!DividesAsTheScalingRounds(digits, places) && ++failures <= 20)
      ADD_FAILURE() << digits << " / 10^" << places << ": the division differs from the scaling";
  };

  for (std::uint64_t digits = 1; digits < 100000; ++digits)
    for (int places = 0; places <= kShortPlaces; ++places) check(digits, places);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t limit = 100000;
    for (int more = static_cast<int>(rng() % (kShortDigits - 5)); more >= 0; --more) limit *= 10;
    check(limit / 10 + rng() % (limit - limit / 10), static_cast<int>(rng() % (kShortPlaces + 1)));
  }

  const std::pair<std::string_view, double> typed[] = {
      {"123456789012345", 123456789012345.0}, {"-999999999999.999", -999999999999.999},
      {"1234567890123456", 1234567890123456.0}, {"0.0001", 0.0001}, {"12.3456", 12.3456},
      {"5E-3", 0.005}, {"000.019", 0.019}, {".0190", 0.019}, {"-0.000", 0.0}, {"5.", 5.0},
      {"-.125", -0.125}, {"0012.340", 12.34}, {"1.5 ", 1.5}, {"+2.5", 2.5}};
  for (const auto& [text, value] : typed)
    EXPECT_EQ(Hex(ScanNumber(text, 0).value.Bits()), Hex(F(static_cast<float>(value))))
        << Shown(text);
}

}  // namespace

}  // namespace velmoras
