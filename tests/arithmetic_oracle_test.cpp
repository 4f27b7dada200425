// The four Extended operations and the store to a Real, checked bit for bit against exact rational
// arithmetic (GMP) rounded by code of this file alone: to 64 bits over the Extended range with its
// subnormals, and to 24 bits over the Real range with its subnormals and its store limit.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lifecycle/run_time_error.h"
#include "numeric/extended_bits.h"
#include "numeric/real.h"
#include "numeric/x87.h"
#include "numeric_testing.h"
#include "tools/pattern_sweep.h"

namespace velmoras {
namespace {


// ---- Bit patterns ----------------------------------------------------------------------------------

std::string Hex(long double v) { return testing::HexExtended(v); }
std::string Hex32(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", bits);
  return text;
}
std::string FaultText(MessageId id) {
  char text[24];
  std::snprintf(text, sizeof text, "fault %04X", NormalMessageId(id));
  return text;
}

// ---- The model ---------------------------------------------------------------------------------

// The exact value of an Extended.
mpq_class Exact(long double v) {
  const ExtendedFields b = FieldsOf(v);
  const int biased = b.biasedExponent;
  const int scale = (biased == 0 ? 1 : biased) - 16383 - 63;
  mpz_class significand;
  mpz_import(significand.get_mpz_t(), 1, 1, 8, 0, 0, &b.significand);
  mpq_class q(significand);
  if (scale >= 0)
    mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), scale);
  else
    mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), -scale);
  return b.negative ? mpq_class(-q) : q;
}

long Length(const mpz_class& z) { return z == 0 ? 0 : static_cast<long>(mpz_sizeinbase(z.get_mpz_t(), 2)); }

// A binary floating-point format: precision bits, the quantum of its subnormals, and the power of two
// a rounded magnitude must stay below.
struct Format {
  int precision;
  long smallestQuantum;
  long overflowAt;
};
constexpr Format kExtended{64, -16445, 16384};
constexpr Format kBinary32{24, -149, 128};

// |v| rounded to nearest even in the format: whole * 2^quantum, or nullopt when it reaches overflowAt.
struct Magnitude {
  mpz_class whole;
  long quantum = 0;
};

std::optional<Magnitude> RoundMagnitude(const mpq_class& v, const Format& format) {
  const mpz_class num = abs(v.get_num());
  const mpz_class& den = v.get_den();
  // exponent = floor(log2 |v|)
  long exponent = Length(num) - Length(den);
  mpz_class shifted = den;
  if (exponent >= 0)
    shifted <<= exponent;
  mpz_class scaledNum = num;
  if (exponent < 0)
    scaledNum <<= -exponent;
  if (scaledNum < shifted)
    --exponent;
  const long quantum = std::max(exponent - (format.precision - 1), format.smallestQuantum);
  mpz_class top = num, bottom = den;  // |v| / 2^quantum = top / bottom
  if (quantum >= 0)
    bottom <<= quantum;
  else
    top <<= -quantum;
  mpz_class whole, rest;
  mpz_tdiv_qr(whole.get_mpz_t(), rest.get_mpz_t(), top.get_mpz_t(), bottom.get_mpz_t());
  const int side = cmp(rest * 2, bottom);
  if (side > 0 || (side == 0 && mpz_odd_p(whole.get_mpz_t())))
    ++whole;
  if (whole != 0 && Length(whole) - 1 + quantum >= format.overflowAt)
    return std::nullopt;
  return Magnitude{whole, quantum};
}

ExtendedFields EncodeExtended(bool negative, const Magnitude& m) {
  ExtendedFields b;
  b.negative = negative;
  if (m.whole == 0)
    return b;
  const long length = Length(m.whole);
  const long exponent = length - 1 + m.quantum;
  mpz_class significand = m.whole;
  if (exponent >= -16382) {
    if (length > 64)
      significand >>= length - 64;  // a carry made 2^64: the low bits are zero
    else
      significand <<= 64 - length;
    b.biasedExponent = static_cast<std::uint16_t>(exponent + kExtendedBias);
  } else {
    significand <<= m.quantum + 16445;  // subnormal: the value is significand * 2^-16445
  }
  mpz_export(&b.significand, nullptr, 1, 8, 0, 0, significand.get_mpz_t());
  return b;
}

