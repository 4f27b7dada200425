// The section's checks: validity and crossings by Boost.Geometry's is_valid, overlaps by its
// intersection of every two areas whose boxes meet (found through its R-tree), and the results again
// in binary64.
#include "draw/checks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "draw/geometry.h"

namespace velmoras::draw {
namespace {

// Collects where is_valid finds an outline crossing itself, and goes on past the other failures
// (the winding, repeated nodes, spikes), which the program's sums take as they are.
struct CrossingVisitor {
  std::vector<WorldPoint> points;
  template <bg::validity_failure_type Failure>
  bool apply() {
    return true;
  }
  template <bg::validity_failure_type Failure, typename Data>
  bool apply(const Data& data) {
    // The branch is picked at compile time because only this failure hands over a collection of
    // turns; the loop would not compile for the other kinds of data.
    if constexpr (Failure == bg::failure_self_intersections) {
      for (const auto& turn : data)
        points.push_back(WorldPoint{bg::get<0>(turn.point), bg::get<1>(turn.point)});
      // The one call brings the turns together, so they are copied out before false ends the
      // validity check.
      return false;
    }
    return true;
  }
  template <bg::validity_failure_type Failure, typename Data1, typename Data2>
  bool apply(const Data1&, const Data2&) {
    return true;
  }
};

// Whether the area adds (+1) or takes away (-1): its weight's sign times its winding's.
int Effect(const DrawnArea& area, double signedArea) {
  const float weight = area.weight ? area.weight->ToFloat() : 0.0f;
  if (weight == 0 || signedArea == 0)
    return 0;
  // Equal signs add: a weight of -2 on a clockwise outline of signed area -3 gives +1, while the
  // same weight on a counter-clockwise one gives -1.
  return (weight > 0) == (signedArea > 0) ? 1 : -1;
}

}  // namespace

std::optional<SixResults> ResultsInBinary64(const DrawnSection& section) {
  Box box;
  for (const DrawnArea& area : section.areas)
    for (const DrawnNode& node : area.nodes)
      box.Add(node.x.ToFloat(), node.y.ToFloat());
  if (box.empty)
    return std::nullopt;
  // The middle of the bounding box becomes the origin, so nodes at 1000000 and 1000002 enter the
  // sums as -1 and 1 and their cubes do not swamp the differences.
  const double rx = box.minX / 2 + box.maxX / 2, ry = box.minY / 2 + box.maxY / 2;
  double a = 0, qx = 0, qy = 0, ix = 0, iy = 0, ixy = 0;
  for (const DrawnArea& area : section.areas) {
    const double w = area.weight ? area.weight->ToFloat() : 0.0;
    const std::size_t n = area.nodes.size();
    double sa = 0, sqx = 0, sqy = 0, six = 0, siy = 0, sixy = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const DrawnNode& p = area.nodes[k];
      // The modulo closes the outline by joining the last node to the first.
      const DrawnNode& q = area.nodes[(k + 1) % n];
      const double x1 = p.x.ToFloat() - rx, y1 = p.y.ToFloat() - ry;
      const double x2 = q.x.ToFloat() - rx, y2 = q.y.ToFloat() - ry;
      // Each edge adds its share of the area integrals, positive for a counter-clockwise outline.
      // For a square with corners at -1 and 1, the top and bottom edges each give 8/12 to six, in
      // all 4/3, which is 2 * 2^3 / 12.
      sa += (x1 - x2) * (y1 + y2) / 2;
      sqy += (y2 - y1) * (x1 * x1 + x1 * x2 + x2 * x2) / 6;
      sqx += (x1 - x2) * (y1 * y1 + y1 * y2 + y2 * y2) / 6;
      six += (x1 - x2) * (y1 * y1 * y1 + y1 * y1 * y2 + y2 * y2 * y1 + y2 * y2 * y2) / 12;
      siy += (y2 - y1) * (x1 * x1 * x1 + x1 * x1 * x2 + x2 * x2 * x1 + x2 * x2 * x2) / 12;
      const double f1 = 9 * y2 * y2 + 6 * y1 * y2 + 3 * y1 * y1;
      const double f2 = 9 * y1 * y1 + 6 * y1 * y2 + 3 * y2 * y2;
      sixy += (x1 - x2) * (x2 * f1 + x1 * f2) / 72;
    }
    a += w * sa;
    qx += w * sqx;
    qy += w * sqy;
    ix += w * six;
    iy += w * siy;
    ixy += w * sixy;
  }
  // Weights of opposite sign can cancel to zero, which would divide by zero below; the finiteness
  // test also stops NaN. A negative total goes through.
  if (!(a != 0) || !std::isfinite(a))
    return std::nullopt;
  // The centroid is still relative to the box's middle here: rx and ry go back on for the results,
  // while the parallel-axis terms need the bare offsets.
  const double xc = qy / a, yc = qx / a;
  return SixResults{a, rx + xc, ry + yc, ix - yc * yc * a, iy - xc * xc * a, ixy - a * xc * yc};
}

