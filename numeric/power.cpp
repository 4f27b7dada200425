// Power: b^e as 2^(e * log2|b|), each inner step rounded once to a 64-bit significand: the special
// cases, the steps in their order, and the memo of recent bases in front of them.
//
// Two ways form the transcendental steps (y = e * log2|b| and 2^|f| - 1) and give the same bits:
// the fast way (numeric/power_fast.h) for the program's own calls, a binary32 base and e = 2 or 3,
// its square and cube together: y from one logarithm in pairs of binary64 values with a proven
// bound, and each 2^|f| - 1 from the exact b^2 or b^3 and the rounding error of y; the careful way
// (numeric/power_careful.h: binary128, and pairs of binary128 next to a midpoint) for every other
// input and for any fast step whose exact value may lie on the other side of a rounding boundary.
// The fast way is binary64 and whole-number arithmetic alone, so it serves the x87 build and the
// software Extended alike; the few steps on Extended values (1 + t, the reciprocal, the scaling)
// are Extended operations of either.
#include "numeric/power.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "errors/messages.h"
#include "errors/run_time_error.h"
#include "numeric/power_careful.h"
#include "numeric/power_fast.h"
#include "numeric/power_fast_kernels.h"
#include "numeric/power_internal.h"
#include "numeric/settings.h"