std::uint32_t EncodeBinary32(bool negative, const Magnitude& m) {
  std::uint32_t bits = negative ? 0x80000000u : 0;
  if (m.whole == 0)
    return bits;
  const long length = Length(m.whole);
  const long exponent = length - 1 + m.quantum;
  if (exponent >= -126) {
    const mpz_class significand = length > 24 ? mpz_class(m.whole >> (length - 24)) : mpz_class(m.whole << (24 - length));
    bits |= static_cast<std::uint32_t>(exponent + 127) << 23;
    bits |= static_cast<std::uint32_t>(significand.get_ui()) & 0x7FFFFF;
  } else {
    bits |= static_cast<std::uint32_t>(mpz_class(m.whole << (m.quantum + 149)).get_ui());
  }
  return bits;
}

// What an operation gives by the model: an Extended or a fault.
struct ModelResult {
  std::optional<MessageId> fault;
  long double value = 0;
};

// The exact result rounded to an Extended; zeroSign is the sign IEEE gives an exact zero.
ModelResult RoundToExtended(const mpq_class& exact, bool zeroSign) {
  const std::optional<Magnitude> m = RoundMagnitude(exact, kExtended);
  if (!m)
    return {NormalMessageId(errors::kOverflow), 0};
  const bool negative = exact == 0 ? zeroSign : exact < 0;
  return {std::nullopt, ExtendedFrom(EncodeExtended(negative, *m))};
}

enum class Operation { kAdd, kSubtract, kMultiply, kDivide };
constexpr const char* kOperationName[] = {"+", "-", "*", "/"};

ModelResult ModelOperation(Operation op, long double a, long double b) {
  const mpq_class x = Exact(a), y = Exact(b);
  const bool aNegative = std::signbit(a), bNegative = std::signbit(b);
  switch (op) {
    case Operation::kAdd:
      return RoundToExtended(x + y, aNegative && bNegative);
    case Operation::kSubtract:
      return RoundToExtended(x - y, aNegative && !bNegative);
    case Operation::kMultiply:
      return RoundToExtended(x * y, aNegative != bNegative);
    case Operation::kDivide:
      if (y == 0)
        return {NormalMessageId(x == 0 ? errors::kOverflow : errors::kDivisionByZero), 0};
      return RoundToExtended(x / y, aNegative != bNegative);
  }
  return {};
}

// The store by the model: the bits of the Real, or the fault.
std::string ModelStore(long double v) {
  const std::optional<Magnitude> m = RoundMagnitude(Exact(v), kBinary32);
  if (!m)
    return FaultText(errors::kOverflow);
  return Hex32(EncodeBinary32(std::signbit(v), *m));
}

// ---- The program ---------------------------------------------------------------------------------

ModelResult ProgramOperation(Operation op, long double a, long double b) {
  ModelResult r;
  r.fault = Intercept([&] {
    const Extended x{a}, y{b};
    switch (op) {
      case Operation::kAdd: r.value = (x + y).value; break;
      case Operation::kSubtract: r.value = (x - y).value; break;
      case Operation::kMultiply: r.value = (x * y).value; break;
      case Operation::kDivide: r.value = (x / y).value; break;
    }
  });
  return r;
}

std::string ProgramStore(long double v) {
  std::uint32_t bits = 0;
  const std::optional<MessageId> fault = Intercept([&] { bits = Real(Extended{v}).Bits(); });
  return fault ? FaultText(*fault) : Hex32(bits);
}

std::string Show(const ModelResult& r) { return r.fault ? FaultText(*r.fault) : Hex(r.value); }

// ---- Edge-heavy operands ---------------------------------------------------------------------------

