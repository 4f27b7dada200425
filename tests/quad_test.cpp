// The program's binary128 against MPFR, bit for bit: + - * /, the fused multiply-add, the comparisons
// and the conversions, on edge operands (zeros, subnormals, the ends of the range, ties, cancellation)
// and weighted random ones. MPFR rounds at 113 bits within binary128's exponent range, subnormals
// included (mpfr_subnormalize), so its result is the IEEE one.
#include "numeric/quad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "mpfr_quad.h"
#include "numeric_testing.h"

namespace velmoras {
namespace {

std::string Hex(Quad q) {
  char text[40];
  std::snprintf(text, sizeof text, "%016" PRIX64 "%016" PRIX64, static_cast<std::uint64_t>(q.bits >> 64),
                static_cast<std::uint64_t>(q.bits));
  return text;
}

Quad Of(bool negative, int biased, SoftWide fraction) {
  return Quad::FromBits((SoftWide{negative} << 127) | (SoftWide{static_cast<std::uint64_t>(biased)} << 112) |
                        (fraction & ((SoftWide{1} << 112) - 1)));
}

// Operands: edges first, then random ones of several kinds.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {
    const SoftWide all = (SoftWide{1} << 112) - 1;
    for (const bool negative : {false, true})
      for (const auto& [biased, fraction] : std::vector<std::pair<int, SoftWide>>{
               {0, 0}, {0, 1}, {0, 2}, {0, all}, {1, 0}, {1, 1}, {2, 0},  // zero, subnormals, the least normals
               {16383, 0}, {16383, 1}, {16382, all}, {16384, SoftWide{1} << 111},  // 1, its neighbours, 3
               {32766, all}, {32766, 0}, {32765, all}, {8000, 0}, {24000, all}})  // the largest, halves of the range
        edges_.push_back(Of(negative, biased, fraction));
  }

  const std::vector<Quad>& Edges() const { return edges_; }

  Quad Any() {
    const bool negative = random_() & 1;
    SoftWide fraction = (SoftWide{random_()} << 64) | random_();
    switch (random_() % 8) {
      case 0: return Of(negative, static_cast<int>(random_() % 32767), fraction);  // any finite
      case 1: return Of(negative, static_cast<int>(random_() % 4), fraction);       // subnormal or the least
      case 2: return Of(negative, 32766 - static_cast<int>(random_() % 4), fraction);  // the largest binades
      case 3: fraction &= ~((SoftWide{1} << (random_() % 112)) - 1);  // few significant bits: ties, exact
        return Of(negative, 16383 + static_cast<int>(random_() % 80) - 40, fraction);
      case 4: return edges_[random_() % edges_.size()];
      case 5: return Of(negative, 8191 + static_cast<int>(random_() % 30), fraction);  // products near the subnormals
      default: return Of(negative, 16383 + static_cast<int>(random_() % 240) - 120, fraction);
    }
  }

  // A second operand near the first: cancellation, carries, far and near alignments.
  Quad Near(Quad a) {
    switch (random_() % 4) {
      case 0: return -Quad::FromBits(a.bits + (random_() % 5) - 2);  // next to -a: cancellation
      case 1: {
        const int biased = static_cast<int>((a.bits >> 112) & 0x7FFF);
        const int shifted = std::clamp(biased - static_cast<int>(random_() % 130), 0, 32766);
        return Of(random_() & 1, shifted, (SoftWide{random_()} << 64) | random_());
      }
      case 2: return Quad::FromBits(a.bits ^ (SoftWide{1} << (random_() % 113)));  // one bit apart
      default: return Any();
    }
  }

  std::uint64_t Bits() { return random_(); }

 private:
  std::mt19937_64 random_;
  std::vector<Quad> edges_;
};

// MPFR at binary128's precision and exponent range (an exact MPFR value x = 0.1... 2^e with e from
// -16493, the least subnormal, to 16384), restored when done.
class Binary128Range {
 public:
  Binary128Range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(-16493);
    mpfr_set_emax(16384);
  }
  ~Binary128Range() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }

 private:
  mpfr_exp_t emin_, emax_;
};

struct Mp {
  explicit Mp(mpfr_prec_t precision) { mpfr_init2(value, precision); }
  ~Mp() { mpfr_clear(value); }
  operator mpfr_ptr() { return value; }
  mpfr_t value;
};

enum class Operation { kAdd, kSubtract, kMultiply, kDivide, kFma };
const char* Name(Operation op) {
  static const char* const kNames[] = {"+", "-", "*", "/", "fma"};
  return kNames[static_cast<int>(op)];
}

