// The picture: the fit of the section into the plot, the areas, their winding, the node labels that
// fit, the centroid and its axes, the ticks, and the panel of results, legend and areas.
#include "draw/svg.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

#include "console/number_format.h"
#include "draw/geometry.h"

namespace velmoras::draw {
namespace {

constexpr const char* kOutlineColour = "#1f2d3d";
constexpr const char* kWarningColour = "#b03020";
constexpr const char* kOverlapColour = "#c0001a";
constexpr const char* kFrameColour = "#9aa5b1";
constexpr double kMargin = 0.06;           // of the section's extent, on each side of it
constexpr double kFarCentroid = 3;         // a centroid further out than this many extents is not fitted
constexpr double kArrowSpacing = 28;       // shortest edge, in picture units, that carries an arrow
constexpr std::size_t kMostArrows = 2000;  // arrows in the whole picture, beyond one for every area
constexpr std::size_t kListedAreas = 12;   // areas described in the panel
constexpr double kLabelCell = 4;           // the grid that keeps node labels apart
constexpr double kDotCell = 3;             // the grid that keeps node dots apart
constexpr double kLabelHeight = 10;
constexpr double kLabelCharWidth = 6.5;  // a digit of the 10-unit sans-serif font, and a little
constexpr double kLabelGap = 2;          // kept clear around every label

// printf into a string.
[[gnu::format(printf, 2, 3)]] void Append(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length > 0)
    out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

// Text for character data: the XML specials escaped, the bytes XML cannot hold left out.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else if (code >= 32 && code < 127)
      out += c;
  }
  return out;
}

// A Real in the program's number format, without its sign position's blank.
std::string Trimmed(Real value) {
  std::string text = FormatReal(value);
  return text[0] == ' ' ? text.substr(1) : text;
}

enum class Fill { Solid, Hole, Scaled };

Fill FillOf(const DrawnArea& area) {
  const float weight = area.weight ? area.weight->ToFloat() : 0.0f;
  return weight == 1.0f ? Fill::Solid : weight == -1.0f ? Fill::Hole : Fill::Scaled;
}

const char* Colour(Fill fill) {
  return fill == Fill::Solid ? kSolidFill : fill == Fill::Hole ? kHoleFill : kScaledFill;
}

// Twice the signed area of the typed polygon: positive counter-clockwise, negative clockwise. Taken
// in double for the picture alone; the program's own sums are in its results.
double TwiceSignedArea(const std::vector<DrawnNode>& nodes) {
  double sum = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const DrawnNode& a = nodes[i];
    const DrawnNode& b = nodes[(i + 1) % nodes.size()];
    sum += double(a.x.ToFloat()) * double(b.y.ToFloat()) - double(b.x.ToFloat()) * double(a.y.ToFloat());
  }
  return sum;
}

// The section's coordinates to the picture's: one scale for both axes, Y upwards, the fitted box
// centred in the plot.
struct View {
  double scale = 1;
  double centreX = 0, centreY = 0;  // the world point at the plot's centre
  double X(double x) const { return kPlotLeft + kPlotSize / 2 + (x - centreX) * scale; }
  double Y(double y) const { return kPlotTop + kPlotSize / 2 - (y - centreY) * scale; }
  double WorldX(double px) const { return centreX + (px - kPlotLeft - kPlotSize / 2) / scale; }
  double WorldY(double py) const { return centreY - (py - kPlotTop - kPlotSize / 2) / scale; }
};

// Fits the nodes, and the centroid when it lies near them. Sets centroidFitted.
View Fit(const DrawnSection& section, bool& centroidFitted) {
  Box box;
  for (const DrawnArea& area : section.areas)
    for (const DrawnNode& node : area.nodes)
      box.Add(node.x.ToFloat(), node.y.ToFloat());
  centroidFitted = false;
  if (section.xc && section.yc) {
    const double cx = section.xc->ToFloat(), cy = section.yc->ToFloat();
    const double reach = kFarCentroid * std::max({box.maxX - box.minX, box.maxY - box.minY, 0.0});
    if (box.empty || (cx >= box.minX - reach && cx <= box.maxX + reach && cy >= box.minY - reach &&
                      cy <= box.maxY + reach)) {
      box.Add(cx, cy);
      centroidFitted = true;
    }
  }
  if (box.empty)
    box.Add(0, 0);
  double extent = std::max(box.maxX - box.minX, box.maxY - box.minY);
  if (!(extent > 0)) {  // one point: a box around it, in proportion to its distance from the origin
    const double far = std::max(std::fabs(box.minX), std::fabs(box.minY));
    extent = far > 0 ? far : 2;
  }
  View view;
  view.scale = kPlotSize / (extent * (1 + 2 * kMargin));
  view.centreX = box.minX / 2 + box.maxX / 2;
  view.centreY = box.minY / 2 + box.maxY / 2;
  return view;
}

// A picture region split into cells, each taken at most once.
class Occupancy {
 public:
  explicit Occupancy(double cell)
      : cell_(cell),
        columns_(static_cast<int>(kPictureWidth / cell) + 1),
        rows_(static_cast<int>(kPictureHeight / cell) + 1),
        taken_(static_cast<std::size_t>(columns_ * rows_), false) {}

  // Takes the cells under the rectangle when none of them is taken yet.
  bool Take(double left, double top, double right, double bottom) {
    const int c0 = Clamp(left, columns_), c1 = Clamp(right, columns_);
    const int r0 = Clamp(top, rows_), r1 = Clamp(bottom, rows_);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        if (taken_[Cell(r, c)])
          return false;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        taken_[Cell(r, c)] = true;
    return true;
  }

