// The scripted machine of velmoras-draw.
#include "draw/scripted_platform.h"

#include <cstdlib>

#include "numeric/x87.h"

namespace velmoras::draw {

ScriptedPlatform::~ScriptedPlatform() {
  for (void* block : blocks_)
    std::free(block);
}

bool ScriptedPlatform::SetUpFloatingPoint() { return SetUpExtendedArithmetic(); }

void* ScriptedPlatform::AllocateBlock(std::size_t bytes) {
  // The block starts zero-filled; on failure the caller gets null and nothing is recorded.
  void* block = std::calloc(bytes, 1);
  if (block != nullptr)
    blocks_.push_back(block);
  return block;
}

std::string_view ScriptedPlatform::StandardInputAhead() {
  // At the script's end this is an empty view, not an error.
  return std::string_view(input_).substr(inputRead_);
}

// A count beyond the bytes ahead would make the next substr throw std::out_of_range.
void ScriptedPlatform::TakeStandardInput(std::size_t count) { inputRead_ += count; }

}  // namespace velmoras::draw
