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

#include "errors/run_time_error.h"
#include "numeric/real.h"
#include "numeric/settings.h"
#include "numeric_testing.h"
#include "oracle_operands.h"
#include "tools/pattern_sweep.h"

namespace velmoras {
namespace {
using testing::BitsOf;
using testing::FromBits;
using testing::Operands;


// ---- Bit patterns ----------------------------------------------------------------------------------

std::string Hex(long double v) { return testing::HexExtended(v); }
using testing::FaultText;
using testing::Hex32;

// ---- The model ---------------------------------------------------------------------------------

// The exact value of an Extended.
mpq_class Exact(long double v) {
  const ExtendedFields b = BitsOf(v);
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
  return {std::nullopt, FromBits(EncodeExtended(negative, *m))};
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
      case Operation::kAdd: r.value = ToLongDouble(x + y); break;
      case Operation::kSubtract: r.value = ToLongDouble(x - y); break;
      case Operation::kMultiply: r.value = ToLongDouble(x * y); break;
      case Operation::kDivide: r.value = ToLongDouble(x / y); break;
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
  return tools::FirstNotes(tallies);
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
  for (const std::string& f : CheckPairs(testing::RandomCount(1'000'000), 0xa217))
    ADD_FAILURE() << f;
}

TEST(ArithmeticOracleTest, DISABLED_HundredMillionPairsAgreeBitForBit) {
  for (const std::string& f : CheckPairs(100'000'000, 0x10a9))
    ADD_FAILURE() << f;
}

}  // namespace
}  // namespace velmoras