 private:
  int Clamp(double at, int count) const {
    return static_cast<int>(std::clamp(std::floor(at / cell_), 0.0, double(count - 1)));
  }
  std::size_t Cell(int r, int c) const { return static_cast<std::size_t>(r * columns_ + c); }
  double cell_;
  int columns_, rows_;
  std::vector<bool> taken_;
};

// Tick values over [low, high]: a step of 1, 2 or 5 times a power of ten giving about six ticks.
struct Ticks {
  int mantissa = 1, exponent = 0;  // the step is mantissa 10^exponent
  long long first = 0, last = -1;  // tick k stands at k times the step
  double Step() const { return mantissa * std::pow(10.0, exponent); }
  double At(long long k) const { return double(k) * Step(); }
};

Ticks TicksOver(double low, double high) {
  Ticks ticks;
  const double raw = (high - low) / 6;
  if (!(raw > 0) || !std::isfinite(raw))
    return ticks;
  ticks.exponent = static_cast<int>(std::floor(std::log10(raw)));
  const double norm = raw / std::pow(10.0, ticks.exponent);
  ticks.mantissa = norm < 1.5 ? 1 : norm < 3.5 ? 2 : norm < 7.5 ? 5 : 10;
  if (ticks.mantissa == 10) {
    ticks.mantissa = 1;
    ++ticks.exponent;
  }
  ticks.first = static_cast<long long>(std::ceil(low / ticks.Step()));
  ticks.last = static_cast<long long>(std::floor(high / ticks.Step()));
  return ticks;
}

// The decimal digits of whole times 10^exponent, in plain form at every scale: "1500", "0.025".
std::string PlainDecimal(long long whole, int exponent) {
  if (whole == 0)
    return "0";
  std::string digits = std::to_string(whole < 0 ? -whole : whole);
  if (exponent >= 0) {
    digits.append(static_cast<std::size_t>(exponent), '0');
  } else {
    const std::size_t point = static_cast<std::size_t>(-exponent);
    if (digits.size() <= point)
      digits.insert(0, point - digits.size() + 1, '0');
    digits.insert(digits.size() - point, 1, '.');
    while (digits.back() == '0')
      digits.pop_back();
    if (digits.back() == '.')
      digits.pop_back();
  }
  return whole < 0 ? "-" + digits : digits;
}

std::string TickLabel(const Ticks& ticks, long long k) { return PlainDecimal(k * ticks.mantissa, ticks.exponent); }

// The font size at which the longest label of either axis fits the room beside the plot.
double TickFontSize(const Ticks& x, const Ticks& y) {
  std::size_t longest = 1;
  for (const Ticks* t : {&x, &y})
    for (long long k = t->first; k <= t->last; ++k)
      longest = std::max(longest, TickLabel(*t, k).size());
  const double room = kPlotLeft - 12;  // the Y labels' room; the X labels have more
  return std::clamp(room / (0.6 * double(longest)), 6.0, 11.0);
}

void WriteTicks(std::string& out, const View& view) {
  const double right = kPlotLeft + kPlotSize, bottom = kPlotTop + kPlotSize;
  const Ticks x = TicksOver(view.WorldX(kPlotLeft), view.WorldX(right));
  const Ticks y = TicksOver(view.WorldY(bottom), view.WorldY(kPlotTop));
  out += "<g stroke=\"#5c6773\" stroke-width=\"1\">\n";
  for (long long k = x.first; k <= x.last; ++k)
    Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", view.X(x.At(k)), bottom,
           view.X(x.At(k)), bottom + 6);
  for (long long k = y.first; k <= y.last; ++k)
    Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", kPlotLeft - 6, view.Y(y.At(k)),
           kPlotLeft, view.Y(y.At(k)));
  Append(out, "</g>\n<g class=\"ticks\" font-family=\"sans-serif\" font-size=\"%.1f\" fill=\"#37414b\">\n",
         TickFontSize(x, y));
  for (long long k = x.first; k <= x.last; ++k)
    Append(out, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n", view.X(x.At(k)), bottom + 19,
           TickLabel(x, k).c_str());
  for (long long k = y.first; k <= y.last; ++k)
    Append(out, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\">%s</text>\n", kPlotLeft - 9,
           view.Y(y.At(k)) + 4, TickLabel(y, k).c_str());
  out += "</g>\n<g font-family=\"sans-serif\" font-size=\"11\" fill=\"#37414b\">\n";
  Append(out, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\" font-weight=\"bold\">X</text>\n", right,
         bottom + 36);
  Append(out, "<text x=\"%.2f\" y=\"%.2f\" font-weight=\"bold\">Y</text>\n", kPlotLeft - 30, kPlotTop - 12);
  out += "</g>\n";
}

// An arrowhead on the edge from (x1, y1) to (x2, y2), in picture units, pointing along it. It stands a
// little before the middle, where the centroidal axes of a symmetric section would cover it.
void WriteArrow(std::string& out, double x1, double y1, double x2, double y2, const char* colour) {
  const double length = std::hypot(x2 - x1, y2 - y1);
  const double dx = (x2 - x1) / length, dy = (y2 - y1) / length;
  const double mx = x1 + (x2 - x1) * 0.4, my = y1 + (y2 - y1) * 0.4;
  Append(out, "<polygon points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f\" fill=\"%s\"/>\n", mx + 6 * dx, my + 6 * dy,
         mx - 5 * dx - 4.5 * dy, my - 5 * dy + 4.5 * dx, mx - 5 * dx + 4.5 * dy, my - 5 * dy - 4.5 * dx,
         colour);
}