namespace velmoras {
namespace {

using power_steps::CountsAsZero;
using power_steps::IsBinary32;
using power_steps::Join;
using power_steps::OnePlus;
using power_steps::Reciprocal;
using power_steps::ScaleSmall;

thread_local FastFallbacks fallbacks;

power_careful::Method CarefulMethod(PowerWay way) {
  return way == PowerWay::kAlwaysCareful ? power_careful::Method::kAlwaysPairs
                                         : power_careful::Method::kBinary128First;
}

power_fast::Fma FmaOf(PowerWay way) {
  return way == PowerWay::kFast && power_fast::FmaUnitPresent() ? power_fast::Fma::kUnit
                                                                 : power_fast::Fma::kSoftware;
}

// A 64-bit value as an exact pair of binary64 values; |v| below 2^1000.
power_fast::Exact Split(Extended v) {
  const double hi = NearestDouble(v);
  return {hi, NearestDouble(v - FromDouble(hi))};  // both exact: v has 64 bits
}

// n = y rounded to the nearest whole number, ties to even, and f = y - n (|f| <= 1/2), exactly, from
// y = hi + lo: n from hi (by adding and taking away 1.5 2^52, where the unit is 1), then the
// remainder hi - n (exact) plus lo by TwoSum, and n moved by one when lo takes |f| past 1/2. (A tie
// needs lo = 0: hi - n is a multiple of hi's unit, at least twice |lo| when not 0.)
struct WholeAndFraction {
  int n;
  power_fast::Exact f;
};
WholeAndFraction Nearest(power_fast::Exact y) {
  double n = (y.hi + 0x1.8p52) - 0x1.8p52;
  const double rest = y.hi - n;
  double sum = rest + y.lo;
  const double sumLo = y.lo - (sum - rest);  // exact: |rest| >= |lo| or rest = 0
  if (sum > 0.5 || (sum == 0.5 && sumLo > 0)) {
    n += 1;
    sum -= 1;  // exact
  } else if (sum < -0.5 || (sum == -0.5 && sumLo < 0)) {
    n -= 1;
    sum += 1;
  }
  const double hi = sum + sumLo;
  return {static_cast<int>(n), {hi, sumLo - (hi - sum)}};
}

// |f| of a fraction held exactly as a pair.
power_fast::Exact Magnitude(power_fast::Exact f) { return f.hi < 0 ? power_fast::Exact{-f.hi, -f.lo} : f; }

// ---- The careful way: any base and exponent -------------------------------------------------------

// The steps after the special cases, each transcendental step the careful way, with the program's
// settings in force, and the one exit: the result, negated when negate says so.
Extended CarefulSteps(Extended b, Extended e, bool negate, PowerWay way) {
  // y, and its range.
  const Extended exactY = power_careful::Log2Times(Abs(b), e, CarefulMethod(way));
  if (!(Abs(exactY) < FromDouble(32767.5))) {
    if (exactY < 0)
      return Extended{0};
    RunTimeError(errors::kOverflow);
  }
  // n and f.
  const WholeAndFraction nf = Nearest(Split(exactY));
  // t = 2^|f| - 1, then r.
  const power_fast::Exact g = Magnitude(nf.f);
  Extended r = OnePlus(g.hi == 0 ? Extended{0} : power_careful::Exp2Minus1(Join(g), CarefulMethod(way)));
  if (nf.f.hi < 0)
    r = Reciprocal(r);
  if (nf.n != 0)
    r = nf.n > -1000 && nf.n < 1000 ? ScaleSmall(r, nf.n)  // exact: r 2^n stays normal
                                    : ScaleByPowerOfTwo(r, nf.n);  // exact while normal, else rounded
  if (!IsFinite(r))
    RunTimeError(errors::kOverflow);  // only for y beyond 16384, which this program never forms
  return negate ? -r : r;
}

// ---- The fast way: the square and the cube of a binary32 base --------------------------------------

// The careful way for a step of the fast way that may lie next to a midpoint. Out of line, and with
// binary64 operands only: an Extended passed in memory and read back in pieces would stall the hot
// path that calls them.
[[gnu::noinline, gnu::cold]] power_fast::Exact CarefulY(float magnitude, int exponent) {
  ++fallbacks.log2Times;
  return Split(power_careful::Log2Times(FromDouble(magnitude), exponent,
                                        power_careful::Method::kBinary128First));
}
[[gnu::noinline, gnu::cold]] Extended CarefulT(power_fast::Exact g) {
  ++fallbacks.exp2Minus1;
  return power_careful::Exp2Minus1(Join(g), power_careful::Method::kBinary128First);
}

// 2^|f| - 1 rounded once: the fast way's step rounded by the Extended addition of its two parts
// when no midpoint lies within its bound (the addition rounds hi + lo once, to nearest even, and the
// exact value lies on the same side of every midpoint), else the careful way. For f = 0 (y a whole
// number, as for a power of two) the step is an exact 0.
Extended RoundedT(const power_fast::Step& t, power_fast::Exact y) {
  if (power_fast::RoundsCertainly(t))
    return Join({t.hi, t.lo});
  return CarefulT(Magnitude(Nearest(y).f));
}

// r = (1 + t), inverted for a negative f, times 2^n; exact scaling (|n| < 1000 here).
// Both r and its reciprocal are formed and one chosen without a branch: the sign of f is as good as
// random. ScaleSmall by 2^0 is exact too.
[[gnu::always_inline]] inline Extended Finish(Extended t, int n, bool negativeF) {
  const Extended r = OnePlus(t);
  Extended inverse = Reciprocal(r);
  power_steps::KeepFormed(inverse);  // formed here, not moved into a branch on the sign
  return ScaleSmall(negativeF ? inverse : r, n);
}

// b^2 and b^3 of a positive binary32 b, from one logarithm. For such a base |y| <= 3 * 149, so y is
// never out of range, |n| < 450 and neither result leaves the range: no range test is needed. The
// caller has the program's settings in force.
struct SquareAndCube {
  Extended square;
  Extended cube;
};

// The fast steps one at a time, each y or 2^|f| - 1 that may lie next to a midpoint the careful
// way: for the bases whose steps the one pass cannot all take (one in some thousands).
[[gnu::noinline, gnu::cold]] SquareAndCube StepByStep(float magnitude, power_fast::Fma fma) {
  const power_fast::Step log2 = power_fast::Log2(magnitude, fma);
  power_fast::PowerOfY p[2];
  bool whole[2];  // f = 0: 2^0 - 1 = 0 exactly
  for (int k = 0; k < 2; ++k) {
    const int exponent = 2 + k;
    p[k] = {magnitude, exponent, power_fast::Times(log2, exponent), {}, 0, false};
    if (!power_fast::CertainlyRounded(p[k].v, &p[k].y))
      p[k].y = CarefulY(magnitude, exponent);
    const WholeAndFraction nf = Nearest(p[k].y);
    p[k].n = nf.n;
    p[k].negativeF = nf.f.hi < 0;
    whole[k] = nf.f.hi == 0;
  }
  power_fast::Step t[2];
  power_fast::Exp2Minus1FromPowers(p[0], p[1], fma, t);
  Extended r[2];
  for (int k = 0; k < 2; ++k)
    r[k] = Finish(whole[k] ? Extended{0} : RoundedT(t[k], p[k].y), p[k].n, p[k].negativeF);
  return {r[0], r[1]};
}

// The Extended steps of a certain one pass (power_fast::OnePassKernel), its pairs going on in
// registers into them; both chains side by side (they are independent after the logarithm, and the
// processor overlaps them).
[[gnu::always_inline]] inline SquareAndCube FinishBoth(const power_fast::SquareAndCubeSteps& steps) {
  const auto& [square, cube] = steps.of;
  return {Finish(Join({square.t.hi, square.t.lo}), square.n, square.negativeF),
          Finish(Join({cube.t.hi, cube.t.lo}), cube.n, cube.negativeF)};
}

// Every fast step in one pass, or one at a time when the pass cannot take them all; inline into a
// function compiled for the product unit.
[[gnu::always_inline]] inline SquareAndCube SquareAndCubeOf(float magnitude, power_fast::Fma fma) {
  const power_fast::SquareAndCubeSteps steps = power_fast::OnePassKernel(magnitude);
  if (!steps.certain) [[unlikely]]
    return StepByStep(magnitude, fma);
  return FinishBoth(steps);
}
[[VELMORAS_FMA_UNIT]] SquareAndCube SquareAndCubeWithUnit(float magnitude) {
  return SquareAndCubeOf(magnitude, power_fast::Fma::kUnit);
}
SquareAndCube SquareAndCubeInSoftware(float magnitude) {
  return SquareAndCubeOf(magnitude, power_fast::Fma::kSoftware);
}

// Puts the program's control word in force for Power's steps and the caller's back afterwards; in
// the program both are the same and nothing is written. The exception flags are left as the steps
// leave them (they can only add inexact, as any Extended operation does; nothing reads them).
class ProgramControlWord {
 public:
  ProgramControlWord() : saved_(ReadControlWord()) {
    if (saved_ != kProgramControlWord) [[unlikely]]
      WriteControlWord(kProgramControlWord);
  }
  ~ProgramControlWord() {
    if (saved_ != kProgramControlWord) [[unlikely]]
      WriteControlWord(saved_);
  }
  ProgramControlWord(const ProgramControlWord&) = delete;
  ProgramControlWord& operator=(const ProgramControlWord&) = delete;

