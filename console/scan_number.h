// The number syntax of typed answers: decimal numbers with optional exponent and blanks inside,
// &H / &O / & whole numbers, the ! # % & suffixes, and their conversion to a Real.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "numeric/real.h"

namespace velmoras {

struct ScannedNumber {
  Real value;           // always finite
  std::size_t end = 0;  // position right after the last character of the number (and its suffix)
};

// Reads one number from text starting at position (at most text.size()); the texts are 8-bit codes.
// A blank is the character 32 alone: a tab or any other code is an ordinary character, which ends
// the number or, in front of it, cannot begin one. Leading blanks are skipped. Two forms:
//
//   decimal  [+|-] digits with at most one point, then optionally E or D (either case), [+|-] and
//            digits (none means exponent 0). Blanks between any two of its characters are ignored.
//            A second point ends the digits: no exponent may follow it, only a suffix (so ".."
//            reads 0, "1.5.!" reads 1.5 and "1.5.%" is a type mismatch). A sign after the
//            digits is not an exponent and is left unread. The value is the first 18
//            significant digits scaled by the decimal exponent (see ScaleToDouble), then rounded
//            to a Real; minus zero, and a text with no digits at all, read +0 (a non-zero value
//            too small for a Real keeps its sign: -1E-50 reads -0).
//   whole    &H and hex digits, &O and octal digits, or & and octal digits, with an optional sign
//            right after the prefix and no blanks inside; no digits reads 0. The digits, with the
//            sign, give a 32-bit pattern: 0 to FFFF reads as a 16-bit two's-complement number,
//            any other pattern as a 32-bit one. Digits needing more than 32 bits (leading zeros
//            aside) are refused with "Overflow" rather than cut short.
//
// One suffix may follow: right after a whole number, or after blanks for a decimal one.
//   ! #   no effect
//   %     the number must be a whole number -32768..32767: decimal without point or exponent, or
//         whole as read above (&HFFFF% is -1)
//   &     the number must be a whole number -2^31..2^31-1: decimal without point or exponent, or
//         whole whose digits with their sign lie in that range; it replaces the 16/32-bit reading
//         (&HFFFF& is 65535, &HFFFFFFFF& breaks the rule)
//
// Result: the value and end, which lies after the last character read, so blanks after the number
// are left to the caller. When the first character after the leading blanks cannot begin a number
// (a letter other than E or D, a quote, a comma, ...), the value is 0 and end is at that character.
// Failure, through RunTimeError: "Overflow" (error 6) when a decimal value is at least the largest
// double or rounds past the largest Real, or when a whole number needs more than 32 bits; "Type
// mismatch" (error 13) when a number breaks its % or & rule, which is checked before any decimal
// conversion (1E39% is a type mismatch).
ScannedNumber ScanNumber(std::string_view text, std::size_t position);

// A whole answer in the plain decimal form, read without any failure: blanks, [-]digits with at most
// one point, at most 15 digits and 3 of them after the point, then blanks alone. Its value is the
// one ScanNumber gives for the text, which leaves nothing but blanks after the number. Nothing for
// every other text: ScanNumber and its rules decide those.
std::optional<Real> ScanPlainAnswer(std::string_view text);

// The commonest answer at the start of standard input's bytes: a text ScanPlainAnswer reads with no
// blank in it, then the carriage return. Its value and its length (the carriage return not counted);
// nothing when the input does not begin so.
struct PlainLine {
  Real value;
  std::size_t length = 0;
};
std::optional<PlainLine> ScanPlainLine(std::string_view input);

// The scaling step of the decimal conversion, on its own so that it can be checked at double
// precision. significand: non-zero (10^17 to 10^18 - 1 from the parser); scale: -346 to 314. With
// |scale| in octal d2 d1 d0, the significand is multiplied by 10^(d0), then 10^(8 d1), then
// 10^(64 d2) (10^-(d0) and so on for a negative scale; a zero digit is skipped), each factor the
// nearest Extended to the power and each product rounded once to a 64-bit significand, to nearest
// even, whatever precision the floating-point unit is set to. Result: that value rounded to the
// nearest double, subnormal or zero below the normal range. Fails with "Overflow" when the value
// is the largest double or more.
double ScaleToDouble(std::uint64_t significand, int scale);

// The short decimals: digits / 10^places for 1 <= digits < 10^15 and 0 <= places <= 3, by one
// division. It is the double that ScaleToDouble gives for digits padded to 18 digits and the
// matching scale (the proof is in scan_number.cpp); ScanNumber takes it for them.
inline constexpr int kShortDigits = 15;
inline constexpr int kShortPlaces = 3;
double DivideShortDecimal(std::uint64_t digits, int places);

}  // namespace velmoras