struct AreaShape {
  const DrawnArea* area;
  std::vector<double> px, py;  // the nodes in picture units
  double twiceArea;
  bool clockwise() const { return twiceArea < 0; }
};

void WriteAreas(std::string& out, const std::vector<AreaShape>& shapes) {
  // Fills first, holes over the rest, so that a hole shows inside the solid it is cut from; then the
  // outlines of all, so that no area hides another's edges.
  for (const bool holes : {false, true}) {
    for (const AreaShape& shape : shapes) {
      if ((FillOf(*shape.area) == Fill::Hole) != holes || shape.px.empty())
        continue;
      Append(out, "<polygon id=\"area-%s\" fill=\"%s\" stroke=\"none\" points=\"",
             Escaped(shape.area->number).c_str(), Colour(FillOf(*shape.area)));
      for (std::size_t i = 0; i < shape.px.size(); ++i)
        Append(out, "%s%.2f,%.2f", i ? " " : "", shape.px[i], shape.py[i]);
      out += "\"/>\n";
    }
  }
  for (const AreaShape& shape : shapes) {
    if (shape.px.size() < 2)
      continue;
    Append(out, "<polygon fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"%s points=\"",
           shape.clockwise() ? kClockwiseColour : kOutlineColour, shape.clockwise() ? "2" : "1.2",
           shape.clockwise() ? " stroke-dasharray=\"7 4\"" : "");
    for (std::size_t i = 0; i < shape.px.size(); ++i)
      Append(out, "%s%.2f,%.2f", i ? " " : "", shape.px[i], shape.py[i]);
    out += "\"/>\n";
  }
  // The winding: arrows along the edges long enough to carry one, and on every area at least its
  // longest edge.
  std::size_t arrows = 0;
  for (const AreaShape& shape : shapes) {
    const std::size_t n = shape.px.size();
    const char* colour = shape.clockwise() ? kClockwiseColour : kOutlineColour;
    std::size_t longest = n;
    double longestLength = 0;
    bool drawn = false;
    for (std::size_t i = 0; i < n && n >= 2; ++i) {
      const std::size_t j = (i + 1) % n;
      const double length = std::hypot(shape.px[j] - shape.px[i], shape.py[j] - shape.py[i]);
      if (length > longestLength) {
        longestLength = length;
        longest = i;
      }
      if (length >= kArrowSpacing && arrows < kMostArrows) {
        WriteArrow(out, shape.px[i], shape.py[i], shape.px[j], shape.py[j], colour);
        ++arrows;
        drawn = true;
      }
    }
    if (!drawn && longest < n && longestLength > 0) {
      const std::size_t j = (longest + 1) % n;
      WriteArrow(out, shape.px[longest], shape.py[longest], shape.px[j], shape.py[j], colour);
    }
  }
}

// The direction, in picture units, that points away from the area at its node i: the mean of the
// outward normals of the two edges that meet there (outward by the area's winding), so that a label
// set that way stands outside the corner, convex or not.
std::pair<double, double> Outward(const AreaShape& shape, std::size_t i) {
  const std::size_t n = shape.px.size();
  if (n < 3)
    return {0.7071, -0.7071};  // up and to the right
  const std::size_t prev = (i + n - 1) % n, next = (i + 1) % n;
  // In picture units Y points down, so a counter-clockwise area runs clockwise on the picture.
  const double side = shape.clockwise() ? -1 : 1;
  double ox = 0, oy = 0;
  for (const auto& [from, to] : {std::pair{prev, i}, std::pair{i, next}}) {
    const double dx = shape.px[to] - shape.px[from], dy = shape.py[to] - shape.py[from];
    const double length = std::hypot(dx, dy);
    if (length > 0) {
      ox += side * -dy / length;
      oy += side * dx / length;
    }
  }
  const double length = std::hypot(ox, oy);
  if (!(length > 1e-9))
    return {0.7071, -0.7071};
  return {ox / length, oy / length};
}

// The nodes: a dot where none stands yet, and the node's number outside its corner, turned as far as
// needed to find a free place; a number is left out only when no place near its node is free.
// Returns how many numbers were written.
std::size_t WriteNodes(std::string& out, const std::vector<AreaShape>& shapes) {
  Occupancy dots(kDotCell);
  Occupancy labels(kLabelCell);
  std::size_t labelled = 0;
  out += "<g fill=\"" + std::string(kOutlineColour) + "\">\n";
  for (const AreaShape& shape : shapes)
    for (std::size_t i = 0; i < shape.px.size(); ++i)
      if (dots.Take(shape.px[i], shape.py[i], shape.px[i], shape.py[i]))
        Append(out, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.2\"/>\n", shape.px[i], shape.py[i]);
  out += "</g>\n<g font-family=\"sans-serif\" font-size=\"10\" fill=\"#111820\">\n";
  // Turns away from the outward direction, in degrees, nearest first; then the same a little further.
  constexpr double kTurns[] = {0, 35, -35, 70, -70, 105, -105, 140, -140, 180};
  constexpr double kDistances[] = {4, 13};
  for (const AreaShape& shape : shapes) {
    for (std::size_t i = 0; i < shape.px.size(); ++i) {
      const std::string& number = shape.area->nodes[i].number;
      const double width = kLabelCharWidth * double(number.size()), height = kLabelHeight;
      const auto [ox, oy] = Outward(shape, i);
      bool placed = false;
      for (const double distance : kDistances) {
        for (const double turn : kTurns) {
          const double angle = turn * std::numbers::pi / 180;
          const double dx = ox * std::cos(angle) - oy * std::sin(angle);
          const double dy = ox * std::sin(angle) + oy * std::cos(angle);
          // The label's centre, so that its box's nearest side stands distance away along (dx, dy).
          const double reach = distance + std::fabs(dx) * width / 2 + std::fabs(dy) * height / 2;
          const double cx = shape.px[i] + dx * reach, cy = shape.py[i] + dy * reach;
          const double left = cx - width / 2, right = cx + width / 2;
          const double top = cy - height / 2, bottom = cy + height / 2;
          if (left < kPlotLeft || right > kPlotLeft + kPlotSize || top < kPlotTop ||
              bottom > kPlotTop + kPlotSize ||
              !labels.Take(left - kLabelGap, top - kLabelGap, right + kLabelGap, bottom + kLabelGap))
            continue;
          Append(out, "<text x=\"%.2f\" y=\"%.2f\">%s</text>\n", left, bottom - 1.5, Escaped(number).c_str());
          ++labelled;
          placed = true;
          break;
        }
        if (placed)
          break;
      }
    }
  }
  out += "</g>\n";
  return labelled;
}

