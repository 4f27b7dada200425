// The geometry library as the drawing uses it: Boost.Geometry's points, polygons (counter-clockwise,
// open: no closing copy of the first node) and boxes in binary64, its R-tree, and a plain box of
// world points.
#pragma once

#include <algorithm>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "draw/checks.h"

namespace velmoras::draw {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint, false, false>;
using BgMultiPolygon = bg::model::multi_polygon<BgPolygon>;
using BgBox = bg::model::box<BgPoint>;

// An area's nodes as a polygon, wound as they were typed, repeated nodes in a row taken as one.
inline BgPolygon PolygonOf(const DrawnArea& area) {
  BgPolygon polygon;
  for (const DrawnNode& node : area.nodes)
    polygon.outer().push_back(BgPoint(node.x.ToFloat(), node.y.ToFloat()));
  bg::unique(polygon);
  return polygon;
}

// A polygon's rings as world points: the outer ring, then the holes.
inline WorldRings RingsOf(const BgPolygon& polygon) {
  WorldRings rings;
  const auto add = [&rings](const auto& ring) {
    std::vector<WorldPoint>& points = rings.emplace_back();
    for (const BgPoint& p : ring)
      points.push_back(WorldPoint{p.x(), p.y()});
  };
  add(polygon.outer());
  for (const auto& inner : polygon.inners())
    add(inner);
  return rings;
}

// The smallest box holding the points added. Invariant: the bounds hold only once empty is false.
struct Box {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool empty = true;
  void Add(double x, double y) {
    if (empty) {
      minX = maxX = x;
      minY = maxY = y;
      empty = false;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
};

}  // namespace velmoras::draw
