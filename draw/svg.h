// The SVG writer of velmoras-draw: one self-contained picture of a section (no script, no external
// font, image or style sheet): the areas filled by weight, the node numbers, each area's winding, the
// centroid with the centroidal axes, ticks in the input's units, and the run's results beside it.
#pragma once

#include <string>

#include "draw/checks.h"
#include "draw/derived.h"
#include "draw/dialogue.h"

namespace velmoras::draw {

// The picture's layout, in SVG user units: the section is fitted, aspect kept, into the square plot
// at the left; the results, the legend and the list of areas stand in the panel at the right.
inline constexpr double kPictureWidth = 1200;
inline constexpr double kPictureHeight = 700;
inline constexpr double kPlotLeft = 90;
inline constexpr double kPlotTop = 30;
inline constexpr double kPlotSize = 620;
inline constexpr double kPanelLeft = 740;

// The fills by weight: 1 is a solid area, -1 a hole, any other weight scales the area.
inline constexpr const char* kSolidFill = "#4a7fc1";
inline constexpr const char* kHoleFill = "#f3c4c4";
inline constexpr const char* kScaledFill = "#e8b04a";
inline constexpr const char* kCentroidColour = "#d0101a";
inline constexpr const char* kClockwiseColour = "#b03020";
inline constexpr const char* kPrincipalColour = "#1c7c54";
inline constexpr const char* kPlasticColour = "#7a3cb0";

// The whole document. Elements a reader may look for: polygon#area-N (area N's nodes in picture
// coordinates, in the order typed), circle#centroid, text.result (the six result lines, in order),
// text.failure (the failure report), polygon.failed-area (the area a failing run stopped in),
// path.overlap (a part two areas share), g.crossing (where an outline crosses itself), text.check and
// text.doubtful (what the checks found), g.scale-bar. The picture is at least kPictureHeight high,
// more when the panel needs it.
// g.principal-axes (the principal axes through the centroid, labelled 1 and 2), g.plastic-axes (the
// equal-area axes, when asked for) and text.derived (the derived quantities, below the results).
struct DrawOptions {
  bool plasticAxes = false;  // draw the equal-area (plastic neutral) axes
};
std::string DrawSvg(const DrawnSection& section, const SectionChecks& checks, const DerivedOrReason& derived,
                    DrawOptions options = {});
std::string DrawSvg(const DrawnSection& section);  // with the section's own checks and derived quantities

}  // namespace velmoras::draw