void WriteCentroid(std::string& out, double x, double y) {
  const double right = kPlotLeft + kPlotSize, bottom = kPlotTop + kPlotSize;
  Append(out, "<g stroke=\"%s\" stroke-width=\"1\" stroke-dasharray=\"9 3 2 3\">\n", kCentroidColour);
  Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", kPlotLeft, y, right, y);
  Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", x, kPlotTop, x, bottom);
  out += "</g>\n";
  Append(out, "<g font-family=\"sans-serif\" font-size=\"11\" fill=\"%s\">\n", kCentroidColour);
  Append(out, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\">Xc</text>\n", right - 3, y - 4);
  Append(out, "<text x=\"%.2f\" y=\"%.2f\">Yc</text>\n", x + 4, kPlotTop + 12);
  out += "</g>\n";
  Append(out,
         "<circle id=\"centroid\" cx=\"%.2f\" cy=\"%.2f\" r=\"5.5\" fill=\"%s\" stroke=\"#ffffff\" "
         "stroke-width=\"1.5\"/>\n",
         x, y, kCentroidColour);
}

// A ring with a cross in it where an outline crosses itself (in the plot: g.crossing).
void WriteCrossingMark(std::string& out, double x, double y, bool inPlot) {
  Append(out, "<g%s stroke=\"%s\" stroke-width=\"2\" fill=\"none\">"
              "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"8\"/>"
              "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>"
              "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/></g>\n",
         inPlot ? " class=\"crossing\"" : "", kOverlapColour, x, y, x - 5, y - 5, x + 5, y + 5, x - 5, y + 5,
         x + 5, y - 5);
}

// A number of the checks in the panel: 7 significant digits, as the program's own results have.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

constexpr const char* kResultNames[] = {"AREA", "X CENTROIDE", "Y CENTROIDE", "IX", "IY", "IXY"};

// The panel's lines, written from the top down; y is where the next one stands.
struct Panel {
  std::string out;
  double y = 44;
  static constexpr double kLeft = kPanelLeft;

  void Heading(const char* text, double gap = 34) {
    y += gap;
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"13\" font-weight=\"bold\">%s</text>\n", kLeft, y, text);
  }
  // A line of text, cut into lines of at most `columns` characters at blanks.
  void Text(const std::string& text, const char* attributes = "", double indent = 0, double step = 17,
            std::size_t columns = 66) {
    std::string_view rest = text;
    while (!rest.empty()) {
      std::string_view line = rest;
      if (line.size() > columns) {
        const std::size_t cut = line.rfind(' ', columns);
        line = line.substr(0, cut == std::string_view::npos || cut == 0 ? columns : cut);
      }
      y += step;
      Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\"%s>%s</text>\n", kLeft + indent, y, attributes,
             Escaped(line).c_str());
      rest.remove_prefix(line.size());
      while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
      indent = std::max(indent, 14.0);
    }
  }
};