SectionChecks CheckSection(const DrawnSection& section) {
  SectionChecks checks;
  const std::size_t count = section.areas.size();

  // Each area as a polygon of the library, wound as it expects; crossings found on the typed one.
  std::vector<BgPolygon> polygons(count);
  // Kept parallel to section.areas, so that the indices reported in crossings and overlaps are
  // those of the typed areas.
  std::vector<int> effects(count, 0);
  std::vector<bool> usable(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    const DrawnArea& area = section.areas[i];
    if (area.nodes.size() < 3)
      continue;
    BgPolygon& polygon = polygons[i];
    polygon = PolygonOf(area);
    if (polygon.outer().size() < 3)
      continue;
    // This runs before the winding is corrected, and the verdict is dropped: only the collected
    // points decide whether the area is set aside.
    CrossingVisitor visitor;
    (void)bg::is_valid(polygon, visitor, bg::default_strategy());
    if (!visitor.points.empty()) {
      for (const WorldPoint& at : visitor.points)
        checks.crossings.push_back(Crossing{i, at});
      continue;
    }
    // Must be read before bg::correct, which may reverse the ring and so lose the sign that Effect
    // needs.
    const double signedArea = bg::area(polygon);  // counter-clockwise positive for this polygon type
    effects[i] = Effect(area, signedArea);
    bg::correct(polygon);
    // The check without the visitor is the strict one, so an area let through above can still be
    // kept out of the intersections.
    usable[i] = effects[i] != 0 && bg::is_valid(polygon);
  }

  // Every two usable areas of the same effect whose boxes meet.
  using Entry = std::pair<BgBox, std::size_t>;
  std::vector<Entry> boxes;
  for (std::size_t i = 0; i < count; ++i)
    if (usable[i])
      boxes.emplace_back(bg::return_envelope<BgBox>(polygons[i]), i);
  const bgi::rtree<Entry, bgi::rstar<16>> tree(boxes.begin(), boxes.end());
  std::size_t tested = 0;
  for (const Entry& entry : boxes) {
    if (checks.overlapsLeftOut)
      break;
    const std::size_t i = entry.second;
    std::vector<Entry> near;
    tree.query(bgi::intersects(entry.first), std::back_inserter(near));
    // The tree returns its hits in no promised order; sorting makes the reported order, and the
    // pairs that fall within the limit, depend on the areas' order alone.
    std::sort(near.begin(), near.end(), [](const Entry& a, const Entry& b) { return a.second < b.second; });
    for (const Entry& other : near) {
      const std::size_t j = other.second;
      // Skips the area itself and the mirrored pair: areas 0 and 2 are tested from 0 only. Areas
      // of opposite effect are not counted twice where they meet.
      if (j <= i || effects[j] != effects[i])
        continue;
      // The count rises after the comparison, so exactly kMostOverlapTests pairs are intersected
      // and the next one sets the flag. The break leaves only the inner loop; the flag then stops
      // the outer one.
      if (tested++ == kMostOverlapTests) {
        checks.overlapsLeftOut = true;
        break;
      }
      BgMultiPolygon shared;
      bg::intersection(polygons[i], polygons[j], shared);
      const double area = bg::area(shared);
      const double scale = std::max(std::fabs(bg::area(polygons[i])), std::fabs(bg::area(polygons[j])));
      // Neighbours sharing an edge may leave a sliver from rounding: with a larger area of 100,
      // the shared part must exceed 1e-7. The negated form also skips NaN.
      if (!(area > 1e-9 * scale))
        continue;
      Overlap overlap{i, j, area, {}};
      for (const BgPolygon& part : shared)
        overlap.region.push_back(RingsOf(part));
      checks.overlaps.push_back(std::move(overlap));
    }
  }

  // The results again, where the run has them.
  if (section.values) {
    checks.binary64 = ResultsInBinary64(section);
    if (checks.binary64) {
      const SixResults& exact = *checks.binary64;
      const SectionResults& v = *section.values;
      // Same order as SixResults, since one index k serves the values, the scales and the reported
      // result.
      const double single[6] = {v.area.ToFloat(), v.xc.ToFloat(), v.yc.ToFloat(),
                                v.ix.ToFloat(),   v.iy.ToFloat(), v.ixy.ToFloat()};
      // Never empty here, because ResultsInBinary64 gives no results without a node.
      Box box;
      for (const DrawnArea& area : section.areas)
        for (const DrawnNode& node : area.nodes)
          box.Add(node.x.ToFloat(), node.y.ToFloat());
      const double extent = std::max(box.maxX - box.minX, box.maxY - box.minY);
      // A centroid coordinate or IXY may rightly be near zero, where a tolerance relative to
      // itself would flag mere rounding; hence the borrowed scales. An exact area of 50 allows a
      // difference of 0.005.
      const double scales[6] = {std::fabs(exact[0]), extent,          extent,
                                std::fabs(exact[3]), std::fabs(exact[4]),
                                std::max(std::fabs(exact[3]), std::fabs(exact[4]))};
      for (std::size_t k = 0; k < 6; ++k)
        if (std::fabs(single[k] - exact[k]) > kDoubtful * scales[k])
          checks.doubtful.push_back(Doubtful{k, exact[k]});
    }
  }
  return checks;
}

}  // namespace velmoras::draw
