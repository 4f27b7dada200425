// What an engineer derives from the program's six results and the typed nodes: the principal second
// moments and axes, the radii of gyration, the elastic section moduli to the extreme fibres and the
// plastic section moduli about the equal-area axes. All in binary64, from the Reals the routine
// computed; the geometry (extreme fibres, clipping) is Boost.Geometry's. None of it is the
// program's output.
#pragma once

#include <optional>
#include <string>

#include "draw/checks.h"
#include "draw/dialogue.h"

namespace velmoras::draw {

// The plastic moduli and the equal-area axes: the axis parallel to X at y = plasticY halves the
// weighted area, as the one parallel to Y at x = plasticX does; sx and sy are the first moments of
// the two halves about them, added.
struct PlasticModuli {
  double plasticY = 0, plasticX = 0;
  double sx = 0, sy = 0;
};

// Invariant: every value is finite.
struct Derived {
  double i1 = 0, i2 = 0;      // principal second moments, i1 >= i2
  double angle = 0;           // of the major axis (the axis of i1) from X, degrees, counter-clockwise, in (-90, 90]
  bool everyAxisPrincipal = false;  // IX = IY and IXY = 0: angle is 0 by convention
  double rx = 0, ry = 0, r1 = 0, r2 = 0;  // radii of gyration
  // Elastic moduli: the second moment over the distance to the extreme fibre on the positive (+)
  // and negative (-) side of the axis: x about the centroidal X axis (fibres above and below), y
  // about the Y axis (right and left), 1 and 2 about the principal axes.
  double zxPlus = 0, zxMinus = 0, zyPlus = 0, zyMinus = 0;
  double z1Plus = 0, z1Minus = 0, z2Plus = 0, z2Minus = 0;
  std::optional<PlasticModuli> plastic;  // none when an area crosses itself
  std::string plasticLeftOut;            // why not, when not
};

// The derived quantities, or the reason they are left out (a failing run, a section whose weighted
// area or second moments are not positive, an extreme fibre on the axis).
struct DerivedOrReason {
  std::optional<Derived> derived;
  std::string reason;
};

DerivedOrReason DeriveQuantities(const DrawnSection& section, const SectionChecks& checks);

}  // namespace velmoras::draw