 private:
  std::uint16_t saved_;
};

}  // namespace

Extended PowerBy(Extended base, Extended exponent, PowerWay way) {
  ArithmeticSettingsGuard guard;  // the caller's settings and flags come back
  if (ReadControlWord() != kProgramControlWord)
    WriteControlWord(kProgramControlWord);  // the steps below need 64 bits and rounding to nearest
  const Extended b = base;
  const Extended e = exponent;

  // Special cases: the zero table and the sign of the result.
  if (!IsFinite(b) || !IsFinite(e)) [[unlikely]]
    RunTimeError(errors::kOverflow);  // no Extended of this program is ever one of these
  if (CountsAsZero(e))
    return Extended{1};  // also 0^0
  if (CountsAsZero(b)) {
    if (e > 0)
      return Extended{0};  // +0 whatever the sign of the zero
    RunTimeError(errors::kIllegalFunctionCall);
  }
  const bool programExponent = e == Extended{2} || e == Extended{3};
  bool negate = false;
  if (b < 0) {
    const Extended wholeMagnitude = Abs(e);
    const bool whole = wholeMagnitude >= 1 && wholeMagnitude < ScaleByPowerOfTwo(1, 64) &&
                       RoundToWhole(wholeMagnitude) == wholeMagnitude;
    if (!whole)
      RunTimeError(errors::kIllegalFunctionCall);
    const Extended half = ScaleByPowerOfTwo(wholeMagnitude, -1);  // exact
    negate = programExponent ? e == Extended{3} : RoundToWhole(half) != half;  // odd
  }

  float narrow = 0;
  if (way != PowerWay::kBinary128First && way != PowerWay::kAlwaysCareful && programExponent &&
      IsBinary32(b, &narrow)) {
    const float magnitude = std::fabs(narrow);
    const SquareAndCube formed = FmaOf(way) == power_fast::Fma::kUnit ? SquareAndCubeWithUnit(magnitude)
                                                                       : SquareAndCubeInSoftware(magnitude);
    const Extended r = e == Extended{3} ? formed.cube : formed.square;
    return negate ? -r : r;
  }
  return CarefulSteps(b, e, negate, way);
}

FastFallbacks FastFallbackCount() { return fallbacks; }

// ---- The memo of recent bases --------------------------------------------------------------------

namespace power_parts {

Extended OfAny(Extended base, Extended exponent, bool clearFlags) {
  if (clearFlags)
    power_steps::ClearMemoTestFlags();
  return PowerBy(base, exponent, PowerWay::kFast);
}

thread_local constinit Memo memo;

namespace {

// memo.magnitudes[entry] = magnitude, written where SSE2 compares the entries as the four of its
// half at once: a look-up's 16-byte load right after a 4-byte store into it could not take the
// stored value from the store and would wait for the store to reach the cache.
void StoreMagnitude(int entry, std::uint32_t magnitude) {
#if defined(__SSE2__)
  auto* half = reinterpret_cast<__m128i*>(memo.magnitudes) + entry / 4;
  const __m128i lane = _mm_cmpeq_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(entry % 4));
  const __m128i kept = _mm_andnot_si128(lane, _mm_load_si128(half));
  _mm_store_si128(half, _mm_or_si128(kept, _mm_and_si128(lane, _mm_set1_epi32(static_cast<int>(magnitude)))));
#else
  memo.magnitudes[entry] = magnitude;
#endif
}

// A base's square and cube into the entry, and the one asked for (the cube of a negative base
// negated).
[[gnu::always_inline]] inline Extended Keep(int entry, std::uint32_t bits, bool square, Extended squared,
                                            Extended cubed) {
  const std::uint32_t magnitude = bits & 0x7FFFFFFF;
  StoreMagnitude(entry, magnitude);
  memo.squares[entry] = squared;
  memo.cubes[entry] = cubed;
  if (square)
    return squared;
  return bits != magnitude ? -cubed : cubed;
}

// Remember for a base whose steps the one pass cannot all take.
[[gnu::noinline, gnu::cold]] Extended KeepStepByStep(int entry, std::uint32_t bits, bool square,
                                                     power_fast::Fma fma) {
  const SquareAndCube formed = StepByStep(std::bit_cast<float>(bits & 0x7FFFFFFF), fma);
  return Keep(entry, bits, square, formed.square, formed.cube);
}

// Remember for either product unit. The step-by-step way is a call of its own, so that the one
// pass's results go from the x87 registers into their entries (an Extended value live where two
// ways join is stored and loaded back).
[[gnu::always_inline]] inline Extended FormAndKeep(std::uint32_t bits, bool square, power_fast::Fma fma) {
  const int entry = memo.next;
  memo.next = (memo.next + 1) & (kMemoSize - 1);
  const ProgramControlWord settings;
  const float magnitude = std::bit_cast<float>(bits & 0x7FFFFFFF);
  const power_fast::SquareAndCubeSteps steps = power_fast::OnePassKernel(magnitude);
  if (!steps.certain) [[unlikely]]
    return KeepStepByStep(entry, bits, square, fma);
  const SquareAndCube formed = FinishBoth(steps);
  return Keep(entry, bits, square, formed.square, formed.cube);
}
[[VELMORAS_FMA_UNIT]] Extended RememberWithUnit(std::uint32_t bits, bool square) {
  return FormAndKeep(bits, square, power_fast::Fma::kUnit);
}
Extended RememberInSoftware(std::uint32_t bits, bool square) {
  return FormAndKeep(bits, square, power_fast::Fma::kSoftware);
}

// The table of bases met before, behind the memo: kTableSize places, a base's place chosen by a hash
// of |b|'s bits, each holding the last base that came to it with its square and cube, by their fields
// (24 bytes a place, 384 KiB in all). It is taken from the allocator at the first base not in the
// memo, zero-filled (0, a zero base, is never kept), so only the places used are memory the run
// touches; without the memory there is no table and every new base is formed.
constexpr int kTableBits = 14;
constexpr std::size_t kTableSize = std::size_t{1} << kTableBits;
struct Kept {
  std::uint32_t magnitude;
  std::uint16_t squareTop, cubeTop;
  std::uint64_t squareSignificand, cubeSignificand;
};
static_assert(sizeof(Kept) == 24);

class KeptTable {
 public:
  KeptTable() = default;
  KeptTable(const KeptTable&) = delete;
  KeptTable& operator=(const KeptTable&) = delete;
  ~KeptTable() { std::free(places_); }

