// The scripted machine of velmoras-draw.
#include "draw/scripted_platform.h"

#include <algorithm>
#include <cstdlib>

#include "numeric/settings.h"

namespace velmoras::draw {

bool ScriptedPlatform::SetUpFloatingPoint() { return SetUpExtendedArithmetic(); }

void* ScriptedPlatform::AllocateBlock(std::size_t bytes) { return blocks_.Allocate(bytes); }

// Appending can reallocate input_, so a view from an earlier StandardInputAhead must not be used
// after this call.
bool ScriptedPlatform::AllowLine() {
  std::optional<std::string> line = lines_ ? lines_() : std::nullopt;
  if (!line)
    return false;
  input_ += *line;
  input_ += '\r';
  allowed_ = input_.size();
  return true;
}

std::string_view ScriptedPlatform::StandardInputAhead() {
  // A script given whole leaves allowed_ at npos, so the minimum is the buffer's size.
  const std::size_t end = std::min(allowed_, input_.size());
  return std::string_view(input_).substr(inputRead_, end > inputRead_ ? end - inputRead_ : 0);
}

// count must not exceed the length StandardInputAhead last gave; the CRs are counted before
// inputRead_ moves past them.
void ScriptedPlatform::TakeStandardInput(std::size_t count) {
  linesTaken_ += static_cast<std::size_t>(
      std::count(input_.begin() + static_cast<std::ptrdiff_t>(inputRead_),
                 input_.begin() + static_cast<std::ptrdiff_t>(inputRead_ + count), '\r'));
  inputRead_ += count;
}

}  // namespace velmoras::draw
