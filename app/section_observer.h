// What the routine tells whoever watches its run (velmoras-draw, the page beside the terminal): each
// question as it is about to be asked, each answer as it is stored, each area as its sums are
// taken, and the results once computed. The values are the Reals the routine itself holds, so a
// watcher draws the program's own numbers and never reads them back from the transcript.
#pragma once

#include <cstdint>
#include <functional>

#include "numeric/real.h"

namespace velmoras {

struct Run;

enum class Question : std::uint8_t { AreaCount, NodeCount, Weight, NodeX, NodeY };

// A question as the routine asks it. area is the area number the question shows (0 for the number
// of areas); node is the node number it shows (0 unless the question is a node's X or Y).
struct Asked {
  Question question = Question::AreaCount;
  Real area;
  Real node;
};

// The six results, as the report prints them.
struct SectionResults {
  Real area, xc, yc, ix, iy, ixy;
};

// The watcher's callbacks; any of them may be empty. They are called in the routine's order: for
// every question asking, then taken once its answer is accepted (never for a question the run
// ended at); then summing for each area in turn, centring after the last area's sums, and computed
// when the six results are known, before they are printed. A failure or a break unwinds past them:
// the last call made tells where the run stood.
struct SectionObserver {
  std::function<void(const Asked&)> asking;
  std::function<void(const Asked&, Real value)> taken;
  std::function<void(Real area)> summing;
  std::function<void()> centring;
  std::function<void(const SectionResults&)> computed;
};

// The routine with a watcher: RunSection is this with none.
void RunObservedSection(Run& run, const SectionObserver& observer);

}  // namespace velmoras