  // The place of a magnitude; nullptr when there is no table.
  Kept* PlaceOf(std::uint32_t magnitude) {
    if (places_ == nullptr) [[unlikely]] {
      if (tried_)
        return nullptr;
      tried_ = true;
      places_ = static_cast<Kept*>(std::calloc(kTableSize, sizeof(Kept)));
      if (places_ == nullptr)
        return nullptr;
    }
    return &places_[(magnitude * 0x9E3779B1u) >> (32 - kTableBits)];  // Fibonacci hashing
  }

 private:
  Kept* places_ = nullptr;
  bool tried_ = false;
};
thread_local KeptTable table;

}  // namespace

Extended Remember(std::uint32_t bits, bool square) {
  static const bool kUnit = power_fast::FmaUnitPresent();  // the processor's, asked once
  const std::uint32_t magnitude = bits & 0x7FFFFFFF;
  Kept* const place = table.PlaceOf(magnitude);
  if (place != nullptr && place->magnitude == magnitude) {
    const int entry = memo.next;
    memo.next = (memo.next + 1) & (kMemoSize - 1);
    const Extended squared = FromFields(FieldsOfWord(place->squareTop, place->squareSignificand));
    const Extended cubed = FromFields(FieldsOfWord(place->cubeTop, place->cubeSignificand));
    return Keep(entry, bits, square, squared, cubed);
  }
  const Extended result = kUnit ? RememberWithUnit(bits, square) : RememberInSoftware(bits, square);
  if (place != nullptr) {
    const int entry = (memo.next - 1) & (kMemoSize - 1);  // the entry just formed
    const ExtendedFields squared = FieldsOf(memo.squares[entry]);
    const ExtendedFields cubed = FieldsOf(memo.cubes[entry]);
    *place = Kept{magnitude, SignAndExponent(squared), SignAndExponent(cubed), squared.significand,
                  cubed.significand};
  }
  return result;
}

}  // namespace power_parts

Extended RememberBy(std::uint32_t bits, bool square, PowerWay way) {
  return FmaOf(way) == power_fast::Fma::kUnit ? power_parts::RememberWithUnit(bits, square)
                                               : power_parts::RememberInSoftware(bits, square);
}

}  // namespace velmoras
