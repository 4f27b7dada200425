// Power: a base raised to an exponent, both Extended, through the binary logarithm and the power of
// two, each step correctly rounded to a 64-bit significand so every machine gives the same bits.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "numeric/real.h"

namespace velmoras {

// b^e. Zero table: b^0 = 1 (also 0^0), 0^e = +0 for e > 0, 0^e for e < 0 faults "Illegal function
// call" (error 5); a subnormal counts as zero. A negative base needs a whole e (|e| in [1, 2^64), no
// fraction bits), else error 5; an odd e negates the result. Otherwise y = e * log2|b| rounded once;
// |y| >= 32767.5 gives +0 for negative y and "Overflow" (error 6) for positive y; n = y rounded to
// nearest even, f = y - n; r = (2^|f| - 1) + 1, inverted for negative f, scaled by 2^n.
// y and 2^|f| - 1 are each the exact value rounded once to a 64-bit significand, to nearest even;
// the addition of 1, the reciprocal and the scaling are Extended operations. The steps run under the
// program's settings whatever the caller's; on return the caller's control word is back. The
// exception flags: the program's own calls (a non-zero binary32 base, e = 2 or 3) may leave inexact
// raised, as any Extended operation does (nothing reads the flags: faults are explicit tests); a
// result repeated from the memo of recent bases runs no step at all; every other call leaves the
// flags as they were at the call, with one exception in the x87 build: for e = 2 or 3 and a base
// in the binary32 range that is not a binary32 value (never formed: the program's bases are Reals),
// the test for that clears the inexact and underflow flags, whatever they were. (The software
// Extended has no flags of its own: there the guard clears the floating-point flags that the
// binary64 and binary128 steps raise.) A result beyond the Extended range (only for y from 16384
// up, which this program never forms) faults "Overflow"; an infinite or NaN operand (never formed)
// faults too.
inline Extended Power(Extended base, Extended exponent);

// The routine's own calls, as its statements write them: a stored Real base and a whole exponent.
// The same as Power(Extended{base}, Extended{exponent}) (both conversions are exact), without
// converting the base back to find it a binary32. (A template so that it takes a Real only: an
// Extended base, which would convert to a Real by a store, always takes the general Power.)
template <std::same_as<Real> Stored>
inline Extended Power(Stored base, int exponent);

// ---- Power's parts: the program's own calls inline, everything else out of line -----------------

namespace power_parts {

// The memo of the last kMemoSize binary32 bases of this thread, by the bits of |b|, each with its
// square and cube (both formed at the first call for the base, from one logarithm), replaced
// oldest first. The program squares and cubes each coordinate of an edge's end node, and the next
// edge starts at that node: 20 calls per edge on 4 bases, 2 of them new, so 8 entries keep what
// the next edges ask again. Power is a function of its operands' bits alone (the caller's settings
// do not enter), and for a non-zero binary32 base -b gives b's square and b's cube negated, so a
// stored result is the result. (Such a base never faults.) thread_local: tests call Power from
// several threads. Here in the header so that a call that finds its base is a few loads in the
// caller's statement: an out-of-line call in the middle of a statement makes the compiler store the
// x87 registers and load them back.
inline constexpr int kMemoSize = 8;  // a power of two
static_assert(std::has_single_bit(static_cast<unsigned>(kMemoSize)));
struct Memo {
  alignas(16) std::uint32_t magnitudes[kMemoSize] = {};  // |b|'s bits; 0 (a zero base) never stored
  int next = 0;                                          // the entry replaced next
  Extended squares[kMemoSize] = {};
  Extended cubes[kMemoSize] = {};  // of |b|
};
extern thread_local constinit Memo memo;

// A base not in the memo (bits: the binary32's, either sign): its square and cube into the entry
// replaced next, the one asked for returned. They are taken from the thread's table of bases met
// before when it holds them (numeric/power.cpp: many thousand entries, one place a base, by a hash
// of |b|; a section's coordinates come back round its outline), else formed and kept there too.
Extended Remember(std::uint32_t bits, bool square);

// b^2 or b^3 of a non-zero binary32 base, from the memo of recent bases or formed and kept there.
inline Extended OfBinary32(float base, bool square) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(base);
  const std::uint32_t magnitude = bits & 0x7FFFFFFF;
  // One bit an entry, gathered without a branch: four entries to a vector comparison where the
  // processor has one (SSE2 on every x86-64), one at a time elsewhere.
#if defined(__SSE2__)
  const __m128i key = _mm_set1_epi32(static_cast<int>(magnitude));
  const auto* entries = reinterpret_cast<const __m128i*>(memo.magnitudes);
  const auto bitsOf = [&](int half) {  // the four entries of one half, a bit each
    const __m128i equal = _mm_cmpeq_epi32(_mm_load_si128(entries + half), key);
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(equal)));
  };
  const unsigned found = bitsOf(0) | bitsOf(1) << 4;
#else
  unsigned found = 0;
#pragma GCC unroll 8
  for (int i = 0; i < kMemoSize; ++i)
    found |= static_cast<unsigned>(memo.magnitudes[i] == magnitude) << i;
#endif
  if (found == 0) [[unlikely]]
    return Remember(bits, square);
  const int entry = std::countr_zero(found);
  if (square)
    return memo.squares[entry];
  return bits != magnitude ? -memo.cubes[entry] : memo.cubes[entry];  // a change of sign
}

// Any other base or exponent; inexact and underflow first cleared when clearFlags says so.
Extended OfAny(Extended base, Extended exponent, bool clearFlags);

}  // namespace power_parts

// Inline so that the program's constant exponent and its base reach the memo in registers.
inline Extended Power(Extended base, Extended exponent) {
  const bool square = exponent == Extended{2};
  if (!square && exponent != Extended{3})
    return power_parts::OfAny(base, exponent, false);
  float narrow = 0;
  bool flagsToClear = false;
  if (!power_steps::IsMemoBase(base, &narrow, &flagsToClear))
    return power_parts::OfAny(base, exponent, flagsToClear);
  return power_parts::OfBinary32(narrow, square);
}

template <std::same_as<Real> Stored>
inline Extended Power(Stored base, int exponent) {
  const bool programExponent = exponent == 2 || exponent == 3;
  if (!programExponent || (base.Bits() & 0x7FFFFFFF) == 0)
    return power_parts::OfAny(base, Extended{exponent}, false);  // a zero is not kept in the memo
  return power_parts::OfBinary32(base.ToFloat(), exponent == 2);
}

}  // namespace velmoras