// The legend: one line for each kind of thing the picture shows.
void WriteLegend(Panel& panel, const std::vector<AreaShape>& shapes, const SectionChecks& checks,
                 bool centroidDrawn, bool principalDrawn, bool plasticDrawn) {
  bool fills[3] = {false, false, false}, clockwise = false;
  for (const AreaShape& shape : shapes) {
    if (!shape.px.empty())
      fills[static_cast<int>(FillOf(*shape.area))] = true;
    clockwise = clockwise || shape.clockwise();
  }
  panel.Heading("Legend", 30);
  std::string& out = panel.out;
  const double x = Panel::kLeft;
  const char* fillText[3] = {"solid area (weight 1)", "hole (weight -1)", "scaled area (any other weight)"};
  for (int f = 0; f < 3; ++f) {
    if (!fills[f])
      continue;
    panel.y += 21;
    Append(out, "<rect x=\"%.0f\" y=\"%.0f\" width=\"16\" height=\"14\" fill=\"%s\" stroke=\"%s\"/>\n", x,
           panel.y - 11, Colour(static_cast<Fill>(f)), kOutlineColour);
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">%s</text>\n", x + 24, panel.y, fillText[f]);
  }
  if (fills[0] || fills[1] || fills[2]) {
    panel.y += 21;
    WriteArrow(out, x, panel.y - 4, x + 16, panel.y - 4, kOutlineColour);
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">winding: the order in which the nodes were "
                "typed</text>\n", x + 24, panel.y);
  }
  if (clockwise) {
    panel.y += 21;
    Append(out, "<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"%s\" stroke-width=\"2\" "
                "stroke-dasharray=\"7 4\"/>\n", x, panel.y - 4, x + 16, panel.y - 4, kClockwiseColour);
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">clockwise area: its sums count negative</text>\n",
           x + 24, panel.y);
  }
  if (!checks.overlaps.empty()) {
    panel.y += 21;
    Append(out, "<rect x=\"%.0f\" y=\"%.0f\" width=\"16\" height=\"14\" fill=\"url(#overlap-hatch)\" "
                "stroke=\"%s\"/>\n", x, panel.y - 11, kOverlapColour);
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">overlap: counted twice</text>\n", x + 24, panel.y);
  }
  if (!checks.crossings.empty()) {
    panel.y += 21;
    WriteCrossingMark(out, x + 8, panel.y - 4, false);
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">an outline crossing itself</text>\n", x + 24,
           panel.y);
  }
  if (centroidDrawn) {
    panel.y += 21;
    Append(out, "<circle cx=\"%.0f\" cy=\"%.0f\" r=\"5.5\" fill=\"%s\"/>\n", x + 8, panel.y - 4, kCentroidColour);
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">centroid, with the centroidal axes Xc and Yc</text>\n",
           x + 24, panel.y);
  }
  const struct {
    bool drawn;
    const char* colour;
    const char* dashes;
    const char* text;
  } axes[] = {{principalDrawn, kPrincipalColour, "16 5", "principal axes 1 (major) and 2"},
              {plasticDrawn, kPlasticColour, "3 3", "equal-area (plastic neutral) axes"}};
  for (const auto& axis : axes) {
    if (!axis.drawn)
      continue;
    panel.y += 21;
    Append(out, "<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"%s\" stroke-width=\"1.6\" "
                "stroke-dasharray=\"%s\"/>\n", x, panel.y - 4, x + 16, panel.y - 4, axis.colour, axis.dashes);
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">%s</text>\n", x + 24, panel.y, axis.text);
  }
}

// What the checks found, each a line or two in the warning colour.
void WriteChecks(Panel& panel, const DrawnSection& section, const SectionChecks& checks) {
  if (checks.overlaps.empty() && checks.crossings.empty() && checks.doubtful.empty() && !checks.overlapsLeftOut)
    return;
  panel.Heading("Checks", 30);
  const std::string attributes = " class=\"check\" fill=\"" + std::string(kWarningColour) + "\"";
  constexpr std::size_t kMostLines = 6;  // of each kind
  std::size_t shown = 0;
  for (const Overlap& overlap : checks.overlaps) {
    if (shown++ == kMostLines) {
      panel.Text("and " + std::to_string(checks.overlaps.size() - kMostLines) + " more overlaps",
                 attributes.c_str());
      break;
    }
    panel.Text("areas " + section.areas[overlap.first].number + " and " + section.areas[overlap.second].number +
                   " overlap by " + Number(overlap.area) + " (hatched): that part is counted twice",
               attributes.c_str());
  }
  if (checks.overlapsLeftOut)
    panel.Text("so many areas meet that only the first " + std::to_string(kMostOverlapTests) +
                   " pairs were checked for overlaps",
               attributes.c_str());
  std::vector<std::size_t> crossed;
  for (const Crossing& crossing : checks.crossings)
    if (crossed.empty() || crossed.back() != crossing.area)
      crossed.push_back(crossing.area);
  shown = 0;
  for (const std::size_t area : crossed) {
    if (shown++ == kMostLines) {
      panel.Text("and " + std::to_string(crossed.size() - kMostLines) + " more areas that cross themselves",
                 attributes.c_str());
      break;
    }
    const auto at = std::find_if(checks.crossings.begin(), checks.crossings.end(),
                                 [area](const Crossing& c) { return c.area == area; });
    panel.Text("area " + section.areas[area].number + " crosses itself at (" + Number(at->at.x) + ", " +
                   Number(at->at.y) + "): its lobes wind opposite ways, one counts negative",
               attributes.c_str());
  }
  for (const Doubtful& doubtful : checks.doubtful) {
    panel.Text(std::string(kResultNames[doubtful.result]) + " is doubtful in single precision: binary64 gives " +
                   Number(doubtful.binary64),
               (" class=\"doubtful\" fill=\"" + std::string(kWarningColour) + "\"").c_str());
  }
  if (!checks.doubtful.empty())
    panel.Text("Type the coordinates from a point near the section: the moments stay as they are, the centroid moves with the origin.",
               attributes.c_str());
}

// A bar of a round length in the input's units, at the panel's foot.
void WriteScaleBar(std::string& out, const View& view, double bottom) {
  const Ticks ticks = TicksOver(0, 150 / view.scale * 6);  // a step near 150 picture units
  const double length = ticks.Step() * view.scale;
  if (!(length > 0) || !std::isfinite(length))
    return;
  const double x = kPanelLeft, y = bottom;
  Append(out, "<g class=\"scale-bar\" stroke=\"%s\" stroke-width=\"1.5\">\n", kOutlineColour);
  Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", x, y, x + length, y);
  Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", x, y - 5, x, y + 5);
  Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", x + length, y - 5, x + length, y + 5);
  out += "</g>\n";
  Append(out, "<text x=\"%.2f\" y=\"%.2f\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#111820\">%s "
              "(units of the input)</text>\n", x + length + 10, y + 4, PlainDecimal(ticks.mantissa, ticks.exponent).c_str());
}

