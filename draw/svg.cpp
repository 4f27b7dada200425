// The picture: the fit of the section into the plot, the areas, their winding, the node labels that
// fit, the centroid and its axes, the ticks, and the panel of results, legend and areas.
#include "draw/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

#include "console/number_format.h"

namespace velmoras::draw {
namespace {

constexpr const char* kOutlineColour = "#1f2d3d";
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
  double step = 1;
  long long first = 0, last = -1;  // tick k stands at k * step
  int digits = 6;                  // significant digits that tell the ticks apart
};

Ticks TicksOver(double low, double high) {
  Ticks ticks;
  const double raw = (high - low) / 6;
  if (!(raw > 0) || !std::isfinite(raw))
    return ticks;
  const double power = std::pow(10, std::floor(std::log10(raw)));
  const double norm = raw / power;
  ticks.step = (norm < 1.5 ? 1 : norm < 3.5 ? 2 : norm < 7.5 ? 5 : 10) * power;
  ticks.first = static_cast<long long>(std::ceil(low / ticks.step));
  ticks.last = static_cast<long long>(std::floor(high / ticks.step));
  const double largest = std::max(std::fabs(low), std::fabs(high));
  ticks.digits = std::clamp(static_cast<int>(std::ceil(std::log10(largest / ticks.step))) + 2, 1, 17);
  return ticks;
}

std::string TickLabel(const Ticks& ticks, long long k) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", ticks.digits, k == 0 ? 0.0 : double(k) * ticks.step);
  return text;
}

void WriteTicks(std::string& out, const View& view) {
  const double right = kPlotLeft + kPlotSize, bottom = kPlotTop + kPlotSize;
  const Ticks x = TicksOver(view.WorldX(kPlotLeft), view.WorldX(right));
  out += "<g stroke=\"#5c6773\" stroke-width=\"1\">\n";
  for (long long k = x.first; k <= x.last; ++k)
    Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", view.X(double(k) * x.step),
           bottom, view.X(double(k) * x.step), bottom + 6);
  const Ticks y = TicksOver(view.WorldY(bottom), view.WorldY(kPlotTop));
  for (long long k = y.first; k <= y.last; ++k)
    Append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", kPlotLeft - 6,
           view.Y(double(k) * y.step), kPlotLeft, view.Y(double(k) * y.step));
  out += "</g>\n<g font-family=\"sans-serif\" font-size=\"11\" fill=\"#37414b\">\n";
  for (long long k = x.first; k <= x.last; ++k)
    Append(out, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n", view.X(double(k) * x.step),
           bottom + 19, TickLabel(x, k).c_str());
  for (long long k = y.first; k <= y.last; ++k)
    Append(out, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\">%s</text>\n", kPlotLeft - 9,
           view.Y(double(k) * y.step) + 4, TickLabel(y, k).c_str());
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

