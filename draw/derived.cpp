// The derived quantities: the principal axes from the program's moments, the extreme fibres from the
// envelopes of the areas that add material (turned onto the principal axes for theirs), and the
// equal-area axes by bisection on the areas clipped at a line.
#include "draw/derived.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "draw/geometry.h"

namespace velmoras::draw {
namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

// An area as the plastic moduli take it: its polygon wound as the library expects, and the weight
// it counts with (the typed weight, negative for an area typed clockwise, as the program's sums
// count it).
struct WeightedPolygon {
  BgPolygon polygon;
  double weight = 0;
  BgBox box;
};

// The area, and the first moment about the line at c (along Y when across is false, along X when it
// is true), of the polygon's part below (or left of) the line.
struct Part {
  double area = 0, moment = 0;
};

double Coordinate(const BgPoint& p, bool vertical) { return vertical ? p.x() : p.y(); }

Part PartBefore(const WeightedPolygon& wp, double c, bool vertical) {
  const double low = Coordinate(wp.box.min_corner(), vertical), high = Coordinate(wp.box.max_corner(), vertical);
  const auto whole = [&] {
    const double area = bg::area(wp.polygon);
    BgPoint centre(0, 0);
    bg::centroid(wp.polygon, centre);
    return Part{area, area * (Coordinate(centre, vertical) - c)};
  };
  if (c <= low)
    return Part{};
  if (c >= high)
    return whole();
  BgBox clip = wp.box;
  if (vertical)
    bg::set<bg::max_corner, 0>(clip, c);
  else
    bg::set<bg::max_corner, 1>(clip, c);
  BgMultiPolygon parts;
  bg::intersection(wp.polygon, clip, parts);
  Part before;
  for (const BgPolygon& part : parts) {
    const double area = bg::area(part);
    if (!(area > 0))
      continue;
    BgPoint centre(0, 0);
    bg::centroid(part, centre);
    before.area += area;
    before.moment += area * (Coordinate(centre, vertical) - c);
  }
  return before;
}

// The equal-area axis across X (vertical) or Y, and the plastic modulus about it: the first moments
// of the two halves about the axis, each taken positive, added.
void EqualAreaAxis(const std::vector<WeightedPolygon>& polygons, bool vertical, double low, double high,
                   double& at, double& modulus) {
  double total = 0;
  for (const WeightedPolygon& wp : polygons)
    total += wp.weight * bg::area(wp.polygon);
  const auto before = [&](double c) {
    double area = 0;
    for (const WeightedPolygon& wp : polygons)
      area += wp.weight * PartBefore(wp, c, vertical).area;
    return area;
  };
  // Regula falsi with the Illinois step, the root kept between low and high: the clipped area is
  // smooth between nodes, so a few dozen clippings find the axis to the last bits.
  double fLow = before(low) - total / 2, fHigh = before(high) - total / 2;
  int side = 0;  // which end was kept the last time, to halve its value when kept twice
  for (int step = 0; step < 100 && fLow < 0 && fHigh > 0; ++step) {
    double c = (low * fHigh - high * fLow) / (fHigh - fLow);
    if (!(c > low && c < high))
      c = low / 2 + high / 2;
    if (c <= low || c >= high)
      break;
    const double fc = before(c) - total / 2;
    if (fc == 0) {
      low = high = c;
      break;
    }
    if (fc < 0) {
      low = c;
      fLow = fc;
      if (side == -1)
        fHigh /= 2;
      side = -1;
    } else {
      high = c;
      fHigh = fc;
      if (side == 1)
        fLow /= 2;
      side = 1;
    }
    if (high - low <= 4e-16 * (std::fabs(low) + std::fabs(high)))
      break;
  }
  at = low / 2 + high / 2;
  modulus = 0;
  for (const WeightedPolygon& wp : polygons) {
    const Part all = PartBefore(wp, Coordinate(wp.box.max_corner(), vertical) + 1, vertical);
    const Part part = PartBefore(wp, at, vertical);
    // All about the axis: the whole's moment about c = top + 1 moved to the axis.
    const double wholeAbout = all.moment + all.area * (Coordinate(wp.box.max_corner(), vertical) + 1 - at);
    modulus += wp.weight * (wholeAbout - 2 * part.moment);
  }
}

// The extreme fibres of the areas that add material, in coordinates turned by angle (degrees) about
// the centroid: the envelope's corners are the farthest reaches along and across the axis.
BgBox Reach(const std::vector<WeightedPolygon>& polygons, double xc, double yc, double angle) {
  BgMultiPolygon adding;
  for (const WeightedPolygon& wp : polygons)
    if (wp.weight > 0)
      adding.push_back(wp.polygon);
  const bg::strategy::transform::translate_transformer<double, 2, 2> toCentroid(-xc, -yc);
  // rotate_transformer turns clockwise by its angle: turning the axis onto X turns the plane by -angle.
  const bg::strategy::transform::rotate_transformer<bg::degree, double, 2, 2> turn(angle);
  BgMultiPolygon moved, turned;
  bg::transform(adding, moved, toCentroid);
  bg::transform(moved, turned, turn);
  return bg::return_envelope<BgBox>(turned);
}

bool Positive(double v) { return v > 0 && std::isfinite(v); }

}  // namespace