// Where a failing run stood, in words.
std::string FailurePlace(const DrawnSection& section) {
  switch (section.failedIn) {
    case FailedIn::Entry:
      return section.failedArea ? "It failed while area " + section.areas[*section.failedArea].number +
                                      " was typed (pointed at)."
                                : "It failed before any area was typed.";
    case FailedIn::AreaSums:
      return "It failed in the sums of area " + section.areas[*section.failedArea].number + " (pointed at).";
    case FailedIn::Centroid:
      return "It failed at the centroid, after every area's sums: the weighted areas may add up to 0.";
  }
  return {};
}

// The derived quantities, below the program's results and set apart from them.
void WriteDerived(Panel& panel, const DerivedOrReason& derived) {
  panel.Heading("Derived by velmoras-draw (not the program's output)", 30);
  panel.Text("ours, in binary64 from the results above; u: units of the input",
             " font-style=\"italic\" fill=\"#5c6773\"");
  if (!derived.derived) {
    panel.Text("left out: " + derived.reason, " class=\"derived\"");
    return;
  }
  const Derived& d = *derived.derived;
  const auto line = [&panel](const std::string& text) {
    panel.Text(text, " class=\"derived\" font-family=\"monospace\" xml:space=\"preserve\"", 0, 16, 80);
  };
  line("I1 = " + Number(d.i1) + "   I2 = " + Number(d.i2) + "   u^4");
  line(d.everyAxisPrincipal ? std::string("every axis through the centroid is principal")
                            : "angle of axis 1 from X = " + Number(d.angle) + " deg, counter-clockwise");
  line("rx = " + Number(d.rx) + "   ry = " + Number(d.ry) + "   u");
  line("r1 = " + Number(d.r1) + "   r2 = " + Number(d.r2) + "   u");
  line("Zx+ = " + Number(d.zxPlus) + "   Zx- = " + Number(d.zxMinus) + "   u^3");
  line("Zy+ = " + Number(d.zyPlus) + "   Zy- = " + Number(d.zyMinus) + "   u^3");
  line("Z1+ = " + Number(d.z1Plus) + "   Z1- = " + Number(d.z1Minus) + "   u^3");
  line("Z2+ = " + Number(d.z2Plus) + "   Z2- = " + Number(d.z2Minus) + "   u^3");
  if (d.plastic) {
    line("Sx = " + Number(d.plastic->sx) + " u^3 about y = " + Number(d.plastic->plasticY));
    line("Sy = " + Number(d.plastic->sy) + " u^3 about x = " + Number(d.plastic->plasticX));
  } else {
    line("Sx, Sy left out: " + d.plasticLeftOut);
  }
}

// A line through (x, y) in picture units along (dx, dy), across the whole plot, with its label near
// the plot's edge on the side (dx, dy) points to.
void WriteAxisLine(std::string& out, double x, double y, double dx, double dy, const char* label,
                   double labelShift = 0) {
  const double reach = 2 * kPlotSize;
  Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", x - dx * reach, y - dy * reach,
         x + dx * reach, y + dy * reach);
  // How far along (dx, dy) the label stays inside the plot, 14 units from its edges.
  double t = reach;
  const double left = kPlotLeft + 14, right = kPlotLeft + kPlotSize - 14;
  const double top = kPlotTop + 14, bottom = kPlotTop + kPlotSize - 14;
  if (dx > 1e-12) t = std::min(t, (right - x) / dx);
  if (dx < -1e-12) t = std::min(t, (left - x) / dx);
  if (dy > 1e-12) t = std::min(t, (bottom - y) / dy);
  if (dy < -1e-12) t = std::min(t, (top - y) / dy);
  if (t > 0)
    Append(out, "<text x=\"%.2f\" y=\"%.2f\" stroke=\"none\" text-anchor=\"%s\">%s</text>\n",
           x + dx * t + labelShift, y + dy * t + 4, labelShift != 0 ? "start" : "middle", label);
}

// The principal axes through the centroid, and the equal-area axes when asked for.
void WriteDerivedAxes(std::string& out, const View& view, const DrawnSection& section, const Derived& d,
                      const DrawOptions& options) {
  const double x = view.X(section.xc->ToFloat()), y = view.Y(section.yc->ToFloat());
  if (!d.everyAxisPrincipal) {
    const double angle = d.angle * std::numbers::pi / 180;
    const double dx = std::cos(angle), dy = -std::sin(angle);  // picture Y points down
    Append(out, "<g class=\"principal-axes\" stroke=\"%s\" stroke-width=\"1.6\" stroke-dasharray=\"16 5\" "
                "fill=\"%s\" font-family=\"sans-serif\" font-size=\"13\" font-weight=\"bold\">\n",
           kPrincipalColour, kPrincipalColour);
    WriteAxisLine(out, x, y, dx, dy, "1");
    WriteAxisLine(out, x, y, -dy, dx, "2");
    out += "</g>\n";
  }
  if (options.plasticAxes && d.plastic) {
    Append(out, "<g class=\"plastic-axes\" stroke=\"%s\" stroke-width=\"1.6\" stroke-dasharray=\"3 3\" "
                "fill=\"%s\" font-family=\"sans-serif\" font-size=\"11\">\n",
           kPlasticColour, kPlasticColour);
    WriteAxisLine(out, kPlotLeft + kPlotSize / 2, view.Y(d.plastic->plasticY), -1, 0, "PNA x", 6);
    WriteAxisLine(out, view.X(d.plastic->plasticX), kPlotTop + kPlotSize / 2, 0, 1, "PNA y", 6);
    out += "</g>\n";
  }
}