// The nodes: a dot where none stands yet, and the node's number where it does not overlap another.
// Returns how many numbers were written.
std::size_t WriteNodes(std::string& out, const std::vector<AreaShape>& shapes) {
  Occupancy dots(kDotCell);
  Occupancy labels(kLabelCell);
  std::string text;
  std::size_t labelled = 0;
  out += "<g fill=\"" + std::string(kOutlineColour) + "\">\n";
  for (const AreaShape& shape : shapes)
    for (std::size_t i = 0; i < shape.px.size(); ++i)
      if (dots.Take(shape.px[i], shape.py[i], shape.px[i], shape.py[i]))
        Append(out, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.2\"/>\n", shape.px[i], shape.py[i]);
  out += "</g>\n<g font-family=\"sans-serif\" font-size=\"10\" fill=\"#111820\">\n";
  for (const AreaShape& shape : shapes) {
    for (std::size_t i = 0; i < shape.px.size(); ++i) {
      const std::string& number = shape.area->nodes[i].number;
      const double left = shape.px[i] + 3, bottom = shape.py[i] - 3;
      const double right = left + kLabelCharWidth * double(number.size());
      if (right > kPlotLeft + kPlotSize || bottom - kLabelHeight < kPlotTop || left < kPlotLeft ||
          !labels.Take(left - kLabelGap, bottom - kLabelHeight - kLabelGap, right + kLabelGap,
                       bottom + kLabelGap))
        continue;
      Append(out, "<text x=\"%.2f\" y=\"%.2f\">%s</text>\n", left, bottom, Escaped(number).c_str());
      ++labelled;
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

// The panel: the results or the failure, the legend, the areas.
void WritePanel(std::string& out, const DrawnSection& section, const std::vector<AreaShape>& shapes,
                std::size_t nodes, std::size_t labelled, bool centroidFitted) {
  const double x = kPanelLeft;
  double y = 44;
  out += "<g font-family=\"sans-serif\" fill=\"#111820\">\n";
  Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"17\" font-weight=\"bold\">velmoras-draw</text>\n", x,
         y);
  y += 22;
  Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">%zu area%s, %zu node%s</text>\n", x, y,
         section.areas.size(), section.areas.size() == 1 ? "" : "s", nodes, nodes == 1 ? "" : "s");
  y += 34;
  if (!section.results.empty()) {
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"13\" font-weight=\"bold\">Results</text>\n", x, y);
    for (const std::string& line : section.results) {
      y += 19;
      Append(out,
             "<text class=\"result\" x=\"%.0f\" y=\"%.0f\" font-family=\"monospace\" font-size=\"14\" "
             "xml:space=\"preserve\">%s</text>\n",
             x, y, Escaped(line).c_str());
    }
  } else {
    Append(out,
           "<text x=\"%.0f\" y=\"%.0f\" font-size=\"13\" font-weight=\"bold\">The run ends in a "
           "failure</text>\n",
           x, y);
    y += 19;
    Append(out,
           "<text class=\"failure\" x=\"%.0f\" y=\"%.0f\" font-family=\"monospace\" font-size=\"12\" "
           "fill=\"%s\" xml:space=\"preserve\">%s</text>\n",
           x, y, kCentroidColour, Escaped(section.failure).c_str());
    y += 19;
    Append(
        out,
        "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">The section is drawn as far as it was typed.</text>\n",
        x, y);
    y += 5 * 19 - 38;
  }

  y += 40;
  Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"13\" font-weight=\"bold\">Legend</text>\n", x, y);
  const struct {
    const char* colour;
    const char* text;
  } swatches[] = {{kSolidFill, "solid area (weight 1)"},
                  {kHoleFill, "hole (weight -1)"},
                  {kScaledFill, "scaled area (any other weight)"}};
  for (const auto& swatch : swatches) {
    y += 21;
    Append(out, "<rect x=\"%.0f\" y=\"%.0f\" width=\"16\" height=\"14\" fill=\"%s\" stroke=\"%s\"/>\n", x,
           y - 11, swatch.colour, kOutlineColour);
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">%s</text>\n", x + 24, y, swatch.text);
  }
  y += 21;
  WriteArrow(out, x, y - 4, x + 16, y - 4, kOutlineColour);
  Append(out,
         "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">winding: the order in which the nodes were "
         "typed</text>\n",
         x + 24, y);
  y += 21;
  Append(out,
         "<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"%s\" stroke-width=\"2\" "
         "stroke-dasharray=\"7 4\"/>\n",
         x, y - 4, x + 16, y - 4, kClockwiseColour);
  Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">clockwise area: its sums count negative</text>\n",
         x + 24, y);
  y += 21;
  Append(out, "<circle cx=\"%.0f\" cy=\"%.0f\" r=\"5.5\" fill=\"%s\"/>\n", x + 8, y - 4, kCentroidColour);
  Append(out,
         "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">centroid, with the centroidal axes Xc and Yc</text>\n",
         x + 24, y);

  y += 36;
  Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"13\" font-weight=\"bold\">Areas</text>\n", x, y);
  // One line for each area, and a line more for what the drawing alone would not tell, as long as
  // the panel has room.
  std::size_t listed = 0;
  for (; listed < shapes.size() && listed < kListedAreas && y < kPictureHeight - 90; ++listed) {
    const AreaShape& shape = shapes[listed];
    const DrawnArea& area = *shape.area;
    std::string line = "area ";
    line += area.number;
    line += ':';
    if (area.nodeCount) {
      line += ' ';
      line += Trimmed(*area.nodeCount);
      line += " nodes,";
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
    y += 18;
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\"%s>%s</text>\n", x, y,
           shape.clockwise() ? " fill=\"#b03020\"" : "", Escaped(line).c_str());
    const char* note = nullptr;
    if (area.nodeCount && std::floor(area.nodeCount->ToFloat()) != area.nodeCount->ToFloat())
      note = "not a whole node count: the program's sums walk other slots";
    else if (!area.complete)
      note = "its entry was cut short by the failure";
    if (note) {
      y += 16;
      Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"11\" fill=\"%s\">%s</text>\n", x + 14, y,
             kClockwiseColour, note);
    }
  }
  if (listed < shapes.size()) {
    y += 18;
    Append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">and %zu more</text>\n", x, y,
           shapes.size() - listed);
  }
  if (labelled < nodes) {
    y += 24;
    Append(out,
           "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">%zu of %zu node numbers shown: the others would "
           "overlap</text>\n",
           x, y, labelled, nodes);
  }
  if (section.xc && section.yc && !centroidFitted) {
    y += 18;
    Append(out,
           "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\" fill=\"%s\">the centroid lies far outside the "
           "section and is not drawn</text>\n",
           x, y, kCentroidColour);
  }
  out += "</g>\n";
}

}  // namespace

std::string DrawSvg(const DrawnSection& section) {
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

  std::string out;
  out.reserve(4096 + nodes * 64);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  Append(out,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" height=\"%.0f\" "
         "viewBox=\"0 0 %.0f %.0f\">\n",
         kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight);
  out += "<title>velmoras-draw: the section as typed, its centroid and its results</title>\n";
  Append(out,
         "<defs><clipPath id=\"plot\"><rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" "
         "height=\"%.0f\"/></clipPath></defs>\n",
         kPlotLeft, kPlotTop, kPlotSize, kPlotSize);
  Append(out, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", kPictureWidth, kPictureHeight);
  Append(out, "<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\" stroke=\"%s\"/>\n",
         kPlotLeft, kPlotTop, kPlotSize, kPlotSize, kFrameColour);
  out += "<g clip-path=\"url(#plot)\">\n";
  WriteAreas(out, shapes);
  const std::size_t labelled = WriteNodes(out, shapes);
  if (centroidFitted)
    WriteCentroid(out, view.X(section.xc->ToFloat()), view.Y(section.yc->ToFloat()));
  out += "</g>\n";
  WriteTicks(out, view);
  WritePanel(out, section, shapes, nodes, labelled, centroidFitted);
  out += "</svg>\n";
  return out;
}

}  // namespace velmoras::draw