Quad Program(Operation op, Quad a, Quad b, Quad c) {
  switch (op) {
    case Operation::kAdd: return a + b;
    case Operation::kSubtract: return a - b;
    case Operation::kMultiply: return a * b;
    case Operation::kDivide: return a / b;
    case Operation::kFma: return FusedMultiplyAdd(a, b, c);
  }
  return {};
}

// MPFR's binary128 result (under Binary128Range); an infinity beyond the range.
Quad Oracle(Operation op, Quad a, Quad b, Quad c) {
  Mp x(113), y(113), z(113), r(113);
  testing::MpfrSetQuad(x, a);
  testing::MpfrSetQuad(y, b);
  testing::MpfrSetQuad(z, c);
  int inexact = 0;
  switch (op) {
    case Operation::kAdd: inexact = mpfr_add(r, x, y, MPFR_RNDN); break;
    case Operation::kSubtract: inexact = mpfr_sub(r, x, y, MPFR_RNDN); break;
    case Operation::kMultiply: inexact = mpfr_mul(r, x, y, MPFR_RNDN); break;
    case Operation::kDivide: inexact = mpfr_div(r, x, y, MPFR_RNDN); break;
    case Operation::kFma: inexact = mpfr_fma(r, x, y, z, MPFR_RNDN); break;
  }
  mpfr_subnormalize(r, inexact, MPFR_RNDN);
  return testing::MpfrGetQuad(r);
}

void Check(Operation op, Quad a, Quad b, Quad c, std::vector<std::string>& failures) {
  if (op == Operation::kDivide && b == 0) return;  // never divided by: Power tests its divisors
  if (!quad_detail::IsFinite(a) || !quad_detail::IsFinite(b) || !quad_detail::IsFinite(c)) return;  // never operands
  const Quad got = Program(op, a, b, c);
  const Quad want = Oracle(op, a, b, c);
  // A zero result's sign is IEEE's too (x - x is +0; -0 + -0 is -0).
  if (got.bits != want.bits && failures.size() < 20)
    failures.push_back(std::string(Name(op)) + " " + Hex(a) + " " + Hex(b) + (op == Operation::kFma ? " " + Hex(c) : "") +
                       ": " + Hex(got) + ", MPFR " + Hex(want));
}

