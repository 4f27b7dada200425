// FormatReal: the exact decimal value of a binary32 found with integer arithmetic only, rounded in
// two stages (16 digits, then 7), and written in fixed or scientific notation.
#include "console/number_format.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velmoras {
namespace {

using U64 = std::uint64_t;
__extension__ typedef unsigned __int128 U128;  // GNU C++; -Wpedantic would warn on the bare type

// A binary32 magnitude m * 2^q has at most 39 decimal digits before the point (q <= 104) and reaches
// down to 10^-45 (q >= -149). The digits are found as T = floor(m * 2^q / 10^c) for a c that leaves
// T with 17 or 18 digits, plus whether anything was cut off, and two shapes of exact arithmetic
// cover every c:
//   c >= 0 (the value is 10^16 or more, so q > 0): m * 2^q is a whole number below 2^128, and
//          T is one 128-bit division by 10^c, c <= 22.
//   c < 0: m * 2^q * 10^-c = (m * 5^j) * 2^(q + j) with j = -c <= 61; m * 5^j has at most 166 bits,
//          held in three 64-bit limbs, and the power of two is a shift.

constexpr int kMaxPow10 = 22;  // c = floor(log10 of the largest Real) - 16 = 38 - 16
constexpr int kMaxPow5 = 61;   // j = 16 - floor(log10 2^-149) = 16 + 45

constexpr std::array<U128, kMaxPow10 + 1> kPow10 = [] {
  std::array<U128, kMaxPow10 + 1> table{};
  U128 p = 1;
  for (auto& entry : table) {
    entry = p;
    p *= 10;
  }
  return table;
}();

// A whole number of up to 192 bits, least significant limb first.
struct Wide {
  U64 limb[3];
};

constexpr std::array<Wide, kMaxPow5 + 1> kPow5 = [] {
  std::array<Wide, kMaxPow5 + 1> table{};
  Wide p{{1, 0, 0}};
  for (auto& entry : table) {
    entry = p;
    U128 carry = 0;
    for (U64& limb : p.limb) {
      U128 t = static_cast<U128>(limb) * 5 + carry;
      limb = static_cast<U64>(t);
      carry = t >> 64;
    }
  }
  return table;
}();
static_assert(kPow5[kMaxPow5].limb[2] != 0 && (kPow5[kMaxPow5].limb[2] >> 40) == 0,
              "5^61 needs the third limb and leaves room for the 24-bit significand");

constexpr U64 kTen15 = 1'000'000'000'000'000;
constexpr U64 kTen16 = 10 * kTen15;
constexpr U64 kTen17 = 10 * kTen16;

// The leading digits of the exact magnitude m * 2^q (m != 0, m < 2^24, -149 <= q <= 104):
// digits = floor(m * 2^q / 10^exponent), with 10^16 <= digits < 10^18; inexact tells whether the
// division left a remainder. Exact: no step rounds.
struct Truncated {
  U64 digits;
  int exponent;
  bool inexact;
};

Truncated TruncateExact(U64 m, int q) {
  // The value lies in [2^e2, 2^(e2 + 1)), so in [10^d, 10^(d + 2)) with d = floor(e2 * log10 2);
  // (e2 * 78913) >> 18 is that floor for every e2 from -149 to 127 (checked against exact
  // logarithms, and by the exhaustive run; >> of a negative int floors in C++20). Dividing by
  // 10^(d - 16) leaves 17 or 18 digits.
  const int e2 = static_cast<int>(std::bit_width(m)) - 1 + q;
  const int d = (e2 * 78913) >> 18;
  const int c = d - 16;
  if (c >= 0) {
    const U128 value = static_cast<U128>(m) << q;  // c >= 0 means value >= 10^16, so q > 26
    const U128 divisor = kPow10[c];
    return {static_cast<U64>(value / divisor), c, value % divisor != 0};
  }
  const int j = -c;
  const Wide& p5 = kPow5[j];
  Wide x;  // m * 5^j
  U128 carry = 0;
  for (int i = 0; i < 3; ++i) {
    U128 t = static_cast<U128>(p5.limb[i]) * m + carry;
    x.limb[i] = static_cast<U64>(t);
    carry = t >> 64;
  }
  const int shift = q + j;  // the value times 10^j is x * 2^shift
  if (shift >= 0)           // a whole number below 10^18: x fits its first limb
    return {x.limb[0] << shift, c, false};
  const int s = -shift;  // 1 <= s <= 148
  const int word = s / 64;
  const int bit = s % 64;
  const U64 low = x.limb[word];
  const U64 high = word + 1 < 3 ? x.limb[word + 1] : 0;
  const U64 digits = bit == 0 ? low : (low >> bit) | (high << (64 - bit));
  bool inexact = bit != 0 && (low << (64 - bit)) != 0;  // the bits of limb[word] shifted out
  for (int i = 0; i < word; ++i) inexact |= x.limb[i] != 0;
  return {digits, c, inexact};
}

// The rounded digits of a number: 1 <= digits < 10^7 with no trailing zero, and the
// rounded magnitude is digits * 10^exponent.
struct Rounded {
  U64 digits;
  int exponent;
};

// The digits of a nonzero magnitude. First the 16-digit expansion: the exact value rounded to 16
// significant digits, to nearest with ties to even (the rounding of every step of the program).
// Then the 7-digit rounding of that expansion, half away from zero: cut after the 7th digit and
// raise it when the 8th is 5 or more. The two stages are applied literally. They could
// differ from rounding the exact value once only for digits 8 to 16 reading 499999999 (stage 1 then
// might carry into a 5); among all binary32 values a 4 in the 8th place is followed by at most seven
// 9s, so the result is always the exact value rounded half away (format_exhaustive checks it).
Rounded RoundDigits(U64 m, int q) {
  const Truncated t = TruncateExact(m, q);
  const bool eighteen = t.digits >= kTen17;
  const U64 divisor = eighteen ? 100 : 10;
  U64 digits16 = t.digits / divisor;
  const U64 rest = t.digits % divisor;
  const U64 half = divisor / 2;
  if (rest > half || (rest == half && (t.inexact || (digits16 & 1) != 0))) ++digits16;
  int exponent = t.exponent + (eighteen ? 2 : 1);
  if (digits16 == kTen16) {  // 9999999999999999.5 and up: the expansion is 1 followed by zeros
    digits16 = kTen15;
    ++exponent;
  }

  constexpr U64 kTen9 = 1'000'000'000;
  U64 digits7 = digits16 / kTen9;  // 10^6 <= digits7 < 10^7
  exponent += 9;
  if (digits16 % kTen9 >= kTen9 / 2) {  // the 8th digit is 5 or more
    ++digits7;
    if (digits7 == 10'000'000) {  // the carry ran out of the first digit: 1 with exponent + 1
      digits7 = 1'000'000;
      ++exponent;
    }
  }
  while (digits7 % 10 == 0) {  // digits7 is not 0, so this ends
    digits7 /= 10;
    ++exponent;
  }
  return {digits7, exponent};
}

// Copies a text of its own into out; returns its length.
std::size_t Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

// "00" to "99": the two digits of each number below 100.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The sign and the decimal digits of whole, 1 to 9999999, into out; returns the length. Written in
// place, the last two digits first, behind the sign: the length is known beforehand.
std::size_t PutWhole(char* out, bool negative, std::uint32_t whole) {
  const std::size_t digits = whole < 10        ? 1
                             : whole < 100     ? 2
                             : whole < 1000    ? 3
                             : whole < 10000   ? 4
                             : whole < 100000  ? 5
                             : whole < 1000000 ? 6
                                               : 7;
  out[0] = negative ? '-' : ' ';
  std::size_t at = digits + 1;
  for (; whole >= 100; whole /= 100) {
    at -= 2;
    std::memcpy(out + at, &kDigitPairs[2 * (whole % 100)], 2);
  }
  if (whole >= 10)
    std::memcpy(out + at - 2, &kDigitPairs[2 * whole], 2);
  else
    out[at - 1] = static_cast<char>('0' + whole);
  return digits + 1;
}

// FormatRealInto for every value but the whole numbers from 1 to 9999999; on its own, so that the
// whole numbers, written most, are not slowed by what it needs.
[[gnu::noinline]] std::size_t FormatNotWhole(Real value, char* out) {
  const std::uint32_t bits = value.Bits();
  const std::uint32_t field = (bits >> 23) & 0xFF;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const bool negative = (bits >> 31) != 0;

  // Special cases. A Real is never an infinity or a NaN; should one arrive anyway it gets a text
  // of its own rather than digits, so that nothing here reads past its tables.
  if (field == 0xFF) return Put(out, fraction != 0 ? " NAN" : negative ? "-INF" : " INF");
  if (field == 0 && fraction == 0) return Put(out, " 0");  // both zeros take the blank

  // General path: digits and exponent, then the text in its notation.
  const U64 m = field == 0 ? fraction : fraction | 0x800000;
  const int q = field == 0 ? -149 : static_cast<int>(field) - 150;
  const Rounded r = RoundDigits(m, q);

  char digit[7];
  int n = 0;
  for (U64 d = r.digits; d != 0; d /= 10) digit[n++] = static_cast<char>('0' + d % 10);
  for (int i = 0, k = n - 1; i < k; ++i, --k) {  // most significant first
    const char c = digit[i];
    digit[i] = digit[k];
    digit[k] = c;
  }
  const int e = r.exponent;

  char* const text = out;  // at most 13 are used
  int length = 0;
  text[length++] = negative ? '-' : ' ';
  if (e >= -7 && e + n <= 7) {  // fixed: at most 7 digits before the point and 7 after it
    if (e + n > 0) {
      const int whole = e >= 0 ? n : e + n;  // digits before the point
      for (int i = 0; i < whole; ++i) text[length++] = digit[i];
      for (int i = 0; i < e; ++i) text[length++] = '0';
      if (whole < n) {
        text[length++] = '.';
        for (int i = whole; i < n; ++i) text[length++] = digit[i];
      }
    } else {  // no zero before the point: .5, .001
      text[length++] = '.';
      for (int i = 0; i < -(e + n); ++i) text[length++] = '0';
      for (int i = 0; i < n; ++i) text[length++] = digit[i];
    }
  } else {  // scientific: d.dddddd, E, sign, two digits; the exponent lies in -45..-2 or 7..38
    text[length++] = digit[0];
    if (n > 1) {
      text[length++] = '.';
      for (int i = 1; i < n; ++i) text[length++] = digit[i];
    }
    const int shown = e + n - 1;
    const int magnitude = shown < 0 ? -shown : shown;
    text[length++] = 'E';
    text[length++] = shown < 0 ? '-' : '+';
    text[length++] = static_cast<char>('0' + magnitude / 10);
    text[length++] = static_cast<char>('0' + magnitude % 10);
  }
  return static_cast<std::size_t>(length);
}

}  // namespace

std::size_t FormatRealInto(Real value, char* out) {
  // A whole number from 1 to 9999999 has at most 7 digits, so both roundings leave it as it is,
  // and with at most 7 digits before the point and none after it the notation is fixed: the
  // text is the sign and the number's decimal digits, which the general path would also write.
  const std::uint32_t bits = value.Bits();
  const std::uint32_t field = (bits >> 23) & 0xFF;
  if (field >= 127 && field <= 150) {
    const int below = 150 - static_cast<int>(field);  // bits of the significand below the point
    const std::uint32_t significand = (bits & 0x7FFFFF) | 0x800000;
    const std::uint32_t whole = significand >> below;
    if ((significand & ((std::uint32_t{1} << below) - 1)) == 0 && whole < 10'000'000)
      return PutWhole(out, (bits >> 31) != 0, whole);
  }
  return FormatNotWhole(value, out);
}

std::string FormatReal(Real value) {
  char text[kLongestRealText];
  return std::string(text, FormatRealInto(value, text));
}

}  // namespace velmoras