// The panel: the results or the failure, the checks, the legend, the areas. Returns where it ends.
double WritePanel(std::string& out, const DrawnSection& section, const std::vector<AreaShape>& shapes,
                  const SectionChecks& checks, const DerivedOrReason& derived, const DrawOptions& options,
                  std::size_t nodes, std::size_t labelled, bool centroidFitted) {
  Panel panel;
  const double x = Panel::kLeft;
  Append(panel.out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"17\" font-weight=\"bold\">velmoras-draw</text>\n", x,
         panel.y);
  panel.y += 22;
  Append(panel.out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">%zu area%s, %zu node%s</text>\n", x, panel.y,
         section.areas.size(), section.areas.size() == 1 ? "" : "s", nodes, nodes == 1 ? "" : "s");
  if (!section.results.empty()) {
    panel.Heading("Results");
    for (const std::string& line : section.results) {
      panel.y += 19;
      Append(panel.out,
             "<text class=\"result\" x=\"%.0f\" y=\"%.0f\" font-family=\"monospace\" font-size=\"14\" "
             "xml:space=\"preserve\">%s</text>\n",
             x, panel.y, Escaped(line).c_str());
    }
    WriteDerived(panel, derived);
  } else if (section.failure.empty()) {  // a run still going on, drawn as it is typed
    panel.Heading("The section so far");
    panel.Text("The results come when every area is typed.");
  } else {
    panel.Heading("The run ends in a failure");
    panel.y += 19;
    Append(panel.out,
           "<text class=\"failure\" x=\"%.0f\" y=\"%.0f\" font-family=\"monospace\" font-size=\"12\" "
           "fill=\"%s\" xml:space=\"preserve\">%s</text>\n",
           x, panel.y, kCentroidColour, Escaped(section.failure).c_str());
    panel.Text(FailurePlace(section), " class=\"failure-place\"", 0, 19);
    panel.Text("The section is drawn as far as it was typed.");
  }
  WriteChecks(panel, section, checks);
  WriteLegend(panel, shapes, checks, section.xc && section.yc && centroidFitted,
              centroidFitted && derived.derived && !derived.derived->everyAxisPrincipal,
              centroidFitted && options.plasticAxes && derived.derived && derived.derived->plastic);

  panel.Heading("Areas", 30);
  // One line for each area, and a line more for what the drawing alone would not tell, as long as
  // the panel has room.
  std::size_t listed = 0;
  for (; listed < shapes.size() && listed < kListedAreas; ++listed) {
    const AreaShape& shape = shapes[listed];
    const DrawnArea& area = *shape.area;
    std::string line = "area ";
    line += area.number;
    line += ':';
    if (area.nodeCount) {
      line += ' ';
      line += Trimmed(*area.nodeCount);
      line += area.nodeCount->ToFloat() == 1.0f ? " node," : " nodes,";
    }
    if (area.weight) {
      line += " weight ";
      line += Trimmed(*area.weight);
    }
    if (shape.twiceArea > 0)
      line += ", counter-clockwise";
    if (shape.clockwise())
      line += FillOf(area) == Fill::Solid  ? ", CLOCKWISE: subtracted, not added"
              : FillOf(area) == Fill::Hole ? ", CLOCKWISE: added, not subtracted"
                                           : ", CLOCKWISE: its sums count negative";
    panel.y += 18;
    Append(panel.out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\"%s>%s</text>\n", x, panel.y,
           shape.clockwise() ? " fill=\"#b03020\"" : "", Escaped(line).c_str());
    const char* note = nullptr;
    if (area.nodeCount && std::floor(area.nodeCount->ToFloat()) != area.nodeCount->ToFloat())
      note = "not a whole node count: the program's sums walk other slots";
    else if (!area.complete)
      note = "its entry was cut short by the failure";
    if (note) {
      panel.y += 16;
      Append(panel.out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"11\" fill=\"%s\">%s</text>\n", x + 14, panel.y,
             kClockwiseColour, note);
    }
  }
  if (listed < shapes.size()) {
    panel.y += 18;
    Append(panel.out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">and %zu more</text>\n", x, panel.y,
           shapes.size() - listed);
  }
  if (labelled < nodes) {
    panel.y += 24;
    Append(panel.out,
           "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">%zu of %zu node numbers shown: no free place near the "
           "others</text>\n",
           x, panel.y, labelled, nodes);
  }
  if (section.xc && section.yc && !centroidFitted) {
    panel.y += 18;
    Append(panel.out,
           "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\" fill=\"%s\">the centroid lies far outside the "
           "section and is not drawn</text>\n",
           x, panel.y, kCentroidColour);
  }
  out += "<g font-family=\"sans-serif\" fill=\"#111820\">\n";
  out += panel.out;
  out += "</g>\n";
  return panel.y;
}

