// Where the program's arrays get their storage: zero-filled blocks that live to the end of the run.
#pragma once

#include <cstddef>

namespace velmoras {

class BlockAllocator {
 public:
  virtual ~BlockAllocator() = default;
  // A zero-filled block of bytes that lives to the end of the run; nullptr when the memory cannot be
  // had (never an exception).
  virtual void* AllocateBlock(std::size_t bytes) = 0;
};

}  // namespace velmoras
