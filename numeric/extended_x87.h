// The x87 Extended: Extended computed by the x87 unit (x86 builds). The whole set that
// numeric/real.h takes from a backend, top to bottom: the value and its fields (the unit's 80-bit
// layout), the operations, the store, RoundToIndex, the unit's settings and exception flags, and the
// Extended steps of Power. With numeric/extended_x87.cpp, the only place with x87 (and SSE status)
// instructions. The few rare operations that the unit has no instruction for (rounding to a whole
// number, scaling, the neighbours, the split of the exponent) go through the software Extended's
// fields, which give the unit's bits.
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstring>
#include <limits>

#include "numeric/arithmetic_faults.h"
#include "numeric/extended_bits.h"
#include "numeric/pairs.h"
#include "numeric/soft_extended.h"

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::radix == 2,
              "the x87 Extended needs long double to be the x87 80-bit format");

namespace velmoras {

// A value in the middle of a statement (numeric/real.h states its contract).
struct Extended {
  long double value = 0;

  constexpr Extended() = default;
  constexpr explicit Extended(long double v) : value(v) {}
  constexpr Extended(int whole) : value(whole) {}
};

// The unit's layout (x86, little-endian): the significand in the low eight bytes, then the
// sign-and-exponent word. Exactly those ten bytes are read (a wider read of a just-stored value
// would wait for the store).
inline ExtendedFields FieldsOf(Extended v) {
  std::uint64_t significand = 0;
  std::uint16_t top = 0;
  std::memcpy(&significand, &v.value, sizeof significand);
  std::memcpy(&top, reinterpret_cast<const unsigned char*>(&v.value) + sizeof significand, sizeof top);
  return FieldsOfWord(top, significand);
}
inline Extended FromFields(ExtendedFields fields) {
  long double v = 0;
  const std::uint64_t significand = fields.significand;
  const std::uint16_t top = SignAndExponent(fields);
  std::memcpy(&v, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + sizeof significand, &top, sizeof top);
  return Extended{v};
}
// The same value as the software Extended holds it, and back.
inline SoftExtended ToSoft(Extended v) {
  const ExtendedFields f = FieldsOf(v);
  return {f.significand, SignAndExponent(f)};
}
inline Extended FromSoft(SoftExtended v) { return FromFields(FieldsOfWord(v.top, v.significand)); }

inline long double ToLongDouble(Extended v) { return v.value; }
inline Extended FromDouble(double d) { return Extended{static_cast<long double>(d)}; }
// v rounded once to the nearest binary64 (the conversion rounds to nearest whatever the precision).
inline double NearestDouble(Extended v) { return static_cast<double>(v.value); }
inline bool IsFinite(Extended v) { return std::isfinite(v.value); }
inline bool operator==(Extended a, Extended b) { return a.value == b.value; }
inline std::partial_ordering operator<=>(Extended a, Extended b) { return a.value <=> b.value; }
inline Extended operator-(Extended v) { return Extended{-v.value}; }
inline Extended Abs(Extended v) { return Extended{std::fabs(v.value)}; }
inline Extended RoundToWhole(Extended v) { return FromSoft(SoftRoundToWhole(ToSoft(v))); }
inline Extended ScaleByPowerOfTwo(Extended v, int n) { return FromSoft(SoftScale(ToSoft(v), n)); }
inline Extended NextUp(Extended v) { return FromSoft(SoftNextUp(ToSoft(v))); }
inline Extended NextDown(Extended v) { return FromSoft(SoftNextDown(ToSoft(v))); }
inline Extended SplitExponent(Extended v, int* exponent) { return FromSoft(SoftSplit(ToSoft(v), exponent)); }

// ---- The operations, each rounded once by the unit and checked -----------------------------------

namespace detail {
inline Extended Checked(long double result) {
  if (!std::isfinite(result)) [[unlikely]]
    RaiseArithmeticOverflow();
  return Extended{result};
}
}  // namespace detail

inline Extended operator+(Extended a, Extended b) { return detail::Checked(a.value + b.value); }
inline Extended operator-(Extended a, Extended b) { return detail::Checked(a.value - b.value); }
inline Extended operator*(Extended a, Extended b) { return detail::Checked(a.value * b.value); }
inline Extended operator/(Extended a, Extended b) {
  if (b.value == 0) [[unlikely]]
    RaiseDivisionFault(a.value == 0);  // -0 is a zero too
  return detail::Checked(a.value / b.value);
}

// The same three without the finite test, for numeric/unchecked.h: the same bits.
inline Extended UncheckedAdd(Extended a, Extended b) { return Extended{a.value + b.value}; }
inline Extended UncheckedSubtract(Extended a, Extended b) { return Extended{a.value - b.value}; }
inline Extended UncheckedMultiply(Extended a, Extended b) { return Extended{a.value * b.value}; }

// The store into a Real's binary32: "Overflow" from kStoreLimit up, else one rounding, straight from the 64-bit significand.
inline float StoreToBinary32(Extended value) {
  if (!(std::fabs(value.value) < 0x1.ffffffp+127L)) [[unlikely]]  // kStoreLimit
    RaiseArithmeticOverflow();
  return static_cast<float>(value.value);
}

// numeric/real.h states the contract. The values accepted are those from -32768.5 up to, not
// including, 32767.5. For them v + 3 2^62 lies in [2^63, 2^64), where the unit is 1: under the
// program's settings (64 bits, to nearest even) the sum is v rounded to a whole number plus 3 2^62,
// and taking 3 2^62 away is exact. (Only the unit's 64-bit precision gives that.)
inline Index RoundToIndex(Extended value) {
  if (!(value.value >= -32768.5L && value.value < 32767.5L)) [[unlikely]]
    RaiseArithmeticOverflow();
  const long double whole = (value.value + 0x3p62L) - 0x3p62L;
  return static_cast<Index>(static_cast<int>(static_cast<double>(whole)));  // exact conversions
}

// ---- The unit's settings and exception flags ----------------------------------------------------

inline std::uint16_t ReadControlWord() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
inline void WriteControlWord(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

// The status word: its low six bits are the sticky exception flags.
inline std::uint16_t ReadStatusWord() {
  std::uint16_t word;
  __asm__ volatile("fnstsw %0" : "=m"(word));
  return word;
}
inline constexpr std::uint16_t kExceptionFlags = 0x3F;
inline constexpr std::uint16_t kInexactAndUnderflow = 0x30;
// Sets the x87 exception flags back to those of an earlier status word (nothing when they are).
void PutBackExceptionFlags(std::uint16_t status);
// Clears the x87 exception flags of mask, leaving the others.
void ClearExceptionFlags(std::uint16_t mask);

// Keeps the caller's settings and exception flags (of the x87 unit and of the SSE unit, which the
// binary64 steps of Power use) while a computation changes them; on destruction puts the settings
// back and leaves the flags as they were at construction: none raised in between remains. Reading
// the state is cheap; writing it back is done only for what changed.
class ArithmeticSettingsGuard {
 public:
  ArithmeticSettingsGuard() {
    __asm__ volatile("fnstcw %0" : "=m"(control_));
    status_ = ReadStatusWord();
    __asm__ volatile("stmxcsr %0" : "=m"(sse_));
  }
  ~ArithmeticSettingsGuard() {
    if (ReadControlWord() != control_)
      WriteControlWord(control_);
    PutBackExceptionFlags(status_);
    std::uint32_t sse;
    __asm__ volatile("stmxcsr %0" : "=m"(sse));
    if (sse != sse_)
      __asm__ volatile("ldmxcsr %0" : : "m"(sse_));
  }
  ArithmeticSettingsGuard(const ArithmeticSettingsGuard&) = delete;
  ArithmeticSettingsGuard& operator=(const ArithmeticSettingsGuard&) = delete;

 private:
  std::uint16_t control_;
  std::uint16_t status_;
  std::uint32_t sse_;
};

// ---- The Extended steps of Power (numeric/power.cpp) --------------------------------------------

namespace power_steps {

// Zero, for Power's table: a subnormal counts as zero.
inline bool CountsAsZero(Extended v) { return std::fabs(v.value) < 0x1p-16382L; }

// True when v (finite, not zero) is exactly a binary32 value; *narrow gets it.
inline bool IsBinary32(Extended v, float* narrow) {
  *narrow = static_cast<float>(v.value);
  return static_cast<long double>(*narrow) == v.value;
}

// Power's test of a base for its memo: a non-zero binary32 value (*narrow gets it). Outside the
// binary32 range, or below its least subnormal, the test raises no flag; for a base inside it the
// conversion is exact for a binary32 value and raises no flag, while any other base raises inexact
// (and underflow below 2^-126): then *flagsToClear is true and ClearMemoTestFlags clears them.
inline bool IsMemoBase(Extended v, float* narrow, bool* flagsToClear) {
  const long double b = v.value;
  *flagsToClear = false;
  if (!(b <= 0x1.fffffep127L && b >= -0x1.fffffep127L) || (b < 0x1p-149L && b > -0x1p-149L))
    return false;  // also zero: not a base the memo keeps
  *narrow = static_cast<float>(b);
  *flagsToClear = static_cast<long double>(*narrow) != b;
  return !*flagsToClear;
}
inline void ClearMemoTestFlags() { ClearExceptionFlags(kInexactAndUnderflow); }

// The steps after t, without the finite test of each operation: every value they form is finite
// (1 + t in [1, 2], its reciprocal, 2^n times a value in [1/2, 2] for |n| < 1000). ScaleSmall: a
// product with 2^n formed from the fields of a binary64, exact (an Extended's memory layout is not
// read back: storing a value in one width and loading it in another stalls the processor).
inline Extended OnePlus(Extended t) { return Extended{t.value + 1.0L}; }
inline Extended Reciprocal(Extended r) { return Extended{1.0L / r.value}; }
inline Extended ScaleSmall(Extended r, int n) {
  return Extended{r.value * static_cast<long double>(std::bit_cast<double>(static_cast<std::uint64_t>(1023 + n) << 52))};
}
// hi + lo of a pair that holds a 64-bit value, as that Extended: one exact addition.
inline Extended Join(Pair<double> v) { return Extended{static_cast<long double>(v.hi) + v.lo}; }
// Keeps v in the x87 register it was formed in: a value formed on both ways of a choice is not
// moved into a branch.
inline void KeepFormed(Extended& v) { asm("" : "+t"(v.value)); }

}  // namespace power_steps
}  // namespace velmoras