// The hatched parts that two areas share.
void WriteOverlaps(std::string& out, const View& view, const SectionChecks& checks) {
  for (const Overlap& overlap : checks.overlaps) {
    for (const WorldRings& part : overlap.region) {
      Append(out, "<path class=\"overlap\" fill=\"url(#overlap-hatch)\" fill-rule=\"evenodd\" stroke=\"%s\" "
                  "stroke-width=\"1.5\" d=\"", kOverlapColour);
      for (const std::vector<WorldPoint>& ring : part) {
        for (std::size_t i = 0; i < ring.size(); ++i)
          Append(out, "%s%.2f,%.2f ", i == 0 ? "M" : "L", view.X(ring[i].x), view.Y(ring[i].y));
        out += "Z ";
      }
      out += "\"/>\n";
    }
  }
}

// The area where a failing run stopped: its outline in the failure's colour, and a pointer to it.
void WriteFailedArea(std::string& out, const AreaShape& shape) {
  if (shape.px.empty())
    return;
  Append(out, "<polygon class=\"failed-area\" fill=\"none\" stroke=\"%s\" stroke-width=\"3.5\" "
              "stroke-opacity=\"0.8\" points=\"", kCentroidColour);
  double top = shape.py[0], right = shape.px[0];
  for (std::size_t i = 0; i < shape.px.size(); ++i) {
    Append(out, "%s%.2f,%.2f", i ? " " : "", shape.px[i], shape.py[i]);
    if (shape.py[i] < top || (shape.py[i] == top && shape.px[i] > right)) {
      top = shape.py[i];
      right = shape.px[i];
    }
  }
  out += "\"/>\n";
  // From above and to the right of the area's highest node, kept inside the plot.
  const double tx = std::clamp(right + 40, kPlotLeft + 10, kPlotLeft + kPlotSize - 90);
  const double ty = std::clamp(top - 40, kPlotTop + 16, kPlotTop + kPlotSize - 10);
  Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", tx,
         ty + 4, right, top, kCentroidColour);
  Append(out, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"%s\"/>\n", right, top, kCentroidColour);
  Append(out, "<text class=\"failed-here\" x=\"%.2f\" y=\"%.2f\" font-family=\"sans-serif\" font-size=\"12\" "
              "font-weight=\"bold\" fill=\"%s\">failed here</text>\n", tx + 3, ty, kCentroidColour);
}

}  // namespace

std::string DrawSvg(const DrawnSection& section) {
  const SectionChecks checks = CheckSection(section);
  return DrawSvg(section, checks, DeriveQuantities(section, checks));
}

std::string DrawSvg(const DrawnSection& section, const SectionChecks& checks, const DerivedOrReason& derived,
                    DrawOptions options) {
  bool centroidFitted = false;
  const View view = Fit(section, centroidFitted);
  std::vector<AreaShape> shapes;
  std::size_t nodes = 0;
  for (const DrawnArea& area : section.areas) {
    AreaShape shape{&area, {}, {}, TwiceSignedArea(area.nodes)};
    for (const DrawnNode& node : area.nodes) {
      shape.px.push_back(view.X(node.x.ToFloat()));
      shape.py.push_back(view.Y(node.y.ToFloat()));
    }
    nodes += area.nodes.size();
    shapes.push_back(std::move(shape));
  }

  std::string plot;
  plot.reserve(4096 + nodes * 64);
  plot += "<g clip-path=\"url(#plot)\">\n";
  WriteAreas(plot, shapes);
  WriteOverlaps(plot, view, checks);
  for (const Crossing& crossing : checks.crossings)
    WriteCrossingMark(plot, view.X(crossing.at.x), view.Y(crossing.at.y), true);
  if (section.results.empty() && section.failedArea && *section.failedArea < shapes.size())
    WriteFailedArea(plot, shapes[*section.failedArea]);
  const std::size_t labelled = WriteNodes(plot, shapes);
  if (centroidFitted && derived.derived)
    WriteDerivedAxes(plot, view, section, *derived.derived, options);
  if (centroidFitted)
    WriteCentroid(plot, view.X(section.xc->ToFloat()), view.Y(section.yc->ToFloat()));
  plot += "</g>\n";
  WriteTicks(plot, view);
  std::string panel;
  const double panelEnd =
      WritePanel(panel, section, shapes, checks, derived, options, nodes, labelled, centroidFitted);
  const double scaleBarAt = std::max(kPictureHeight - 40, panelEnd + 40);
  WriteScaleBar(panel, view, scaleBarAt);
  const double height = std::max(kPictureHeight, scaleBarAt + 30);

  std::string out;
  out.reserve(plot.size() + panel.size() + 2048);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  Append(out,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" height=\"%.0f\" "
         "viewBox=\"0 0 %.0f %.0f\">\n",
         kPictureWidth, height, kPictureWidth, height);
  out += "<title>velmoras-draw: the section as typed, its centroid and its results</title>\n";
  Append(out,
         "<defs><clipPath id=\"plot\"><rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" "
         "height=\"%.0f\"/></clipPath>",
         kPlotLeft, kPlotTop, kPlotSize, kPlotSize);
  Append(out,
         "<pattern id=\"overlap-hatch\" patternUnits=\"userSpaceOnUse\" width=\"7\" height=\"7\" "
         "patternTransform=\"rotate(45)\"><rect width=\"7\" height=\"7\" fill=\"#ffffff\" fill-opacity=\"0.35\"/>"
         "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"7\" stroke=\"%s\" stroke-width=\"3\"/></pattern></defs>\n",
         kOverlapColour);
  Append(out, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", kPictureWidth, height);
  Append(out, "<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\" stroke=\"%s\"/>\n",
         kPlotLeft, kPlotTop, kPlotSize, kPlotSize, kFrameColour);
  out += plot;
  out += panel;
  out += "</svg>\n";
  return out;
}

}  // namespace velmoras::draw
