// The fault of a slot access outside its array, and DimensionArray, which makes a per-area array once.
#include "numeric/array.h"

#include "errors/messages.h"
#include "errors/run_time_error.h"

namespace velmoras {

void RaiseSubscriptOutOfRange() { RunTimeError(errors::kSubscriptOutOfRange); }

void NoRoomForData() { RunTimeError(messages::kNoRoomForDataArea); }

void DimensionArray(BlockAllocator& memory, RealArray& array, Index upperBound) {
  constexpr int kLargestBound = 16383;  // 16384 slots of 4 bytes: 65536 bytes
  if (array.slots != nullptr)
    RunTimeError(errors::kDuplicateDefinition);
  if (upperBound < 0 || upperBound > kLargestBound)
    RunTimeError(errors::kSubscriptOutOfRange);
  const std::size_t slotCount = static_cast<std::size_t>(upperBound) + 1;
  void* block = memory.AllocateBlock(slotCount * sizeof(Real));
  if (block == nullptr)
    RunTimeError(errors::kOutOfMemory);
  array.slots = static_cast<Real*>(block);  // zero-filled: every slot holds +0
  array.upperBound = upperBound;
}

}  // namespace velmoras
