// The program's arrays of Reals: the per-area arrays made once by DimensionArray, and the fixed
// node-slot store. Every access goes through RoundToIndex and a bounds check.
#pragma once

#include <array>
#include <cstddef>

#include "numeric/real.h"

namespace velmoras {

class Platform;

// Slot position -> the Real there. position is rounded with RoundToIndex; a slot outside 0..upper
// faults with "Subscript out of range" (error 9), so nothing is ever read or written outside.
Real& SlotAt(Real* slots, int upperBound, Extended position);

// A per-area array. Invariant: slots is nullptr and upperBound -1 until DimensionArray makes it;
// afterwards slots 0..upperBound exist and the array is never made again.
struct RealArray {
  Real* slots = nullptr;  // zero-filled block from the platform, never freed (lives to the end)
  int upperBound = -1;

  Real& operator[](Extended position) { return SlotAt(slots, upperBound, position); }
};

// Makes array with slots 0..upperBound, all 0. Faults: "Duplicate definition" (10) when it exists,
// "Subscript out of range" (9) for a bound below 0 or above 16383 (65536 bytes at most),
// "Out of memory" (7) when the platform has no block for it.
void DimensionArray(Platform& platform, RealArray& array, Index upperBound);

// A fixed array with slots 0..Slots-1, all 0 at start.
template <std::size_t Slots>
struct FixedRealArray {
  std::array<Real, Slots> slots{};

  Real& operator[](Extended position) {
    return SlotAt(slots.data(), static_cast<int>(Slots) - 1, position);
  }
};

}  // namespace velmoras
