// The program's arrays of Reals: the per-area arrays made once by DimensionArray, and the fixed
// node-slot store. Every access goes through RoundToIndex and a bounds check.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdlib>
#include <type_traits>

#include "numeric/real.h"
#include "platform/memory.h"

namespace velmoras {

// Raises "Subscript out of range" (error 9).
[[noreturn]] void RaiseSubscriptOutOfRange();

// Slot position -> the Real there. position is rounded with RoundToIndex; a slot outside 0..upper
// faults with "Subscript out of range" (error 9), so nothing is ever read or written outside.
// Inline: the routine reads four slots an edge.
inline Real& SlotAtIndex(Real* slots, int upperBound, Index slot) {
  if (slot < 0 || slot > upperBound) [[unlikely]]
    RaiseSubscriptOutOfRange();
  return slots[slot];
}
inline Real& SlotAt(Real* slots, int upperBound, Extended position) {
  return SlotAtIndex(slots, upperBound, RoundToIndex(position));
}
// A stored position (the routine's counters) is rounded from its bits.
inline Real& SlotAt(Real* slots, int upperBound, Real position) {
  return SlotAtIndex(slots, upperBound, RoundToIndex(position));
}

// A per-area array. Invariant: slots is nullptr and upperBound -1 until DimensionArray makes it;
// afterwards slots 0..upperBound exist and the array is never made again.
struct RealArray {
  Real* slots = nullptr;  // zero-filled block from the allocator, never freed (lives to the end)
  int upperBound = -1;

  Real& operator[](Extended position) { return SlotAt(slots, upperBound, position); }
  template <std::same_as<Real> Stored>
  Real& operator[](Stored position) { return SlotAt(slots, upperBound, position); }
};

// Makes array with slots 0..upperBound, all 0. Faults: "Duplicate definition" (10) when it exists,
// "Subscript out of range" (9) for a bound below 0 or above 16383 (65536 bytes at most),
// "Out of memory" (7) when the allocator has no block for it.
void DimensionArray(BlockAllocator& memory, RealArray& array, Index upperBound);

// The run has no memory for its own data: the start-up failure "Out of memory" (0x9802), reported
// without location or pause. Every allocation of the program but a per-area array fails this way.
[[noreturn]] void NoRoomForData();

// Zero-filled memory holds Reals of value +0: a Real is its bits, with nothing to construct or destroy.
static_assert(std::is_trivially_copyable_v<Real> && std::is_trivially_destructible_v<Real>);

// A fixed array with slots 0..Slots-1, all 0 at start. Its storage comes zero-filled from the system,
// so a large array costs nothing until its slots are used; without it, NoRoomForData.
template <std::size_t Slots>
class FixedRealArray {
 public:
  FixedRealArray() : slots_(static_cast<Real*>(std::calloc(Slots, sizeof(Real)))) {
    if (slots_ == nullptr)
      NoRoomForData();
  }
  ~FixedRealArray() { std::free(slots_); }
  FixedRealArray(const FixedRealArray&) = delete;
  FixedRealArray& operator=(const FixedRealArray&) = delete;

  Real& operator[](Extended position) {
    return SlotAt(slots_, static_cast<int>(Slots) - 1, position);
  }
  template <std::same_as<Real> Stored>
  Real& operator[](Stored position) {
    return SlotAt(slots_, static_cast<int>(Slots) - 1, position);
  }

 private:
  Real* slots_;
};

}  // namespace velmoras
