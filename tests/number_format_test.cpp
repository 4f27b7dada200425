// FormatReal: everyday numbers and the notation each takes, the carries of the 7-digit rounding, the notation boundaries
// and the ends of the binary32 range, as tables of bit patterns.
// Every finite binary32 is checked against an independent model by tools/format_exhaustive.cpp.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/number_format.h"
#include "numeric_testing.h"

namespace velmoras {
namespace {

std::string Hex(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(bits));
  return text;
}

// An input by its bit pattern, the text FormatReal gives (without PrintReal's blank), and a note.
struct Case {
  std::uint32_t bits;
  const char* text;
  const char* note;
};

void ExpectAll(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c)
    EXPECT_EQ(FormatReal(Real::FromBits(c->bits)), c->text) << Hex(c->bits) << " (" << c->note << ")";
}

// ---------------------------------------------------------------------------------------------
// Everyday numbers: signs, zero, no zero before the point, seven digits, and where the fixed notation
// gives way to the scientific one. Each value stands for the Real nearest to it: the literal beside
// each pattern is that decimal, and the test checks that the compiler's nearest binary32 of it is the
// pattern.

struct Example {
  float literal;  // the example value as a float literal (nearest binary32)
  std::uint32_t bits;
  const char* text;
  const char* note;
};

constexpr Example kExamples[] = {
    {0.0f, 0x00000000, " 0", "0"},
    {-0.0f, 0x80000000, " 0", "negative zero takes the blank"},
    {1.0f, 0x3F800000, " 1", "1"},
    {-1.0f, 0xBF800000, "-1", "-1"},
    {12.5f, 0x41480000, " 12.5", "12.5"},
    {-12.5f, 0xC1480000, "-12.5", "-12.5"},
    {0.5f, 0x3F000000, " .5", "no zero before the point"},
    {-0.5f, 0xBF000000, "-.5", "-0.5"},
    {0.1f, 0x3DCCCCCD, " .1", "held as 0.100000001490116..."},
    {0.333333333f, 0x3EAAAAAB, " .3333333", "1/3"},
    {0.666666667f, 0x3F2AAAAB, " .6666667", "2/3"},
    {3.14159265f, 0x40490FDB, " 3.141593", "3.14159265"},
    {123.4567f, 0x42F6E9D5, " 123.4567", "123.4567"},
    {1000000.0f, 0x49742400, " 1000000", "1000000"},
    {1234567.0f, 0x4996B438, " 1234567", "1234567: E + n = 7, fixed"},
    {12345678.0f, 0x4B3C614E, " 1.234568E+07", "12345678: E + n = 8, scientific"},
    {10000000.0f, 0x4B189680, " 1E+07", "10000000"},
    {1048576.5f, 0x49800004, " 1048577", "held exactly; a half goes away from zero"},
    {-1048576.5f, 0xC9800004, "-1048577", "-1048576.5"},
    {0.001f, 0x3A83126F, " .001", "0.001"},
    {0.0000001f, 0x33D6BF95, " .0000001", "E = -7, fixed"},
    {0.00000015f, 0x34210FB0, " 1.5E-07", "E = -8, scientific"},
    {0.0123456f, 0x3C4A4533, " .0123456", "0.0123456: E = -7"},
    {0.01234567f, 0x3C4A457E, " 1.234567E-02", "0.01234567: E = -8"},
    {0.00012345f, 0x3901725B, " 1.2345E-04", "0.00012345"},
    {1E-10f, 0x2EDBE6FF, " 1E-10", "1E-10"},
    {1E+20f, 0x60AD78EC, " 1E+20", "1E+20"},
    {3.4028235E+38f, 0x7F7FFFFF, " 3.402823E+38", "the largest Real"},
};

TEST(FormatReal, EverydayNumbers) {
  for (const Example& e : kExamples) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(e.literal), e.bits) << e.note << ": table pattern is not the nearest binary32";
    EXPECT_EQ(FormatReal(Real::FromBits(e.bits)), e.text) << Hex(e.bits) << " (" << e.note << ")";
  }
}

// ---------------------------------------------------------------------------------------------
// Rounding to 7 digits and the carry.

constexpr Case kCarries[] = {
    // Long carries, and the values just short of one.
    {0x3C23D70A, " .01", "0.01 held as 0.00999999977648258...: the carry runs through all 7 digits"},
    {0x497423FF, " 999999.9", "999999.94 held as 999999.9375: 8th digit 3, no carry"},
    {0x42C7FFFF, " 99.99999", "99.99999 held as 99.99999237060546875"},
    // Halves and near-halves at the 8th digit.
    {0x4996B43C, " 1234568", "1234567.5 held exactly: 8th digit 5, up"},
    {0xC996B43C, "-1234568", "-1234567.5: away from zero"},
    {0x4996B43B, " 1234567", "1234567.375: 8th digit 3"},
    {0x3F7FFFFF, " .9999999", "1 - 2^-24 = .999999940395...: 8th digit 4, no carry"},
    // A carry out of the first digit gives the digit 1 with the exponent raised.
    {0x51BA43B7, " 1E+11", "99999997952: carry in scientific notation"},
    {0x02081CEA, " 1E-37", "9.99999991e-38"},
    {0x7E967699, " 1E+38", "1E+38 held as 9.99999968e+37"},
    {0xBC23D70A, "-.01", "the carry with the sign"},
};

