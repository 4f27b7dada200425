// An edge's statements 61 to 66 both ways (app/section.h, numeric/products_way.h): the products way's
// values stay well inside their bound of the Power way's, statement by statement, on random and
// adversarial edges; every store the products way certifies is the Power way's; where a value lies
// within its bound of a midpoint the products way declines, and the Power way gives the routine's
// stores and faults at the routine's statement.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>

#include "app/section.h"
#include "errors/run_time_error.h"
#include "lifecycle/run.h"
#include "numeric/power.h"
#include "numeric/products_way.h"
#include "numeric/settings.h"
#include "numeric/unchecked.h"
#include "numeric_testing.h"

namespace velmoras {
namespace {

using testing::Hex32;

// The edge and the sums so far.
struct Edge {
  Real x1, x2, y1, y2;
  Real areaQy, areaQx, areaIx, areaIy;
};

// The six statements as the routine writes them, for either way's operands and powers.
template <class Value, class Powers>
auto Statements(const Edge& e, Value x1, Value x2, Value y1, Value y2, const Powers& px1, const Powers& px2,
                const Powers& py1, const Powers& py2) {
  using Result = decltype(((y2 - y1) * ((px1.square + x1 * x2) + px2.square)) / 6 + e.areaQy);
  return std::array<Result, 6>{
      ((y2 - y1) * ((px1.square + x1 * x2) + px2.square)) / 6 + e.areaQy,
      ((x1 - x2) * ((py1.square + y1 * y2) + py2.square)) / 6 + e.areaQx,
      ((x1 - x2) * (((py1.cube + py1.square * y2) + py2.square * y1) + py2.cube)) / 12 + e.areaIx,
      ((y2 - y1) * (((px1.cube + px1.square * x2) + px2.square * x1) + px2.cube)) / 12 + e.areaIy,
      (py2.square * 9 + (6 * y1) * y2) + py1.square * 3,
      (py1.square * 9 + (6 * y1) * y2) + py2.square * 3};
}

struct PowerPowers {
  Unchecked square, cube;
};
PowerPowers PowerPowersOf(Real v) { return {Power(v, 2), Power(v, 3)}; }

std::array<Unchecked, 6> ByPower(const Edge& e) {
  return Statements<Unchecked>(e, e.x1, e.x2, e.y1, e.y2, PowerPowersOf(e.x1), PowerPowersOf(e.x2),
                               PowerPowersOf(e.y1), PowerPowersOf(e.y2));
}
// The store of a products way's value (which the caller knows to be in range).
Real StoreOf(double value) { return Real(FromDouble(value)); }

std::array<Bounded, 6> ByProducts(const Edge& e) {
  return Statements<Common>(e, e.x1, e.x2, e.y1, e.y2, ProductPowersOf(e.x1), ProductPowersOf(e.x2),
                            ProductPowersOf(e.y1), ProductPowersOf(e.y2));
}

// The routine's two ways on a section holding the edge: the six stores of each (the Power way's
// fault, if any, as its statement number), and whether the products way made its stores.
struct Outcome {
  bool byProducts = false;
  std::array<std::uint32_t, 6> productsStores{}, powerStores{};
  int powerFault = 0;  // the statement of the Power way's fault, 0 for none
};
std::array<std::uint32_t, 6> StoresOf(const Section& s) {
  return {s.areaQy.Bits(), s.areaQx.Bits(), s.areaIx.Bits(), s.areaIy.Bits(), s.f1.Bits(), s.f2.Bits()};
}
Outcome RunBothWays(const Edge& e) {
  static const auto products = std::make_unique<Section>(), power = std::make_unique<Section>();
  for (Section* s : {products.get(), power.get()}) {
    s->x1 = e.x1, s->x2 = e.x2, s->y1 = e.y1, s->y2 = e.y2;
    s->areaQy = e.areaQy, s->areaQx = e.areaQx, s->areaIx = e.areaIx, s->areaIy = e.areaIy;
    s->f1 = s->f2 = 0;
  }
  Outcome out;
  out.byProducts = EdgeMomentsByProducts(*products);
  out.productsStores = StoresOf(*products);
  RunState state;
  try {
    EdgeMomentsByPower(state, *power);
  } catch (const RunTimeFailure&) {
    out.powerFault = state.statement;
  }
  out.powerStores = StoresOf(*power);
  return out;
}

// A random Real of magnitude about 2^exponent (a subnormal below 2^-126), either sign.
Real RandomReal(std::mt19937_64& random, int exponent) {
  const auto significand = static_cast<float>((random() & 0xFFFFFF) | 0x800000);
  const float magnitude = std::ldexp(significand, exponent - 23);
  return Real::FromFloat((random() & 1) != 0 ? -magnitude : magnitude);
}
Real Negated(Real r) { return Real::FromBits(r.Bits() ^ 0x80000000u); }
Real NextAway(Real r) { return Real::FromBits(r.Bits() + 1); }

// Random edges, with the cancellations that make a size much larger than its value: y1 next to -y2,
// x1 next to x2, sums so far that cancel the edge's term; magnitudes from the subnormals up to 2^42.
Edge RandomEdge(std::mt19937_64& random) {
  const int scale = static_cast<int>(random() % 192) - 149;
  const auto near = [&] { return RandomReal(random, scale + static_cast<int>(random() % 9) - 4); };
  Edge e{near(), near(), near(), near(), 0, 0, 0, 0};
  switch (random() % 4) {
    case 0: e.y2 = (random() & 1) != 0 ? Negated(e.y1) : Negated(NextAway(e.y1)); break;
    case 1: e.x2 = (random() & 1) != 0 ? e.x1 : NextAway(e.x1); break;
    default: break;
  }
  // The sums so far: zero, of the terms' size, or the negated store of the edge's own term, so that
  // the sum is what is left of it.
  Real* const sums[] = {&e.areaQy, &e.areaQx, &e.areaIx, &e.areaIy};
  const std::array<Bounded, 6> terms = ByProducts(e);
  for (int i = 0; i < 4; ++i) {
    const double term = terms[static_cast<std::size_t>(i)].value;
    if (!CertainStore(terms[static_cast<std::size_t>(i)]).has_value())
      continue;  // too large or too small to store: left at zero
    switch (random() % 3) {
      case 0: break;
      case 1: *sums[i] = Real::FromFloat(StoreOf(term).ToFloat() / 32 * static_cast<float>(static_cast<int>(random() % 64) - 32)); break;
      default: *sums[i] = Negated(StoreOf(term)); break;
    }
  }
  return e;
}

TEST(EdgeMoments, ProductsStayWellInsideTheirBoundAndCertifyPowersStores) {
  std::mt19937_64 random(61);
  std::uint64_t certified = 0, declined = 0;
  const std::uint64_t count = testing::RandomCount(100000);
  for (std::uint64_t i = 0; i < count; ++i) {
    const Edge e = RandomEdge(random);
    const std::array<Unchecked, 6> p = ByPower(e);
    const std::array<Bounded, 6> q = ByProducts(e);
    SCOPED_TRACE(::testing::Message() << "edge " << Hex32(e.x1.Bits()) << " " << Hex32(e.x2.Bits()) << " "
                                      << Hex32(e.y1.Bits()) << " " << Hex32(e.y2.Bits()) << " sums "
                                      << Hex32(e.areaQy.Bits()) << " " << Hex32(e.areaQx.Bits()) << " "
                                      << Hex32(e.areaIx.Bits()) << " " << Hex32(e.areaIy.Bits()));
    bool allCertain = true;
    for (std::size_t n = 0; n < 6; ++n) {
      SCOPED_TRACE(::testing::Message() << "statement " << 61 + n);
      const long double distance = std::fabs(ToLongDouble(p[n].value) - static_cast<long double>(q[n].value));
      ASSERT_LE(distance, static_cast<long double>(kProductsWayFactor * q[n].size) / 4);
      if (CertainStore(q[n]).has_value()) {
        ASSERT_EQ(Hex32(Real(p[n].value).Bits()), Hex32(StoreOf(q[n].value).Bits()));
      } else {
        allCertain = false;
      }
    }
    // The routine's ways: the Power way's stores are these statements' (or it faults), and the
    // products way's, when it makes them, are the same.
    const Outcome out = RunBothWays(e);
    ASSERT_EQ(out.byProducts, allCertain);
    if (out.powerFault == 0) {
      for (std::size_t n = 0; n < 6; ++n)
        ASSERT_EQ(Hex32(out.powerStores[n]), Hex32(Real(p[n].value).Bits())) << "statement " << 61 + n;
    }
    if (out.byProducts) {
      ASSERT_EQ(out.powerFault, 0);
      ASSERT_EQ(out.productsStores, out.powerStores);
      ++certified;
    } else {
      ++declined;
    }
  }
  // The draw reaches both ways (most edges here have a store out of the normal range or a value that
  // cancels on purpose).
  EXPECT_GT(certified, count / 50);
  EXPECT_GT(declined, count / 100);
}

// 9 y2^2 + 6 y1 y2 + 3 y1^2 of whole numbers is exact on the products way; for y1 = 2, y2 = 1365 it is
// 16785417, odd between 2^24 and 2^25: a midpoint, tied to even by the store. Power's squares are
// only within their error of 4 and 1863225, so the products way may not take that store: it declines,
// and the routine's stores are the Power way's.
TEST(EdgeMoments, ValueOnAMidpointGoesThePowerWay) {
  const Edge onMidpoint{1, 3, 2, 1365, 0, 0, 0, 0};
  const std::array<Bounded, 6> q = ByProducts(onMidpoint);
  EXPECT_EQ(q[4].value, 16785417.0);
  EXPECT_FALSE(CertainStore(q[4]).has_value());
  const Outcome out = RunBothWays(onMidpoint);
  EXPECT_FALSE(out.byProducts);
  EXPECT_EQ(out.powerFault, 0);
  const std::array<std::uint32_t, 6> unchanged{0, 0, 0, 0, 0, 0};
  EXPECT_EQ(out.productsStores, unchanged);  // nothing stored on the products way
}

// Sums so far that leave, after the edge's term, a value within its bound of a midpoint: for each
// statement with a sum, sums are tried until the products way declines for it; the routine's stores
// are then the Power way's.
TEST(EdgeMoments, SumsNextToAMidpointGoThePowerWay) {
  std::mt19937_64 random(62);
  for (int statement = 0; statement < 4; ++statement) {
    SCOPED_TRACE(::testing::Message() << "statement " << 61 + statement);
    int declined = 0;
    for (int tries = 0; tries < 100000 && declined < 20; ++tries) {
      Edge e{RandomReal(random, 3), RandomReal(random, 3), RandomReal(random, 3), RandomReal(random, 3), 0, 0, 0, 0};
      // The sum: the term's store negated, then moved by a few of its last places, so that term +
      // sum is a small value whose low bits fall anywhere, next to a midpoint now and then.
      const double term = ByProducts(e)[static_cast<std::size_t>(statement)].value;
      Real* const sums[] = {&e.areaQy, &e.areaQx, &e.areaIx, &e.areaIy};
      *sums[statement] = Negated(StoreOf(term));
      if (CertainStore(ByProducts(e)[static_cast<std::size_t>(statement)]).has_value())
        continue;
      ++declined;
      const Outcome out = RunBothWays(e);
      ASSERT_FALSE(out.byProducts);
      ASSERT_EQ(out.powerFault, 0);
    }
    EXPECT_EQ(declined, 20);
  }
}

// Edges of zeros and sums of zeros, of both signs (a Real typed as -1E-50 stores as -0): a statement
// whose size is 0 takes the products way, and its zero has the Power way's sign (Power's cube of -0 is
// +0, as the products way's is).
TEST(EdgeMoments, ZerosTakeTheProductsWayWithThePowerWaysSigns) {
  const Real values[] = {Real::FromFloat(0.0f), Real::FromFloat(-0.0f), Real::FromFloat(1.0f), Real::FromFloat(-2.5f)};
  int byProducts = 0;
  for (const Real x1 : values)
    for (const Real x2 : values)
      for (const Real y1 : values)
        for (const Real y2 : values)
          for (const Real sum : {values[0], values[1]}) {
            const Edge e{x1, x2, y1, y2, sum, sum, sum, sum};
            SCOPED_TRACE(::testing::Message() << "edge " << Hex32(x1.Bits()) << " " << Hex32(x2.Bits()) << " "
                                              << Hex32(y1.Bits()) << " " << Hex32(y2.Bits()) << " sums "
                                              << Hex32(sum.Bits()));
            const Outcome out = RunBothWays(e);
            ASSERT_EQ(out.powerFault, 0);
            if (out.byProducts) {
              ASSERT_EQ(out.productsStores, out.powerStores);
              ++byProducts;
            }
          }
  EXPECT_GT(byProducts, 32);  // among them every edge of zeros alone
  EXPECT_TRUE(RunBothWays({values[1], values[1], values[1], values[1], values[1], values[1], values[1], values[1]}).byProducts);
}

// An edge whose moment of inertia about the y axis overflows its store: the products way declines,
// and the Power way faults at that statement, as the routine reports it.
TEST(EdgeMoments, OverflowFaultsAtItsStatement) {
  const Edge wide{Real::FromFloat(1e30f), Real::FromFloat(2e30f), Real::FromFloat(1e-30f),
                  Real::FromFloat(3e-30f), 0, 0, 0, 0};
  const Outcome out = RunBothWays(wide);
  EXPECT_FALSE(out.byProducts);
  EXPECT_EQ(out.powerFault, statement::kSecondMomentY);
}

}  // namespace
}  // namespace velmoras
