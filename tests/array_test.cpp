// The per-area arrays and the bounds check of every slot access.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "errors/run_time_error.h"
#include "numeric/array.h"

namespace velmoras {
namespace {

using testing::FakePlatform;

Real FromFloat(float f) { return Real::FromFloat(f); }

TEST(DimensionArray, MakesSlotsZeroToTheRoundedCount) {
  // Halves round to the even neighbour: 2.5 gives upper bound 2 but 3.5 gives 4, and -0.5 gives 0,
  // an array of one slot. So 16383.5 becomes 16384, one past the largest bound, while 40000
  // already fails in RoundToIndex and never reaches DimensionArray.
  const struct {
    float areaCount;
    int upperBound;           // -1: no array
    MessageId failure;        // 0: made
  } cases[] = {
      {2.5f, 2, 0}, {3.5f, 4, 0}, {2.6f, 3, 0}, {-0.5f, 0, 0}, {0.0f, 0, 0},
      {16383.0f, 16383, 0},                       // 65536 bytes: the largest array
      {-0.6f, -1, NormalMessageId(errors::kSubscriptOutOfRange)}, {16383.5f, -1, NormalMessageId(errors::kSubscriptOutOfRange)}, // "Subscript out of range"
      {40000.0f, -1, NormalMessageId(errors::kOverflow)},                      // RoundToIndex: "Overflow"
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    RealArray array;
    // The rounding stands inside the lambda so that its Overflow is intercepted like a failure of
    // DimensionArray itself; a call without failure gives an empty optional, which value_or turns
    // into the table's 0.
    const auto failure =
        Intercept([&] { DimensionArray(platform, array, RoundToIndex(FromFloat(c.areaCount))); });
    EXPECT_EQ(failure.value_or(0), c.failure) << c.areaCount;
    // A refused array keeps the bound -1, so the loop below makes no pass and reads no slot.
    EXPECT_EQ(array.upperBound, c.upperBound) << c.areaCount;
    for (int slot = 0; slot <= array.upperBound; ++slot)
      ASSERT_EQ(array[slot].Bits(), 0u) << c.areaCount << " slot " << slot;
  }
}

TEST(DimensionArray, IsMadeOnceAndOnlyWithMemory) {
  FakePlatform platform;
  RealArray array;
  DimensionArray(platform, array, 3);
  EXPECT_EQ(Intercept([&] { DimensionArray(platform, array, 3); }), NormalMessageId(errors::kDuplicateDefinition));

  FakePlatform scarce;
  // Slots take 4 bytes, so 0..15 use up all 64 and even a one-slot array then fails.
  scarce.memoryLeft = 4 * 16;  // room for slots 0..15 and no more
  RealArray fits, tooLarge;
  EXPECT_EQ(Intercept([&] { DimensionArray(scarce, fits, 15); }), std::nullopt);
  EXPECT_EQ(Intercept([&] { DimensionArray(scarce, tooLarge, 0); }), NormalMessageId(errors::kOutOfMemory));
  EXPECT_EQ(tooLarge.slots, nullptr);
}

TEST(SlotAt, RefusesEverySlotOutsideTheArray) {
  FakePlatform platform;
  RealArray array;
  DimensionArray(platform, array, 2);
  array[Extended{2.4L}] = 7;  // positions are rounded: slot 2
  EXPECT_EQ(array[2].ToFloat(), 7.0f);
  EXPECT_EQ(Intercept([&] { array[Extended{2.5L}] = 1; }), std::nullopt);  // rounds to even: 2
  // -0.6 rounds to -1 and 2.6 to 3, the nearest slots on either side of 0..2.
  for (const long double position : {-1.0L, -0.6L, 2.6L, 3.0L})
    EXPECT_EQ(Intercept([&] { array[Extended{position}] = 1; }), NormalMessageId(errors::kSubscriptOutOfRange)) << double(position);
  FixedRealArray<8> fixed;
  EXPECT_EQ(Intercept([&] { fixed[8] = 1; }), NormalMessageId(errors::kSubscriptOutOfRange));
  EXPECT_EQ(Intercept([&] { fixed[-1] = 1; }), NormalMessageId(errors::kSubscriptOutOfRange));
  // 40000 does not fit an index, so the conversion fails with Overflow before any bound is
  // compared.
  EXPECT_EQ(Intercept([&] { fixed[Extended{40000.0L}] = 1; }), NormalMessageId(errors::kOverflow));
}

}  // namespace
}  // namespace velmoras