TEST(FormatReal, RoundingAndCarry) { ExpectAll(std::begin(kCarries), std::end(kCarries)); }

// ---------------------------------------------------------------------------------------------
// The notation boundaries, E >= -7 and E + n <= 7.

constexpr Case kBoundaries[] = {
    // E + n = 7 against 8.
    {0x4B18967F, " 9999999", "9999999: E + n = 7"},
    {0x4B189680, " 1E+07", "9999999.5 is held as 10000000 (a tie, to even): E + n = 8, no carry"},
    {0x49742400, " 1000000", "999999.96875 is held as 1000000 (a tie, to even)"},
    {0x4996B438, " 1234567", "1234567"},
    {0x4AE99762, " 7654321", "7654321"},
    {0x4B7FFFFF, " 1.677722E+07", "2^24 - 1: 8 digits"},
    {0x4CBEBC1F, " 9.999999E+07", "99999992"},
    // E = -7 against -8.
    {0x3DFCD6DE, " .1234567", "0.1234567: E = -7, n = 7, the longest fixed fraction"},
    {0x3400D959, " 1.2E-07", "0.00000012: E = -8"},
    {0x33D6BF94, " 9.999999E-08", "just below 1E-7: E = -14"},
    {0x3A83126E, " 9.999999E-04", "just below 0.001: 7 digits would need 10 places after the point"},
    {0x3DCCCCCC, " 9.999999E-02", "just below 0.1"},
    {0x358637BD, " .000001", "9.99999997e-7: the carry turns scientific into fixed (E = -6)"},
    {0x322BCC77, " 1E-08", "1E-8 held as 9.99999994e-9: the carry gives E = -8, scientific"},
    {0x3089705F, " 1E-09", "9.99999972e-10"},
    {0x358637BC, " 9.999999E-07", "0.0000009999999"},
};

TEST(FormatReal, NotationBoundaries) { ExpectAll(std::begin(kBoundaries), std::end(kBoundaries)); }

// ---------------------------------------------------------------------------------------------
// The ends of the range: zeros, subnormals, the largest Real.

constexpr Case kRange[] = {
    {0x00000000, " 0", "+0"},
    {0x80000000, " 0", "-0 takes the blank"},
    {0x00000001, " 1.401298E-45", "the smallest subnormal, 2^-149"},
    {0x80000001, "-1.401298E-45", "its negative"},
    {0x00000002, " 2.802597E-45", "2^-148"},
    {0x00000007, " 9.809089E-45", "7 * 2^-149"},
    {0x00000800, " 2.869859E-42", "2^-138"},
    {0x007FFFFF, " 1.175494E-38", "the largest subnormal"},
    {0x00800000, " 1.175494E-38", "the smallest normal, 2^-126"},
    {0x7F000000, " 1.701412E+38", "2^127"},
    {0x7F7FFFFF, " 3.402823E+38", "the largest Real, (2 - 2^-23) * 2^127"},
    {0xFF7FFFFF, "-3.402823E+38", "its negative: the longest text, 13 characters"},
};

TEST(FormatReal, RangeEnds) { ExpectAll(std::begin(kRange), std::end(kRange)); }

// ---------------------------------------------------------------------------------------------
// Layout of fixed notation: whole numbers with zeros, points inside and before the digits.

constexpr Case kLayout[] = {
    {0x42C80000, " 100", "E > 0: zeros after the digits, no point"},
    {0x3E000000, " .125", "E + n = 0: no zero before the point"},
    {0x3A83126F, " .001", "E + n < 0: zeros after the point"},
    {0x461C3FFF, " 9999.999", "9999.999"},
    {0xC4FA0000, "-2000", "-2000"},
    {0x3FC00000, " 1.5", "1.5"},
    {0xBF900000, "-1.125", "-1.125"},
};

TEST(FormatReal, FixedLayout) { ExpectAll(std::begin(kLayout), std::end(kLayout)); }

// Every whole number of up to 7 digits, either sign, is its sign position and its decimal digits
// (under emulation, those from 100000 on in a stride prime to 10); the next Reals are no longer
// written as whole numbers.
TEST(FormatReal, EveryWholeNumberOfUpToSevenDigits) {
  const std::uint64_t shrink = 10'000'000 / testing::RandomCount(10'000'000);
  const std::uint32_t stride = shrink <= 1 ? 1 : static_cast<std::uint32_t>(10 * shrink + 1);
  int failures = 0;
  char text[kLongestRealText];
  char expected[16];
  for (std::uint32_t whole = 1; whole < 10'000'000 && failures < 10;
       whole += whole < 100'000 ? 1 : stride) {
    for (const bool negative : {false, true}) {
      const float value = negative ? -static_cast<float>(whole) : static_cast<float>(whole);
      const std::size_t length = FormatRealInto(Real::FromFloat(value), text);
      const int size = std::snprintf(expected, sizeof expected, "%c%u", negative ? '-' : ' ', whole);
      if (std::string_view(text, length) != std::string_view(expected, static_cast<std::size_t>(size)))
        ADD_FAILURE() << whole << (negative ? " negative" : "") << ": " << std::string(text, length)
                      << ", not " << expected << " (" << ++failures << ")";
    }
  }
  EXPECT_EQ(FormatReal(Real::FromFloat(10'000'000.0f)), " 1E+07");
  EXPECT_EQ(FormatReal(Real::FromFloat(-10'000'001.0f)), "-1E+07");
}

}  // namespace
}  // namespace velmoras
