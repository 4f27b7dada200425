// What can go wrong in a section that the program's own numbers do not show: areas that overlap and
// so are counted twice, an area whose outline crosses itself (a lobe then counts negative), and
// results that single precision made doubtful, found by computing them again in binary64 from the
// typed values. The geometry is Boost.Geometry's.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "draw/dialogue.h"

namespace velmoras::draw {

struct WorldPoint {
  double x = 0, y = 0;
};

// A polygon of the world, its outer ring then its holes, each ring open (no closing copy).
using WorldRings = std::vector<std::vector<WorldPoint>>;

// Two areas that both add (or both take away) and share some of the plane: that part is counted twice.
struct Overlap {
  std::size_t first = 0, second = 0;  // indices in DrawnSection::areas, first < second
  double area = 0;                    // the shared part's area, in the input's units squared
  std::vector<WorldRings> region;     // the shared part, as polygons
};

// An area whose outline crosses itself, and a point where it does.
struct Crossing {
  std::size_t area = 0;  // index in DrawnSection::areas
  WorldPoint at;
};

// The six results in the order the program prints them: area, X and Y of the centroid, IX, IY, IXY.
using SixResults = std::array<double, 6>;

// A result whose single-precision value differs from the binary64 one by more than kDoubtful of
// its scale: the area for the area; the section's extent for the centroid; IX and IY for their own;
// the larger of them for IXY.
inline constexpr double kDoubtful = 1e-4;
struct Doubtful {
  std::size_t result = 0;  // 0 to 5, as in SixResults
  double binary64 = 0;
};

// Pairs of areas whose boxes meet that are tested for an overlap, at most: the rest are left out.
inline constexpr std::size_t kMostOverlapTests = 20000;

struct SectionChecks {
  std::vector<Overlap> overlaps;
  bool overlapsLeftOut = false;  // more pairs met than kMostOverlapTests
  std::vector<Crossing> crossings;
  std::optional<SixResults> binary64;  // from the typed nodes and weights; none for a failing run
  std::vector<Doubtful> doubtful;
};

// The checks of a section whose entry is complete; the overlaps and crossings of what was typed for
// any other. Areas of fewer than three nodes, and areas that cross themselves, take no part in the
// overlaps.
SectionChecks CheckSection(const DrawnSection& section);

// The six results in binary64 from the areas' typed nodes and weights, each area integrated about a
// point of the section (so that coordinates far from the origin lose nothing), then moved to the
// centroid. Nothing when the weighted area is zero.
std::optional<SixResults> ResultsInBinary64(const DrawnSection& section);

}  // namespace velmoras::draw
