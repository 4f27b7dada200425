// Reading a typed number: the syntax of both forms, the decimal conversion through tabled powers of
// ten with its fixed roundings (64-bit products, then double, then Real), and the suffix rules.
#include "console/scan_number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>

#include "console/powers_of_ten.h"
#include "errors/messages.h"
#include "errors/run_time_error.h"
#include "numeric/soft_extended.h"  // SoftWide

namespace velmoras {
namespace {

constexpr char kBlank = ' ';
constexpr int kSignificantDigits = 18;      // digits of the significand M; later ones are not used
constexpr int kExponentCeiling = 32767;     // the typed exponent's magnitude stops growing here
constexpr std::int64_t kLeastScale = -346;  // the decimal exponent n is held in this range, which
constexpr std::int64_t kGreatestScale = 314;  // already reaches past both ends of the double range

using Wide = SoftWide;

// 10^(18 - i): what a significand of i digits is multiplied by to have 18.
constexpr auto kPadding = [] {
  std::array<std::uint64_t, kSignificantDigits> table{};
  for (int i = 0; i < kSignificantDigits; ++i) {
    std::uint64_t p = 1;
    for (int k = i; k < kSignificantDigits; ++k) p *= 10;
    table[static_cast<std::size_t>(i)] = p;
  }
  return table;
}();

// The character at pos, or 0 past the end (0 is no character of the syntax either).
char At(std::string_view text, std::size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == kBlank) ++pos;
  return pos;
}

// The value of c as a digit of base 8 or 16, or -1 when it is none.
int DigitValue(char c, int base) {
  int value = -1;
  if (IsDecimalDigit(c))
    value = c - '0';
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  return value < base ? value : -1;
}

enum class Suffix { kNone, kSingle, kDouble, kInteger, kLong };  // none, !, #, %, &

Suffix SuffixOf(char c) {
  switch (c) {
    case '!': return Suffix::kSingle;
    case '#': return Suffix::kDouble;
    case '%': return Suffix::kInteger;
    case '&': return Suffix::kLong;
    default: return Suffix::kNone;
  }
}

[[noreturn]] void TypeMismatch() { RunTimeError(errors::kTypeMismatch); }

// A whole number that met its suffix rule, stored by the store rule (exact below 2^24).
Real StoreWhole(std::int64_t whole) { return Real(Extended{static_cast<int>(whole)}); }

// ---- The decimal form ----

// What a decimal number's text says, before any conversion.
struct DecimalText {
  bool negative = false;         // a leading minus
  std::uint64_t leading = 0;     // the first 18 significant digits as a whole number (not padded)
  std::int64_t significant = 0;  // significant digits typed, those after the 18th included
  std::int64_t wholeDigits = 0;  // significant digits before the point
  std::int64_t pointZeros = 0;   // zeros between the point and the first significant digit, when
                                 // no significant digit stands before the point
  bool point = false;            // a decimal point was typed
  bool exponentLetter = false;   // E or D was typed
  int exponent = 0;              // the typed exponent, its magnitude held at 32767
  Suffix suffix = Suffix::kNone;
  std::size_t end = 0;  // position after the last character that belongs to the number
};

// Reads the decimal form from pos (no blank there). Blanks are looked past but belong to the number
// only when more of it follows them, so end never lies after a trailing blank.
DecimalText ReadDecimal(std::string_view text, std::size_t pos) {
  DecimalText d;
  d.end = pos;
  std::size_t at = pos;  // position of c, the next non-blank character
  auto next = [&] {
    at = SkipBlanks(text, d.end);
    return At(text, at);
  };
  auto take = [&] { d.end = at + 1; };

  char c = next();
  if (IsSign(c)) {
    d.negative = c == '-';
    take();
    c = next();
  }
  bool secondPoint = false;  // a second point ended the digits: no exponent follows, a suffix may
  for (; !secondPoint; c = next()) {
    if (IsDecimalDigit(c)) {
      // The digits that follow with no blank between are read here at once, as next() would
      // find them one by one.
      std::size_t i = at;
      do {
        const char digit = text[i];
        if (digit != '0' || d.significant > 0) {
          if (d.significant < kSignificantDigits)
            d.leading = d.leading * 10 + static_cast<unsigned>(digit - '0');
          ++d.significant;
          if (!d.point) ++d.wholeDigits;
        } else if (d.point) {
          ++d.pointZeros;
        }
      } while (++i < text.size() && IsDecimalDigit(text[i]));
      d.end = i;
    } else if (c == '.') {
      take();
      secondPoint = d.point;
      d.point = true;
    } else {
      break;
    }
  }
  if (!secondPoint && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
    d.exponentLetter = true;
    take();
    c = next();
    bool negativeExponent = false;
    if (IsSign(c)) {
      negativeExponent = c == '-';
      take();
      c = next();
    }
    int magnitude = 0;
    for (; IsDecimalDigit(c); c = next()) {
      magnitude = std::min(magnitude * 10 + (c - '0'), kExponentCeiling);
      take();
    }
    d.exponent = negativeExponent ? -magnitude : magnitude;
  }
  d.suffix = SuffixOf(c);
  if (d.suffix != Suffix::kNone) take();
  return d;
}

// A non-zero Extended as the conversion holds it: significand * 2^exponent, top bit of the
// significand set. Every value the conversion forms lies well inside the normal Extended range.
// The products are rounded here, in whole-number arithmetic, rather than by the floating-point
// unit, so that they are rounded at 64 bits whatever precision the unit is set to.
struct Unpacked {
  std::uint64_t significand;
  int exponent;
};

// m / 2^drop rounded to the nearest whole number, ties to even, for drop from 1 to 64: what
// SoftShiftRounded gives, in 64-bit arithmetic.
std::uint64_t ShiftRounded(std::uint64_t m, int drop) {
  if (drop == 64)  // nothing is kept: 1 when m is more than half of 2^64
    return m > (std::uint64_t{1} << 63) ? 1 : 0;
  const std::uint64_t kept = m >> drop;
  const std::uint64_t rest = m & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  return kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
}

// a * b rounded once to a 64-bit significand, to nearest even.
Unpacked Multiply(Unpacked a, Unpacked b) {
  const Wide product = Wide{a.significand} * b.significand;  // 2^126 <= product < 2^128
  const auto high = static_cast<std::uint64_t>(product >> 64);
  const auto low = static_cast<std::uint64_t>(product);
  // The product without its last 64 or 63 bits, and the bits dropped, in their halves.
  const bool top = (high >> 63) != 0;
  std::uint64_t kept = top ? high : (high << 1) | (low >> 63);
  const std::uint64_t rest = top ? low : low & ~(std::uint64_t{1} << 63);
  const std::uint64_t half = std::uint64_t{1} << (top ? 63 : 62);
  int exponent = a.exponent + b.exponent + (top ? 64 : 63);
  if (rest > half || (rest == half && (kept & 1) != 0)) {
    if (++kept == 0) {  // rounded up to 2^64
      kept = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {kept, exponent};
}

// x rounded to the nearest double, to a subnormal or zero below the normal range. Fails with
// "Overflow" when x is the largest double or more, before any rounding.
double RoundToDouble(Unpacked x) {
  // The largest double, (2^53 - 1) * 2^971, is (2^64 - 2^11) * 2^960 in this form.
  if (x.exponent > 960 || (x.exponent == 960 && x.significand >= ~std::uint64_t{0} - 2047))
    RunTimeError(errors::kOverflow);
  constexpr int kLeastDoubleExponent = -1074;  // the last place of a subnormal double
  const int drop = std::max(64 - 53, kLeastDoubleExponent - x.exponent);
  if (drop > 64) return 0.0;                          // below half the smallest subnormal
  const std::uint64_t kept = ShiftRounded(x.significand, drop);  // at most 2^53: exact as a double
  const int scale = x.exponent + drop;  // at most 971
  if (scale < -1022)  // the power of two itself is subnormal
    return std::ldexp(static_cast<double>(kept), scale);
  // A normal power of two and a product that is a double (the overflow test above keeps it below
  // 2^1024): the multiplication is exact, as the scaling is.
  const double power = std::bit_cast<double>(static_cast<std::uint64_t>(scale + 1023) << 52);
  return static_cast<double>(kept) * power;
}

// The short decimals typed most (at most 15 significant digits, at most 3 of them after the point:
// "-99.9877" is not one, "0.019", "100.000" and "32766" are) come straight from one division
// (DivideShortDecimal), which gives the same double as the scaling. The proof, for v = D / 10^k
// with 1 <= D < 10^15 and 0 <= k <= 3, so v < 2^50:
//  - The scaling multiplies the exact M by at most two tabled factors (|n| = 18 - s + k <= 21 has
//    two octal digits), each within a relative 2^-64 of its power of ten, and rounds each product
//    to 64 bits, again within 2^-64. Its 64-bit result y is v (1 + a)(1 + b)(1 + c)(1 + d) with
//    |a|, |b|, |c|, |d| <= 2^-64, so |y - v| <= 4.01 * 2^-64 v < 2^-61.9 v.
//  - Let 2^(e-1) <= v < 2^e (e <= 50). A midpoint between two doubles that lies within 2^-61.9 v
//    of v is at least 2^(e-1) (2^(e-1) itself is a double, and the midpoints below it lie at least
//    2^(e-55) below it), so it is a whole multiple K 2^(e-54). Then v - K 2^(e-54) =
//    2^k (D 2^(54-e-k) - K 5^k) / (10^k 2^(54-e)), where 54 - e - k >= 1. The bracket is not 0:
//    a midpoint below 2^e has an odd K, while D 2^(54-e-k) is even, and one from 2^e up is more
//    than v. So the distance is at least 2^(e-54) / 5^k >= 2^(e-54) / 125 > 2^-60.97 v.
//  - y and v therefore lie strictly between the same two neighbouring midpoints: the nearest
//    double to y, which the scaling returns, is the nearest double to v. D and 10^k are doubles,
//    so one division in binary64 rounding to nearest (no wider evaluation: FLT_EVAL_METHOD 0)
//    gives exactly that double. v >= 10^-3 is far from the subnormals and the overflow.
constexpr double kExactTens[] = {1.0, 10.0, 100.0, 1000.0};

// The Real of a short decimal, digits (not 0) over 10^places. The store of its double, from 10^-3
// to 10^15, is the rounding to the nearest binary32, with no overflow and no subnormal: the
// conversion of the double itself.
Real StoreShortDecimal(bool negative, std::uint64_t digits, int places) {
  const double magnitude = DivideShortDecimal(digits, places);
  return Real::FromFloat(static_cast<float>(negative ? -magnitude : magnitude));
}

// The value of a decimal number: M * 10^n with M the first 18 significant digits padded to 18 and n
// the decimal exponent held to -346..314.
Real ConvertDecimal(const DecimalText& d) {
  if (d.significant == 0) return Real();  // all digits zero, or none: +0 whatever the sign
  if (d.significant <= kShortDigits) {
    // The value is leading * 10^q exactly (every significant digit is in leading).
    const std::int64_t q = d.exponent + d.wholeDigits - d.pointZeros - d.significant;
    if (q >= -kShortPlaces && q <= 0)
      return StoreShortDecimal(d.negative, d.leading, static_cast<int>(-q));
  }
  std::uint64_t m = d.leading;
  if (d.significant < kSignificantDigits)
    m *= kPadding[static_cast<std::size_t>(d.significant)];
  const std::int64_t n = std::clamp<std::int64_t>(
      d.exponent + d.wholeDigits - d.pointZeros - kSignificantDigits, kLeastScale, kGreatestScale);
  const double magnitude = ScaleToDouble(m, static_cast<int>(n));
  // The store: "Overflow" past the largest Real, subnormal or zero below the normal range.
  return Real(FromDouble(d.negative ? -magnitude : magnitude));
}

// The plain decimal form at the start of a text: [-]digits with at most one point, read up to the
// first character that is neither a digit nor the first point (stop), or the text's end.
struct PlainDigits {
  bool negative = false;
  std::uint64_t digits = 0;  // the digits as a whole number (meaningless past 19 digits)
  int count = 0;             // digits read
  int places = 0;            // digits after the point
  const char* stop = nullptr;
};

PlainDigits ReadPlainDigits(const char* at, const char* end) {
  const bool negative = at != end && *at == '-';
  at += negative ? 1 : 0;
  const char* const first = at;
  const char* point = nullptr;
  std::uint64_t digits = 0;  // in a register through the loop, not in the result
  for (; at != end; ++at) {
    const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
    if (digit < 10)
      digits = digits * 10 + digit;
    else if (*at == '.' && point == nullptr)
      point = at;
    else
      break;
  }
  PlainDigits plain;
  plain.negative = negative;
  plain.digits = digits;
  plain.count = static_cast<int>(at - first) - (point != nullptr ? 1 : 0);
  plain.places = point != nullptr ? static_cast<int>(at - point) - 1 : 0;
  plain.stop = at;
  return plain;
}

// The value of plain digits that are a short decimal (at least one digit, at most 15, at most 3 of
// them after the point): D over 10^places, which ConvertDecimal takes its short way, +0 when D is
// 0, else the division. Nothing for any other digits.
std::optional<Real> ShortDecimalValue(const PlainDigits& plain) {
  if (plain.count == 0 || plain.count > kShortDigits || plain.places > kShortPlaces)
    return std::nullopt;
  if (plain.digits == 0) return Real();
  return StoreShortDecimal(plain.negative, plain.digits, plain.places);
}

// The answers typed most, read without the general syntax: the rest of the text is [-]digits,
// with at most one point and at most 3 digits after it, 15 digits at most in all and at least
// one. ReadDecimal would take all of it (no blank, exponent or suffix to look for), and its value
// is those digits D over 10^places (ShortDecimalValue). Nothing when the text has another shape.
std::optional<ScannedNumber> ScanPlainDecimal(std::string_view text, std::size_t pos) {
  const char* const end = text.data() + text.size();
  const PlainDigits plain = ReadPlainDigits(text.data() + pos, end);
  if (plain.stop != end) return std::nullopt;
  const std::optional<Real> value = ShortDecimalValue(plain);
  if (!value) return std::nullopt;
  return ScannedNumber{*value, text.size()};
}

ScannedNumber ScanDecimal(std::string_view text, std::size_t pos) {
  if (const std::optional<ScannedNumber> plain = ScanPlainDecimal(text, pos)) return *plain;
  const DecimalText d = ReadDecimal(text, pos);
  if (d.suffix == Suffix::kInteger || d.suffix == Suffix::kLong) {
    // A whole number typed as digits alone. More than 10 significant digits is beyond either range.
    if (d.point || d.exponentLetter || d.significant > 10) TypeMismatch();
    const std::int64_t whole =
        d.negative ? -static_cast<std::int64_t>(d.leading) : static_cast<std::int64_t>(d.leading);
    const std::int64_t limit = d.suffix == Suffix::kInteger ? 32768 : std::int64_t{1} << 31;
    if (whole < -limit || whole >= limit) TypeMismatch();
    return {StoreWhole(whole), d.end};
  }
  return {ConvertDecimal(d), d.end};
}

// ---- The whole-number form ----

// Reads &H, &O or & and its digits from pos (at the '&').
ScannedNumber ScanWhole(std::string_view text, std::size_t pos) {
  ++pos;
  int base = 8;
  const char prefix = At(text, pos);
  if (prefix == 'H' || prefix == 'h') {
    base = 16;
    ++pos;
  } else if (prefix == 'O' || prefix == 'o') {
    ++pos;
  }
  const bool negative = At(text, pos) == '-';
  if (IsSign(At(text, pos))) ++pos;
  std::uint64_t digits = 0;
  for (int value; (value = DigitValue(At(text, pos), base)) >= 0; ++pos) {
    digits = digits * static_cast<unsigned>(base) + static_cast<unsigned>(value);
    if (digits > 0xFFFFFFFF) RunTimeError(errors::kOverflow);  // needs more than 32 bits
  }
  const Suffix suffix = SuffixOf(At(text, pos));
  if (suffix != Suffix::kNone) ++pos;

  std::int64_t whole = 0;
  if (suffix == Suffix::kLong) {  // the digits and sign as they are, no 16/32-bit reading
    whole = negative ? -static_cast<std::int64_t>(digits) : static_cast<std::int64_t>(digits);
    if (whole < -(std::int64_t{1} << 31) || whole >= (std::int64_t{1} << 31)) TypeMismatch();
  } else {
    const std::uint32_t pattern = static_cast<std::uint32_t>(negative ? 0 - digits : digits);
    whole =
        pattern <= 0xFFFF ? static_cast<std::int16_t>(pattern) : static_cast<std::int32_t>(pattern);
    if (suffix == Suffix::kInteger && (whole < -32768 || whole > 32767)) TypeMismatch();
  }
  return {StoreWhole(whole), pos};
}

}  // namespace

double DivideShortDecimal(std::uint64_t digits, int places) {
  if constexpr (FLT_EVAL_METHOD == 0) {
    return static_cast<double>(digits) / kExactTens[static_cast<std::size_t>(places)];
  } else {  // a wider evaluation would round twice: the scaling itself
    int count = 0;
    for (std::uint64_t rest = digits; rest != 0; rest /= 10) ++count;
    return ScaleToDouble(digits * kPadding[static_cast<std::size_t>(count)],
                         count - kSignificantDigits - places);
  }
}

double ScaleToDouble(std::uint64_t significand, int scale) {
  const int shift = __builtin_clzll(significand);
  Unpacked x{significand << shift, -shift};
  const PowerOfTen* factors = scale < 0 ? kTenToTheMinus : kTenToThe;
  const auto magnitude = static_cast<unsigned>(scale < 0 ? -scale : scale);
  for (int place = 0; place < 3; ++place) {  // 10^(d0), then 10^(8 d1), then 10^(64 d2)
    const unsigned digit = (magnitude >> (3 * place)) & 7;
    if (digit != 0) {
      const PowerOfTen& factor = factors[7 * place + digit - 1];
      x = Multiply(x, {factor.significand, factor.exponent});
    }
  }
  return RoundToDouble(x);
}

ScannedNumber ScanNumber(std::string_view text, std::size_t position) {
  const std::size_t start = SkipBlanks(text, std::min(position, text.size()));
  return At(text, start) == '&' ? ScanWhole(text, start) : ScanDecimal(text, start);
}

// ScanNumber skips the leading blanks and, the text not beginning with '&', reads the decimal form.
// Without the trailing blanks, the rest is what ScanPlainDecimal takes, and it gives ScanDecimal's
// value. With them, ReadDecimal reads the same digits and point, finds nothing but the end after
// the blanks (no exponent, no suffix), and ends the number before them: the same DecimalText, so the
// same value, and only blanks are left after it.
std::optional<PlainLine> ScanPlainLine(std::string_view input) {
  const char* const end = input.data() + input.size();
  const PlainDigits plain = ReadPlainDigits(input.data(), end);
  if (plain.stop == end || *plain.stop != '\r') return std::nullopt;
  const std::optional<Real> value = ShortDecimalValue(plain);
  if (!value) return std::nullopt;
  return PlainLine{*value, static_cast<std::size_t>(plain.stop - input.data())};
}

std::optional<Real> ScanPlainAnswer(std::string_view text) {
  const std::size_t last = text.find_last_not_of(kBlank);
  if (last == std::string_view::npos)
    return std::nullopt;
  const std::optional<ScannedNumber> plain =
      ScanPlainDecimal(text.substr(0, last + 1), SkipBlanks(text, 0));
  if (!plain)
    return std::nullopt;
  return plain->value;
}

}  // namespace velmoras
