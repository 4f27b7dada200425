// The JSON document of velmoras-draw --json.
#include "draw/json.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace velmoras::draw {
namespace {

// A JSON string: quotes and backslashes escaped, control characters and the bytes from 127 up as \u00XX,
// other bytes as they are.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Plain char may be signed. Byte 233 must give 00e9; as the char -23 it would print as
    // ffffffe9.
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 32 || code >= 127) {
      // A control character, or a byte of the program's 8-bit code as the character of that number.
      char escape[8];
      // Six characters and the terminating null fit the buffer of 8.
      std::snprintf(escape, sizeof escape, "\\u%04x", code);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A finite binary64 with 17 significant digits; JSON has no infinity or NaN, so those are null.
std::string Number(double value) {
  if (!std::isfinite(value))
    return "null";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A Real: 9 significant digits read back as the same binary32.
std::string Number(Real value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", double(value.ToFloat()));
  return text;
}

// Writes one JSON object straight into a string shared with the objects around it: the constructor
// opens the brace, Key writes the separator and the name, and End closes. Since all append to the
// same out, a nested object must be ended before its parent writes its next key. After a bare Key
// the caller must append exactly one value.
struct Object {
  std::string& out;
  bool first = true;
  std::string indent;
  Object(std::string& o, std::string in) : out(o), indent(std::move(in)) { out += "{"; }
  void Key(const char* key) {
    out += first ? "\n" : ",\n";
    first = false;
    out += indent + "  " + Quoted(key) + ": ";
  }
  // The value must be finished JSON, since it goes out as it is: text has to pass through Quoted
  // first, while numbers, true, false and null go in bare.
  void Field(const char* key, const std::string& json) {
    Key(key);
    out += json;
  }
  // An object that got no key closes on the same line, as {}.
  void End() { out += first ? "}" : "\n" + indent + "}"; }
};

// Takes the sign of twice the enclosed area, summed over the edges. For (0,0), (1,0), (1,1) the
// terms are 0, 1 and 0, so the sum 1 means counter-clockwise; the reverse order gives -1. No
// nodes, or nodes all on one line such as (0,0), (1,0), (2,0), give 0 and "none".
const char* Winding(const DrawnArea& area) {
  double twice = 0;
  const std::size_t n = area.nodes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const DrawnNode& a = area.nodes[i];
    // The remainder leads the last node back to the first, which closes the outline; with no nodes
    // the loop never runs, so n is not 0 here.
    const DrawnNode& b = area.nodes[(i + 1) % n];
    // Widening before multiplying keeps each product of two binary32 values exact in binary64;
    // only the subtraction and the sum can round.
    twice += double(a.x.ToFloat()) * double(b.y.ToFloat()) - double(b.x.ToFloat()) * double(a.y.ToFloat());
  }
  return twice > 0 ? "counter-clockwise" : twice < 0 ? "clockwise" : "none";
}

// The order is shared: the values array below, checks.binary64 and the result index of a doubtful
// entry all pick their names from here by position, so index 3 is "ix" in each.
constexpr const char* kResultKeys[] = {"area", "xc", "yc", "ix", "iy", "ixy"};

}  // namespace