long double Make(bool negative, int exponent, std::uint64_t significand) {  // normal: top bit set
  return ExtendedFrom({negative, static_cast<std::uint16_t>(exponent + kExtendedBias), significand | (1ull << 63)});
}

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  // One operand of a kind picked at random.
  long double One() {
    const bool negative = random_() & 1;
    switch (random_() % 12) {
      case 0: {  // any binary32, subnormals included
        const std::uint32_t bits = static_cast<std::uint32_t>(random_()) & 0x7F7FFFFF;
        float f;
        std::memcpy(&f, &bits, 4);
        return negative ? -f : f;
      }
      case 1: {  // a binary32 subnormal
        const std::uint32_t bits = static_cast<std::uint32_t>(random_()) & 0x007FFFFF;
        float f;
        std::memcpy(&f, &bits, 4);
        return negative ? -f : f;
      }
      case 2: {  // next to the store limit 2^128 - 2^103, or to the largest Real
        const long double base = random_() & 1 ? 0x1p128L - 0x1p103L : 0x1p128L - 0x1p104L;
        const long double v = base + static_cast<long double>(static_cast<int>(random_() % 9) - 4) * 0x1p64L;
        return negative ? -v : v;
      }
      case 3: {  // a 24-bit tie, exact or one 64-bit unit off
        const std::uint64_t sig = (random_() | (1ull << 63)) & ~((1ull << 40) - 1);
        const std::uint64_t tail = (1ull << 39) + static_cast<std::uint64_t>(static_cast<int>(random_() % 3) - 1);
        return Make(negative, Exponent(-150, 130), sig | tail);
      }
      case 4:  // an Extended subnormal
        return ExtendedFrom({negative, 0, (random_() >> (random_() % 64)) & ~(1ull << 63)});
      case 5:  // anywhere in the Extended range
        return Make(negative, Exponent(-16382, 16383), random_());
      case 6:  // the two ends of the Extended range
        return Make(negative, random_() & 1 ? Exponent(16300, 16383) : Exponent(-16382, -16300), random_());
      case 7:  // a short significand: products of two are exact or fall on ties
        return Make(negative, Exponent(-70, 70), random_() << (31 + random_() % 10));
      case 8:  // small whole numbers, and zeros
        return negative ? -static_cast<long double>(random_() % 8) : static_cast<long double>(random_() % 8);
      default:  // an ordinary Extended
        return Make(negative, Exponent(-100, 100), random_());
    }
  }

  // A pair, sometimes built so that the exact sum or product lies on or next to a 64-bit tie.
  std::pair<long double, long double> Pair() {
    switch (random_() % 8) {
      case 0: {  // a + half a unit of a (+/- one unit further down)
        const long double a = One();
        const int biased = FieldsOf(a).biasedExponent;
        if (biased < 100)
          return {a, One()};
        const int exponent = biased - kExtendedBias - 64;
        long double half = std::ldexp(1.0L, exponent);
        if (random_() % 3 == 0)
          half += std::ldexp(static_cast<long double>(static_cast<int>(random_() % 3) - 1), exponent - 60);
        return {a, random_() & 1 ? half : -half};
      }
      case 1: {  // two odd significands of 33 and 32 bits: a 64- or 65-bit product, a tie when 65
        const std::uint64_t x = (random_() >> 31) | 1 | (1ull << 32);
        const std::uint64_t y = (random_() >> 32) | 1 | (1ull << 31);
        return {std::ldexp(static_cast<long double>(x), Exponent(-8000, 8000)),
                std::ldexp(static_cast<long double>(y), Exponent(-8000, 8000))};
      }
      case 2:  // a quotient or product into the subnormal range
        return {Make(random_() & 1, Exponent(-16382, -16300), random_()),
                random_() & 1 ? std::ldexp(1.0L, Exponent(1, 120)) : Make(false, Exponent(-200, 200), random_())};
      case 3:  // results next to the top of the range
        return {Make(random_() & 1, Exponent(16000, 16383), random_()), Make(false, Exponent(-1, 383), random_())};
      default:
        return {One(), One()};
    }
  }

 private:
  int Exponent(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::mt19937_64 random_;
};