DerivedOrReason DeriveQuantities(const DrawnSection& section, const SectionChecks& checks) {
  if (!section.values)
    return {std::nullopt, section.failure.empty() ? "the run has no results yet" : "the run failed before its results"};
  const SectionResults& r = *section.values;
  const double a = r.area.ToFloat(), xc = r.xc.ToFloat(), yc = r.yc.ToFloat();
  const double ix = r.ix.ToFloat(), iy = r.iy.ToFloat(), ixy = r.ixy.ToFloat();
  if (!Positive(a))
    return {std::nullopt, "the section's area is not positive"};
  if (!Positive(ix) || !Positive(iy))
    return {std::nullopt, "IX and IY are not both positive"};

  Derived d;
  const double mean = (ix + iy) / 2, half = (ix - iy) / 2;
  const double radius = std::hypot(half, ixy);
  d.i1 = mean + radius;
  d.i2 = mean - radius;
  d.everyAxisPrincipal = half == 0 && ixy == 0;
  // tan 2 angle = -2 IXY / (IX - IY), the branch of the larger moment.
  d.angle = d.everyAxisPrincipal ? 0 : std::atan2(-ixy, half) / 2 * kDegrees;
  if (d.angle <= -90)
    d.angle += 180;
  d.angle += 0.0;  // -0 as 0
  if (!Positive(d.i2))
    return {std::nullopt, "the smaller principal moment is not positive: the section is a line"};
  d.rx = std::sqrt(ix / a);
  d.ry = std::sqrt(iy / a);
  d.r1 = std::sqrt(d.i1 / a);
  d.r2 = std::sqrt(d.i2 / a);

  std::vector<WeightedPolygon> polygons;
  bool crossing = false;
  for (std::size_t i = 0; i < section.areas.size(); ++i) {
    const DrawnArea& area = section.areas[i];
    if (std::any_of(checks.crossings.begin(), checks.crossings.end(),
                    [i](const Crossing& c) { return c.area == i; })) {
      crossing = true;
      continue;
    }
    WeightedPolygon wp{PolygonOf(area), 0, {}};
    const double typed = wp.polygon.outer().size() >= 3 ? bg::area(wp.polygon) : 0.0;
    const double weight = area.weight ? area.weight->ToFloat() : 0.0;
    if (typed == 0 || weight == 0)
      continue;
    wp.weight = typed > 0 ? weight : -weight;
    bg::correct(wp.polygon);
    wp.box = bg::return_envelope<BgBox>(wp.polygon);
    polygons.push_back(std::move(wp));
  }

  const BgBox axes = Reach(polygons, xc, yc, 0);
  const BgBox principal = Reach(polygons, xc, yc, d.angle);
  const double reaches[8] = {axes.max_corner().y(),      -axes.min_corner().y(),      axes.max_corner().x(),
                             -axes.min_corner().x(),     principal.max_corner().y(),  -principal.min_corner().y(),
                             principal.max_corner().x(), -principal.min_corner().x()};
  for (const double reach : reaches)
    if (!Positive(reach))
      return {std::nullopt, "an extreme fibre lies on a centroidal axis"};
  d.zxPlus = ix / reaches[0];
  d.zxMinus = ix / reaches[1];
  d.zyPlus = iy / reaches[2];
  d.zyMinus = iy / reaches[3];
  d.z1Plus = d.i1 / reaches[4];
  d.z1Minus = d.i1 / reaches[5];
  d.z2Plus = d.i2 / reaches[6];
  d.z2Minus = d.i2 / reaches[7];

  if (crossing) {
    d.plasticLeftOut = "an area crosses itself";
  } else {
    BgMultiPolygon all;
    for (const WeightedPolygon& wp : polygons)
      all.push_back(wp.polygon);
    const BgBox box = bg::return_envelope<BgBox>(all);
    PlasticModuli p;
    EqualAreaAxis(polygons, false, box.min_corner().y(), box.max_corner().y(), p.plasticY, p.sx);
    EqualAreaAxis(polygons, true, box.min_corner().x(), box.max_corner().x(), p.plasticX, p.sy);
    if (Positive(p.sx) && Positive(p.sy) && std::isfinite(p.plasticX) && std::isfinite(p.plasticY))
      d.plastic = p;
    else
      d.plasticLeftOut = "the halves' first moments are not positive";
  }
  return {d, ""};
}

}  // namespace velmoras::draw