std::string WriteJson(const DrawnSection& section, const SectionChecks& checks, const DerivedOrReason& derived) {
  std::string out;
  Object top(out, "");
  top.Field("format", Quoted("velmoras-draw section 1"));

  top.Key("areas");
  out += "[";
  for (std::size_t i = 0; i < section.areas.size(); ++i) {
    const DrawnArea& area = section.areas[i];
    out += i ? ",\n    " : "\n    ";
    Object a(out, "    ");
    // The number is already the program's text for it, so it goes out unquoted and reads as a JSON
    // number.
    a.Field("number", area.number);
    // An area the run left early still gets every key, with null for what was never typed, so a
    // reader need not test whether a key is there.
    a.Field("nodeCount", area.nodeCount ? Number(*area.nodeCount) : "null");
    a.Field("weight", area.weight ? Number(*area.weight) : "null");
    a.Field("winding", Quoted(Winding(area)));
    a.Field("complete", area.complete ? "true" : "false");
    a.Key("nodes");
    out += "[";
    for (std::size_t k = 0; k < area.nodes.size(); ++k) {
      const DrawnNode& node = area.nodes[k];
      // The std::string in the middle is needed: two plain character pointers cannot be joined
      // with +.
      out += (k ? ", " : "") + std::string("{\"number\": ") + node.number + ", \"x\": " + Number(node.x) +
             ", \"y\": " + Number(node.y) + "}";
    }
    out += "]";
    a.End();
  }
  out += section.areas.empty() ? "]" : "\n  ]";

  // values is set exactly when the run gave results, so it picks the branch. Both branches write
  // "results" and "failure", one of them null.
  if (section.values) {
    top.Key("results");
    Object r(out, "  ");
    r.Key("text");
    out += "[";
    for (std::size_t k = 0; k < section.results.size(); ++k)
      out += (k ? ", " : "") + Quoted(section.results[k]);
    out += "]";
    const SectionResults& v = *section.values;
    const Real values[] = {v.area, v.xc, v.yc, v.ix, v.iy, v.ixy};
    for (std::size_t k = 0; k < 6; ++k)
      r.Field(kResultKeys[k], Number(values[k]));
    r.End();
    top.Field("failure", "null");
  } else {
    top.Field("results", "null");
    top.Key("failure");
    Object f(out, "  ");
    f.Field("report", Quoted(section.failure));
    f.Field("stage", Quoted(section.failedIn == FailedIn::Entry      ? "entry"
                            : section.failedIn == FailedIn::AreaSums ? "area-sums"
                                                                     : "centroid"));
    // A failure in the centroid step belongs to no single area, so failedArea is empty and null is
    // written. Otherwise it is an index into areas, turned here into the program's own number.
    f.Field("area", section.failedArea ? section.areas[*section.failedArea].number : "null");
    f.End();
  }

  if (checks.binary64) {
    top.Key("binary64");
    Object b(out, "  ");
    for (std::size_t k = 0; k < 6; ++k)
      b.Field(kResultKeys[k], Number((*checks.binary64)[k]));
    b.End();
  } else {
    top.Field("binary64", "null");
  }

  if (derived.derived) {
    const Derived& d = *derived.derived;
    top.Key("derived");
    Object o(out, "  ");
    // The table's order is the order of the keys in the document.
    const std::pair<const char*, double> fields[] = {
        {"i1", d.i1},         {"i2", d.i2},           {"angle", d.angle},     {"rx", d.rx},
        {"ry", d.ry},         {"r1", d.r1},           {"r2", d.r2},           {"zxPlus", d.zxPlus},
        {"zxMinus", d.zxMinus}, {"zyPlus", d.zyPlus}, {"zyMinus", d.zyMinus}, {"z1Plus", d.z1Plus},
        {"z1Minus", d.z1Minus}, {"z2Plus", d.z2Plus}, {"z2Minus", d.z2Minus}};
    for (const auto& [key, value] : fields)
      o.Field(key, Number(value));
    o.Field("everyAxisPrincipal", d.everyAxisPrincipal ? "true" : "false");
    // The plastic quantities can be missing though the others are there; the reason then stands in
    // place of the four fields.
    if (d.plastic) {
      o.Field("sx", Number(d.plastic->sx));
      o.Field("sy", Number(d.plastic->sy));
      o.Field("plasticY", Number(d.plastic->plasticY));
      o.Field("plasticX", Number(d.plastic->plasticX));
    } else {
      o.Field("plasticLeftOut", Quoted(d.plasticLeftOut));
    }
    o.End();
    top.Field("derivedLeftOut", "null");
  } else {
    top.Field("derived", "null");
    top.Field("derivedLeftOut", Quoted(derived.reason));
  }

  // Written for every section, failed runs included; a check that found nothing leaves an empty
  // array.
  top.Key("warnings");
  Object w(out, "  ");
  w.Key("overlaps");
  out += "[";
  for (std::size_t k = 0; k < checks.overlaps.size(); ++k) {
    // first and second are indices into areas, not area numbers, hence the lookup.
    const Overlap& o = checks.overlaps[k];
    out += (k ? ", " : "") + std::string("{\"areas\": [") + section.areas[o.first].number + ", " +
           section.areas[o.second].number + "], \"area\": " + Number(o.area) + "}";
  }
  out += "]";
  w.Field("overlapsLeftOut", checks.overlapsLeftOut ? "true" : "false");
  w.Key("crossings");
  out += "[";
  for (std::size_t k = 0; k < checks.crossings.size(); ++k) {
    const Crossing& c = checks.crossings[k];
    out += (k ? ", " : "") + std::string("{\"area\": ") + section.areas[c.area].number +
           ", \"x\": " + Number(c.at.x) + ", \"y\": " + Number(c.at.y) + "}";
  }
  out += "]";
  w.Key("doubtful");
  out += "[";
  for (std::size_t k = 0; k < checks.doubtful.size(); ++k) {
    const Doubtful& d = checks.doubtful[k];
    out += (k ? ", " : "") + std::string("{\"result\": ") + Quoted(kResultKeys[d.result]) +
           ", \"binary64\": " + Number(d.binary64) + "}";
  }
  out += "]";
  // The inner object has to close before top does, or the braces would not match.
  w.End();
  top.End();
  out += "\n";
  return out;
}

}  // namespace velmoras::draw