// ---- The check ---------------------------------------------------------------------------------

// Checks count pairs, each under all four operations with the store of each result and of the
// operands, on all cores. Returns the first differences.
std::vector<std::string> CheckPairs(std::uint64_t count, std::uint64_t seed) {
  tools::SweepTime time;
  const auto tallies = tools::SlicesOnEveryCore<std::vector<std::string>>(
      count,
      [&](std::uint64_t first, std::uint64_t last, unsigned slice, std::vector<std::string>& mine) {
        SetUpExtendedArithmetic();
        Operands operands(seed + slice);
        auto note = [&](std::string text) {
          if (mine.size() < 20)
            mine.push_back(std::move(text));
        };
        for (std::uint64_t i = first; i < last; ++i) {
          const auto [a, b] = operands.Pair();
          for (const long double operand : {a, b})
            if (ProgramStore(operand) != ModelStore(operand))
              note("store " + Hex(operand) + ": " + ProgramStore(operand) + ", model " + ModelStore(operand));
          for (const Operation op : {Operation::kAdd, Operation::kSubtract, Operation::kMultiply, Operation::kDivide}) {
            const ModelResult got = ProgramOperation(op, a, b);
            const ModelResult want = ModelOperation(op, a, b);
            const std::string where = Hex(a) + " " + kOperationName[static_cast<int>(op)] + " " + Hex(b);
            if (Show(got) != Show(want)) {
              note(where + " = " + Show(got) + ", model " + Show(want));
            } else if (!got.fault && ProgramStore(got.value) != ModelStore(got.value)) {
              note("store of " + where + ": " + ProgramStore(got.value) + ", model " + ModelStore(got.value));
            }
          }
        }
      },
      time);
  std::vector<std::string> failures;
  for (const auto& mine : tallies)
    for (const auto& m : mine)
      if (failures.size() < 20)
        failures.push_back(m);
  return failures;
}

// The model itself, on values whose rounding is known.
TEST(ArithmeticOracleTest, ModelRoundsKnownValues) {
  EXPECT_EQ(ModelStore(0x1p128L - 0x1p103L), FaultText(errors::kOverflow));
  EXPECT_EQ(ModelStore(0x1p128L - 0x1p104L), Hex32(0x7F7FFFFF));
  EXPECT_EQ(ModelStore(0x1p-150L), Hex32(0));
  EXPECT_EQ(ModelStore(0x3p-150L), Hex32(2));
  EXPECT_EQ(ModelStore(-1.5L), Hex32(0xBFC00000));
  EXPECT_EQ(Show(ModelOperation(Operation::kAdd, 1, 0x1p-64L)), Hex(1.0L));
  EXPECT_EQ(Show(ModelOperation(Operation::kAdd, 1 + 0x1p-63L, 0x1p-64L)), Hex(1 + 0x1p-62L));
  EXPECT_EQ(Show(ModelOperation(Operation::kDivide, 0x1p-16445L, 2)), Hex(0.0L));
  EXPECT_EQ(Show(ModelOperation(Operation::kSubtract, 1, 1)), Hex(0.0L));
  EXPECT_EQ(Show(ModelOperation(Operation::kAdd, -0.0L, -0.0L)), Hex(-0.0L));
}

TEST(ArithmeticOracleTest, MillionPairsAgreeBitForBit) {
  for (const std::string& f : CheckPairs(1'000'000, 0xa217))
    ADD_FAILURE() << f;
}

TEST(ArithmeticOracleTest, DISABLED_HundredMillionPairsAgreeBitForBit) {
  for (const std::string& f : CheckPairs(100'000'000, 0x10a9))
    ADD_FAILURE() << f;
}

}  // namespace
}  // namespace velmoras