void ExpectNoFailures(const std::vector<std::string>& failures) {
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

TEST(Quad, OperationsMatchMpfrOnEdgeAndRandomOperands) {
  const Binary128Range range;
  Operands operands(0x9a4d);
  std::vector<std::string> failures;
  const auto& edges = operands.Edges();
  for (const Quad a : edges)
    for (const Quad b : edges)
      for (const Operation op : {Operation::kAdd, Operation::kSubtract, Operation::kMultiply, Operation::kDivide})
        Check(op, a, b, 0, failures);
  // Half a unit of a, or just more or less than half (k bits further down): the ties and the
  // sticky bits that break them.
  for (const int biased : {200, 16383, 16400, 32000})
    for (const SoftWide fraction : {SoftWide{0}, SoftWide{1}, SoftWide{2}, SoftWide{12345}})
      for (const int k : {0, 1, 2, 13, 14, 50, 100, 111, 112})
        for (const bool below : {false, true}) {
          const Quad a = Of(false, biased, fraction);
          const SoftWide offset = k == 0 ? 0 : SoftWide{1} << (112 - k);
          const Quad b = below ? Of(false, biased - 114, ((SoftWide{1} << 112) - 1) - (offset == 0 ? 0 : offset * 2 - 1))
                               : Of(false, biased - 113, offset);
          for (const Quad x : {b, -b}) {
            Check(Operation::kAdd, a, x, 0, failures);
            Check(Operation::kSubtract, a, x, 0, failures);
            Check(Operation::kFma, a, Quad(1), x, failures);
          }
        }
  for (std::uint64_t i = 0; i < testing::RandomCount(300'000); ++i) {
    const Quad a = operands.Any();
    const Quad b = i % 2 ? operands.Near(a) : operands.Any();
    for (const Operation op : {Operation::kAdd, Operation::kSubtract, Operation::kMultiply, Operation::kDivide})
      Check(op, a, b, 0, failures);
  }
  ExpectNoFailures(failures);
}

// The fused multiply-add: c against the product's own magnitude (the rest of a rounded product, as
// TwoProduct forms it), near it with the other sign, and anywhere.
TEST(Quad, FusedMultiplyAddMatchesMpfr) {
  const Binary128Range range;
  Operands operands(0xf3a);
  std::vector<std::string> failures;
  for (std::uint64_t i = 0; i < testing::RandomCount(300'000); ++i) {
    const Quad a = operands.Any();
    const Quad b = i % 3 == 0 ? operands.Any() : Quad::FromBits(operands.Any().bits & ~(SoftWide{0x7FFF} << 112)) +
                                                     Of(false, 16383, 0);  // b in [1, 2]: products in range
    Quad c = operands.Any();
    if (i % 3 == 1) c = -(a * b);  // the rest of the rounded product
    if (i % 3 == 2) c = operands.Near(a * b);
    Check(Operation::kFma, a, b, c, failures);
  }
  for (const Quad a : operands.Edges())
    for (const Quad b : operands.Edges())
      for (const Quad c : {Quad(0), -Quad(0), Quad(1), -(a * b)}) Check(Operation::kFma, a, b, c, failures);
  ExpectNoFailures(failures);
}

TEST(Quad, ComparisonsMatchMpfr) {
  Operands operands(0xc0de);
  std::vector<std::string> failures;
  Mp x(113), y(113);
  for (std::uint64_t i = 0; i < testing::RandomCount(100'000); ++i) {
    const Quad a = operands.Any();
    const Quad b = i % 4 == 0 ? a : i % 4 == 1 ? -a : operands.Near(a);
    testing::MpfrSetQuad(x, a);
    testing::MpfrSetQuad(y, b);
    const int want = mpfr_cmp(x, y);  // -0 and +0 are equal
    const int got = a < b ? -1 : a == b ? 0 : 1;
    if ((want > 0) - (want < 0) != got || (a <= b) != (want <= 0) || (a > b) != (want > 0))
      if (failures.size() < 20) failures.push_back(Hex(a) + " " + Hex(b));
  }
  ExpectNoFailures(failures);
}

// From binary64 and whole numbers exactly; to binary64 rounded once (with its subnormals and
// overflow); to Extended rounded once and back exactly.
TEST(Quad, ConversionsMatchMpfr) {
  Operands operands(0x5eed);
  std::vector<std::string> failures;
  auto fail = [&](const std::string& what) {
    if (failures.size() < 20) failures.push_back(what);
  };
  Mp x(113), back(113), extended(64);
  for (std::uint64_t i = 0; i < testing::RandomCount(200'000); ++i) {
    const std::uint64_t bits = operands.Bits();
    const double d = std::bit_cast<double>(bits);
    if (std::isfinite(d)) {
      testing::MpfrSetQuad(x, Quad(d));
      if (mpfr_cmp_d(x, d) != 0 || mpfr_signbit(x) != std::signbit(d)) fail("from double " + std::to_string(d));
    }
    const auto whole = static_cast<int>(static_cast<std::uint32_t>(bits));
    testing::MpfrSetQuad(x, Quad(whole));
    if (mpfr_cmp_si(x, whole) != 0) fail("from int " + std::to_string(whole));

    Quad q = operands.Any();
    if (i % 3 == 0) q = Of(q.bits >> 127 != 0, 16383 - 1100 + static_cast<int>(operands.Bits() % 2200), q.bits);
    testing::MpfrSetQuad(x, q);
    const double nearest = mpfr_get_d(x, MPFR_RNDN);  // MPFR rounds to binary64's subnormals too
    if (std::bit_cast<std::uint64_t>(NearestDouble(q)) != std::bit_cast<std::uint64_t>(nearest))
      fail("to double " + Hex(q));

    // To Extended: x 2^-quantum rounded to a whole number, ties to even, for the quantum of x's
    // 64-bit place (never below 2^-16445, the least subnormal's), and scaled back: exact here.
    if (mpfr_zero_p(x)) {
      mpfr_set(extended, x, MPFR_RNDN);
    } else {
      const long quantum = std::max<long>(mpfr_get_exp(x) - 64, -16445);
      mpfr_set_prec(extended, 200);
      mpfr_mul_2si(extended, x, -quantum, MPFR_RNDN);
      mpfr_rint(extended, extended, MPFR_RNDN);
      mpfr_mul_2si(extended, extended, quantum, MPFR_RNDN);
      if (mpfr_get_exp(extended) > 16384) mpfr_set_inf(extended, mpfr_signbit(x) ? -1 : 1);
    }
    const Extended rounded = RoundToExtended(q);
    if (mpfr_inf_p(extended)) {
      if (IsFinite(rounded)) fail("to Extended (an infinity) " + Hex(q));
      continue;
    }
    if (!IsFinite(rounded)) {
      fail("to Extended (not an infinity) " + Hex(q));
      continue;
    }
    testing::MpfrSetQuad(back, ToQuad(rounded));  // exact both ways
    if (mpfr_cmp(back, extended) != 0 || (mpfr_zero_p(back) && mpfr_signbit(back) != mpfr_signbit(x)))
      fail("to Extended " + Hex(q) + ": " + testing::HexExtended(FieldsOf(rounded)));
  }
  ExpectNoFailures(failures);
}

}  // namespace
}  // namespace velmoras
