// Defects found by fuzzing and by the sanitizer and valgrind runs, each with the case that showed it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>

#include "numeric/settings.h"
#include "platform/posix_platform.h"

namespace velmoras {
namespace {

// Bytes the allocator holds for the program, in the heap and in mapped blocks.
std::size_t HeldBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The per-area arrays live to the end of the run, and the real machine handed them out: it must give
// them back when it goes, or every run that reads the number of areas ends with a leak. (Under the
// sanitizers the allocator keeps no such count; the leak checker of that build sees it instead.)
TEST(Regression, RealPlatformGivesBackItsBlocks) {
  constexpr std::size_t kLargest = 65536;  // the largest per-area array: 16384 Reals
  const std::size_t before = HeldBytes();
  {
    PosixPlatform platform(SetUpExtendedArithmetic);
    for (int i = 0; i < 4; ++i)
      ASSERT_NE(platform.AllocateBlock(kLargest), nullptr);
  }
  EXPECT_LT(HeldBytes(), before + kLargest);
}

}  // namespace
}  // namespace velmoras
