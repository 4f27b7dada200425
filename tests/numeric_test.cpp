// The fixed points of the numeric model: the faults of division and of the other operations, the
// store's rounding and limit, RoundToIndex and ExceedsLimit. Results are compared as hex bits.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "errors/run_time_error.h"
#include "numeric/real.h"
#include "numeric/settings.h"
#include "numeric_testing.h"

namespace velmoras {
namespace {


std::string Hex(long double v) { return testing::HexExtended(v); }

using testing::FaultText;
using testing::Hex32;

// What a computation ends with, as text: its result in hex (show) or the fault it raised.
template <class Compute, class Show>
std::string Outcome(Compute compute, Show show) {
  std::string shown;
  const std::optional<MessageId> fault = Intercept([&] { shown = show(compute()); });
  return fault ? FaultText(*fault) : shown;
}

std::string ExtendedOutcome(Extended (*operation)(Extended, Extended), long double a, long double b) {
  return Outcome([&] { return operation(Extended{a}, Extended{b}); }, [](Extended v) { return Hex(ToLongDouble(v)); });
}

Extended Add(Extended a, Extended b) { return a + b; }
Extended Subtract(Extended a, Extended b) { return a - b; }
Extended Multiply(Extended a, Extended b) { return a * b; }
Extended Divide(Extended a, Extended b) { return a / b; }

constexpr long double kLargest = testing::kLargestExtended;
constexpr long double kSmallestSubnormal = testing::kSmallestExtended;  // 2^-16445

// ---- Operations ------------------------------------------------------------------------------------

struct OperationCase {
  const char* name;
  Extended (*operation)(Extended, Extended);
  long double a;
  long double b;
  std::string want;
};

TEST(NumericTest, OperationFaults) {
  const OperationCase cases[] = {
      {"7 / 0", Divide, 7, 0, FaultText(errors::kDivisionByZero)},
      {"-7 / 0", Divide, -7, 0, FaultText(errors::kDivisionByZero)},
      {"7 / -0", Divide, 7, -0.0L, FaultText(errors::kDivisionByZero)},
      {"0 / 0", Divide, 0, 0, FaultText(errors::kOverflow)},  // invalid, not a division by zero
      {"-0 / 0", Divide, -0.0L, 0, FaultText(errors::kOverflow)},
      {"0 / -0", Divide, 0, -0.0L, FaultText(errors::kOverflow)},
      // a subnormal divisor is not zero
      {"2^-16400 / 2^-16445", Divide, 0x1p-16400L, kSmallestSubnormal, Hex(0x1p45L)},
      {"0 / 2^-16445", Divide, 0, kSmallestSubnormal, Hex(0)},
      {"1 / 2^-16445", Divide, 1, kSmallestSubnormal, FaultText(errors::kOverflow)},  // too large
      // leaving the Extended range
      {"max + max", Add, kLargest, kLargest, FaultText(errors::kOverflow)},
      {"-max - max", Subtract, -kLargest, kLargest, FaultText(errors::kOverflow)},
      {"max * 2", Multiply, kLargest, 2, FaultText(errors::kOverflow)},
      {"max / 0.5", Divide, kLargest, 0.5L, FaultText(errors::kOverflow)},
      // underflow is no fault: the result becomes subnormal or zero
      {"2^-16382 * 2^-63", Multiply, 0x1p-16382L, 0x1p-63L, Hex(kSmallestSubnormal)},
      {"2^-16445 / 2", Divide, kSmallestSubnormal, 2, Hex(0)},  // the tie goes to even: zero
      {"3*2^-16445 / 2", Divide, 3 * kSmallestSubnormal, 2, Hex(2 * kSmallestSubnormal)},
  };
  for (const OperationCase& c : cases)
    EXPECT_EQ(ExtendedOutcome(c.operation, c.a, c.b), c.want) << c.name;
}

// ---- The store -------------------------------------------------------------------------------------

struct StoreCase {
  const char* name;
  long double value;
  std::string want;
};

std::string Stored(long double v) {
  return Outcome([&] { return Real(Extended{v}); }, [](Real r) { return Hex32(r.Bits()); });
}

TEST(NumericTest, StoreRoundsOnceAndFaultsAtTheLimit) {
  const long double kLimit = 0x1p128L - 0x1p103L;
  const StoreCase cases[] = {
      {"2^128 - 2^103", kLimit, FaultText(errors::kOverflow)},
      {"-(2^128 - 2^103)", -kLimit, FaultText(errors::kOverflow)},
      {"the next Extended below the limit", ToLongDouble(NextDown(Extended{kLimit})), Hex32(0x7F7FFFFF)},
      {"largest Real", 0x1p128L - 0x1p104L, Hex32(0x7F7FFFFF)},
      {"largest Extended", kLargest, FaultText(errors::kOverflow)},
      // ties at 24 bits go to even; a 64-bit tail just past the tie does not
      {"1 + 2^-24", 1 + 0x1p-24L, Hex32(0x3F800000)},
      {"1 + 3 * 2^-24", 1 + 0x3p-24L, Hex32(0x3F800002)},
      {"1 + 2^-24 + 2^-63", 1 + 0x1p-24L + 0x1p-63L, Hex32(0x3F800001)},
      {"-(1 + 2^-24 - 2^-64)", -(1 + 0x1p-24L - 0x1p-64L), Hex32(0xBF800000)},
      // below the normal range: subnormal or zero, without report
      {"2^-149", 0x1p-149L, Hex32(0x00000001)},
      {"2^-150", 0x1p-150L, Hex32(0x00000000)},  // tie: to even, zero
      {"2^-150 + 2^-200", 0x1p-150L + 0x1p-200L, Hex32(0x00000001)},
      {"3 * 2^-150", 0x3p-150L, Hex32(0x00000002)},
      {"2^-126 - 2^-150", 0x1p-126L - 0x1p-150L, Hex32(0x00800000)},  // tie rounds up into normal
      {"2^-16445", kSmallestSubnormal, Hex32(0x00000000)},
  };
  for (const StoreCase& c : cases)
    EXPECT_EQ(Stored(c.value), c.want) << c.name;
}

// Intermediate results are Extended: only the store rounds to a Real and checks its range.
TEST(NumericTest, OnlyTheStoreLeavesExtended) {
  const Real big = Real::FromFloat(1e20f);
  const Real small = Real::FromFloat(1e-20f);
  const Real tiny = Real::FromFloat(1e-30f);
  EXPECT_EQ(Outcome([&] { return Real((big * big) / big); }, [](Real r) { return Hex32(r.Bits()); }),
            Hex32(big.Bits()));
  EXPECT_EQ(Outcome([&] { return Real(big * big); }, [](Real r) { return Hex32(r.Bits()); }),
            FaultText(errors::kOverflow));
  // The product of two 24-bit significands is exact in a double; its rounding to float is the
  // correctly rounded subnormal.
  const float nearTenToMinus40 = static_cast<float>(static_cast<double>(1e-20f) * static_cast<double>(1e-20f));
  EXPECT_EQ(std::fpclassify(nearTenToMinus40), FP_SUBNORMAL);
  std::uint32_t want = 0;
  std::memcpy(&want, &nearTenToMinus40, 4);
  EXPECT_EQ(Outcome([&] { return Real(small * small); }, [](Real r) { return Hex32(r.Bits()); }),
            Hex32(want));
  EXPECT_EQ(Outcome([&] { return Real(tiny * tiny); }, [](Real r) { return Hex32(r.Bits()); }),
            Hex32(0x00000000));
}

// ---- RoundToIndex ----------------------------------------------------------------------------------

struct IndexCase {
  long double value;
  std::string want;
};

std::string Whole(int v) { return std::to_string(v); }

TEST(NumericTest, RoundToIndex) {
  const IndexCase cases[] = {
      {0.5L, Whole(0)},
      {1.5L, Whole(2)},
      {2.5L, Whole(2)},
      {3.5L, Whole(4)},
      {2.6L, Whole(3)},
      {-0.5L, Whole(0)},
      {-0.6L, Whole(-1)},
      {-1.5L, Whole(-2)},
      {-0.0L, Whole(0)},
      {32767.4L, Whole(32767)},
      {ToLongDouble(NextDown(Extended{32767.5L})), Whole(32767)},
      {32767.5L, FaultText(errors::kOverflow)},
      {40000, FaultText(errors::kOverflow)},
      {-32768.5L, Whole(-32768)},
      {ToLongDouble(NextDown(Extended{-32768.5L})), FaultText(errors::kOverflow)},
      {-32768.6L, FaultText(errors::kOverflow)},
      {1e4000L, FaultText(errors::kOverflow)},
  };
  for (const IndexCase& c : cases)
    EXPECT_EQ(Outcome([&] { return RoundToIndex(Extended{c.value}); }, [](Index i) { return Whole(i); }), c.want)
        << Hex(c.value);
}

// A stored position is rounded from its bits: the same index, or the same fault, as the Extended
// rounding of the same value. Every half-way point of the index range and a little beyond, with its
// two binary32 neighbours, and a sweep through every exponent.
TEST(NumericTest, RoundToIndexOfARealIsThatOfItsExtended) {
  std::vector<float> values = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-38f, 3e38f, -3e38f, 65536.0f, -65536.0f};
  for (int twice = -65540; twice <= 65540; ++twice) {
    const float v = static_cast<float>(twice) / 2;
    values.insert(values.end(), {v, std::nextafter(v, -1e9f), std::nextafter(v, 1e9f)});
  }
  for (std::uint32_t bits = 0; bits < 0xFF000000u; bits += 0x00012345u) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v))  // a Real is never an infinity or a NaN
      values.push_back(v);
  }
  const auto show = [](Index i) { return Whole(i); };
  for (const float v : values) {
    const Real stored = Real::FromFloat(v);
    EXPECT_EQ(Outcome([&] { return RoundToIndex(stored); }, show),
              Outcome([&] { return RoundToIndex(Extended{stored}); }, show))
        << Hex32(stored.Bits());
  }
}

// ---- ExceedsLimit ----------------------------------------------------------------------------------

struct LimitCase {
  float counter;
  float limit;
  bool exceeds;
};

TEST(NumericTest, ExceedsLimit) {
  const LimitCase cases[] = {
      {3, 3, false},  // equal: the pass runs
      {3, 2.9999998f, true},
      {2.9999998f, 3, false},
      {-0.0f, 0.0f, false},
      {0.0f, -0.0f, false},
      {1, 0, true},  // a loop from 1 to 0 runs no pass
      {0x1p-149f, 0, true},
      {-1, -2, true},
  };
  for (const LimitCase& c : cases)
    EXPECT_EQ(ExceedsLimit(Real::FromFloat(c.counter), Real::FromFloat(c.limit)), c.exceeds)
        << Hex32(Real::FromFloat(c.counter).Bits()) << " vs " << Hex32(Real::FromFloat(c.limit).Bits());
}

}  // namespace
}  // namespace velmoras
