// Where the program's arrays get their storage: zero-filled blocks that live to the end of the run,
// and the heap's store of them that each platform keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace velmoras {

class BlockAllocator {
 public:
  virtual ~BlockAllocator() = default;
  // A zero-filled block of bytes that lives to the end of the run; nullptr when the memory cannot be
  // had (never an exception).
  virtual void* AllocateBlock(std::size_t bytes) = 0;
};

// Zero-filled blocks from the C library's heap, freed together when the store goes. Each block
// carries the link to the one handed out before it, so that keeping a block never needs memory of
// its own (and never throws). Invariant: last_ heads the chain of every block handed out.
class HeapBlocks {
 public:
  HeapBlocks() = default;
  HeapBlocks(const HeapBlocks&) = delete;
  HeapBlocks& operator=(const HeapBlocks&) = delete;
  ~HeapBlocks() {
    while (last_ != nullptr) {
      Link* const before = last_->before;
      std::free(last_);
      last_ = before;
    }
  }

  // A block of bytes, all zero, aligned for any object; nullptr when the heap cannot give it.
  void* Allocate(std::size_t bytes) {
    if (bytes > SIZE_MAX - sizeof(Link))
      return nullptr;
    auto* const link = static_cast<Link*>(std::calloc(1, sizeof(Link) + bytes));
    if (link == nullptr)
      return nullptr;
    link->before = last_;
    last_ = link;
    return link + 1;
  }

 private:
  struct alignas(std::max_align_t) Link {
    Link* before;
  };
  Link* last_ = nullptr;
};

}  // namespace velmoras
