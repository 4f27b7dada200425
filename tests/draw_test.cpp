// velmoras-draw end to end: its pictures rendered by a real SVG renderer and checked pixel by pixel,
// their results against the program's own transcript, its handling of bad input and options, and the
// fuzzers' seed inputs read without a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <variant>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/section.h"
#include "app/section_observer.h"
#include "console/number_format.h"
#include "draw/checks.h"
#include "draw/derived.h"
#include "draw/dialogue.h"
#include "draw/json.h"
#include "fake_platform.h"
#include "lifecycle/run.h"
#include "run_program.h"

namespace velmoras {
namespace {

using testing::RunProgramOnFiles;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Command {
  std::string out, err;  // standard output and standard error
  int status = -1;       // exit status; -1 for a crash or a signal
};

// Runs argv (with the test's environment) with `input` as standard input; standard output and error
// go to files read back after.
Command RunCommand(std::vector<std::string> argv, const std::string& input = "") {
  testing::Launch launch;
  launch.argv = std::move(argv);
  launch.inheritEnvironment = true;
  launch.ownSession = false;
  testing::Transcript ran = testing::RunOnFiles(std::move(launch), input);
  return Command{std::move(ran.output), std::move(ran.errors), ran.status};
}

Command Draw(const std::string& input, std::vector<std::string> options = {}) {
  options.insert(options.begin(), VELMORAS_DRAW);
  return RunCommand(options, input);
}

// The answers of a dialogue, each ended by `end`.
std::string Answers(const std::vector<std::string>& answers, const std::string& end) {
  std::string text;
  for (const std::string& answer : answers)
    text += answer + end;
  return text;
}

// The program's own transcript of the same answers, split into lines.
std::vector<std::string> TranscriptLines(const std::vector<std::string>& answers) {
  const std::string output = RunProgramOnFiles(Answers(answers, "\r")).output;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(output.substr(start, end - start));
  return lines;
}

std::vector<std::string> Matches(const std::string& svg, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

struct Point {
  double x = 0, y = 0;
};

std::vector<Point> Points(const std::string& list) {
  std::vector<Point> points;
  std::istringstream in(list);
  for (Point p; in >> p.x && in.ignore(1) && in >> p.y;)
    points.push_back(p);
  return points;
}

// The picture as rendered: 8-bit RGBA pixels.
struct Picture {
  unsigned width = 0, height = 0;
  std::vector<png_byte> rgba;
  std::array<int, 3> At(Point p) const {
    const auto x = static_cast<std::size_t>(std::floor(p.x)), y = static_cast<std::size_t>(std::floor(p.y));
    const png_byte* pixel = &rgba.at((y * width + x) * 4);
    return {pixel[0], pixel[1], pixel[2]};
  }
};

Picture Render(const std::string& svg) {
  const std::string base = "/tmp/velmoras-draw-render-" + std::to_string(getpid());
  std::ofstream(base + ".svg", std::ios::binary) << svg;
  Picture picture;
  const Command rendered = RunCommand({RSVG_CONVERT, "-o", base + ".png", base + ".svg"});
  EXPECT_EQ(rendered.status, 0) << rendered.err;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, (base + ".png").c_str())) {
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
      picture.width = image.width;
      picture.height = image.height;
    }
  }
  std::filesystem::remove(base + ".svg");
  std::filesystem::remove(base + ".png");
  return picture;
}

bool ParsesAsXml(const std::string& svg) {
  return RunCommand({XMLLINT, "--noout", "--nonet", "-"}, svg).status == 0;
}

std::array<int, 3> Rgb(const char* hex) {
  unsigned r = 0, g = 0, b = 0;
  std::sscanf(hex, "#%2x%2x%2x", &r, &g, &b);
  return {int(r), int(g), int(b)};
}

::testing::AssertionResult Near(std::array<int, 3> seen, std::array<int, 3> expected) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(seen[i] - expected[i]) > 6)
      return ::testing::AssertionFailure()
             << "rgb(" << seen[0] << "," << seen[1] << "," << seen[2] << ") instead of rgb(" << expected[0]
             << "," << expected[1] << "," << expected[2] << ")";
  return ::testing::AssertionSuccess();
}

constexpr const char* kSolid = "#4a7fc1";
constexpr const char* kHole = "#f3c4c4";
constexpr const char* kOutside = "#ffffff";
constexpr const char* kCentroid = "#d0101a";

struct Probe {
  Point world;         // in the section's coordinates
  const char* colour;  // expected there
};

struct DrawCase {
  const char* name;
  std::vector<std::string> answers;
  const char* end;               // the line end the answers are fed with
  std::vector<Point> firstArea;  // the typed nodes of area 1, to find where the picture puts them
  std::vector<Probe> probes;
  bool clockwise = false;
};

const std::vector<std::string> kRectangle = {"1", "4", "1", "0", "0", "4", "0", "4", "3", "0", "3"};
const std::vector<std::string> kRectangleWithHole = {"2", "4",  "1", "0", "0", "4", "0", "4", "3", "0", "3",
                                                     "4", "-1", "1", "1", "3", "1", "3", "2", "1", "2"};

// One case a line or two: the answers, their line end, area 1's typed nodes, and the colours expected
// at points of the section (inside a solid area, inside a hole, outside, on the centroid marker).
const DrawCase kCases[] = {
    {"rectangle", kRectangle, "\n", {{0, 0}, {4, 0}, {4, 3}, {0, 3}},
     {{{1, 1}, kSolid}, {{3.5, 2.8}, kSolid}, {{-0.15, 0.5}, kOutside}, {{4.15, 2.5}, kOutside},
      {{2, 1.5}, kCentroid}}},
    {"rectangle with a hole", kRectangleWithHole, "\r\n", {{0, 0}, {4, 0}, {4, 3}, {0, 3}},
     {{{0.5, 0.5}, kSolid}, {{3.5, 2.6}, kSolid}, {{1.4, 1.25}, kHole}, {{2.6, 1.8}, kHole},
      {{-0.15, 0.5}, kOutside}, {{2, 1.5}, kCentroid}}},
    {"triangle", {"1", "3", "1", "0", "0", "3", "0", "0", "3"}, "\r", {{0, 0}, {3, 0}, {0, 3}},
     {{{0.5, 0.5}, kSolid}, {{2.2, 1.6}, kOutside}, {{2.2, 0.3}, kSolid}, {{1, 1}, kCentroid}}},
    {"clockwise rectangle", {"1", "4", "1", "0", "0", "0", "3", "4", "3", "4", "0"}, "\n",
     {{0, 0}, {0, 3}, {4, 3}, {4, 0}}, {{{1, 1}, kSolid}, {{-0.15, 0.5}, kOutside}, {{2, 1.5}, kCentroid}},
     true},
    // The hole cancels the solid: Overflow at the centroid, no results and no centroid.
    {"failure",
     {"2", "4", "1", "0", "0", "4", "0", "4", "3", "0", "3", "4", "-1", "0", "0", "4", "0", "4", "3", "0",
      "3"},
     "\r\n", {{0, 0}, {4, 0}, {4, 3}, {0, 3}},
     {{{1, 1}, kHole}, {{2, 1.5}, kHole}, {{-0.15, 0.5}, kOutside}}},
};

TEST(Draw, PicturesResultsAndBothKindsOfInput) {
  for (const DrawCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Command drawn = Draw(Answers(c.answers, c.end));
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const std::string& svg = drawn.out;
    EXPECT_TRUE(ParsesAsXml(svg));
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("href"), std::string::npos);  // no external file, font or image

    // The results as the program writes them, or its failure report where they would stand.
    const std::vector<std::string> transcript = TranscriptLines(c.answers);
    ASSERT_GE(transcript.size(), 6u);
    const std::vector<std::string> results = Matches(svg, "<text class=\"result\"[^>]*>([^<]*)</text>");
    const std::vector<std::string> failure = Matches(svg, "<text class=\"failure\"[^>]*>([^<]*)</text>");
    if (transcript.back().starts_with("IXY=")) {
      EXPECT_EQ(results, std::vector<std::string>(transcript.end() - 6, transcript.end()));
      EXPECT_TRUE(failure.empty());
    } else {
      EXPECT_TRUE(results.empty());
      EXPECT_EQ(failure, std::vector<std::string>{transcript.back()});
    }

    // The transcript of the same dialogue draws the same picture.
    EXPECT_EQ(Draw(RunProgramOnFiles(Answers(c.answers, "\r")).output).out, svg);

    // Where the picture puts the typed nodes: one scale for both axes, Y upwards, fitted to the plot.
    const std::vector<std::string> area = Matches(svg, "<polygon id=\"area-1\"[^>]*points=\"([^\"]*)\"");
    ASSERT_EQ(area.size(), 1u);
    const std::vector<Point> at = Points(area[0]);
    ASSERT_EQ(at.size(), c.firstArea.size());
    double scale = 0;
    for (std::size_t i = 1; i < at.size(); ++i)
      if (c.firstArea[i].x != c.firstArea[0].x)
        scale = (at[i].x - at[0].x) / (c.firstArea[i].x - c.firstArea[0].x);
    ASSERT_GT(scale, 0);
    const auto pixel = [&](Point world) {
      return Point{at[0].x + (world.x - c.firstArea[0].x) * scale,
                   at[0].y - (world.y - c.firstArea[0].y) * scale};
    };
    for (std::size_t i = 0; i < at.size(); ++i) {
      EXPECT_NEAR(at[i].x, pixel(c.firstArea[i]).x, 0.02);
      EXPECT_NEAR(at[i].y, pixel(c.firstArea[i]).y, 0.02);
    }
    const std::vector<std::string> plot = Matches(svg, "<clipPath id=\"plot\"><rect ([^/]*)/>");
    ASSERT_EQ(plot.size(), 1u);
    double left = 0, top = 0, size = 0, height = 0;
    ASSERT_EQ(std::sscanf(plot[0].c_str(), "x=\"%lf\" y=\"%lf\" width=\"%lf\" height=\"%lf\"", &left, &top,
                          &size, &height),
              4);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const Point& p : at) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y),
      maxY = std::max(maxY, p.y);
    }
    EXPECT_TRUE(minX > left && maxX < left + size && minY > top && maxY < top + height);
    EXPECT_GT(std::max(maxX - minX, maxY - minY), 0.8 * size);  // fitted, not merely inside

    // The rendered pixels.
    const Picture picture = Render(svg);
    ASSERT_GT(picture.width, 0u);
    for (const Probe& probe : c.probes) {
      const Point p = pixel(probe.world);
      EXPECT_TRUE(Near(picture.At(p), Rgb(probe.colour)))
          << "at (" << probe.world.x << ", " << probe.world.y << ")";
    }
    const std::vector<std::string> centroid =
        Matches(svg, "<circle id=\"centroid\" (cx=\"[^\"]*\" cy=\"[^\"]*\")");
    if (!results.empty()) {
      ASSERT_EQ(centroid.size(), 1u);
      const Point expected = pixel(c.probes.back().world);
      Point marker;
      std::sscanf(centroid[0].c_str(), "cx=\"%lf\" cy=\"%lf\"", &marker.x, &marker.y);
      EXPECT_NEAR(marker.x, expected.x, 0.02);
      EXPECT_NEAR(marker.y, expected.y, 0.02);
    } else {
      EXPECT_TRUE(centroid.empty());
    }

    // The node numbers as the program numbered them, and the clockwise area marked.
    EXPECT_NE(svg.find(">1</text>"), std::string::npos);
    EXPECT_EQ(svg.find("CLOCKWISE") != std::string::npos, c.clockwise);
  }
}

// The routine's observer, as the drawing and the page use it: every stored answer with the numbers
// its question shows, a refused line not at all, each area's sums, and the six results bit for bit.
std::vector<std::string> Observed(const std::string& script, std::string& output, RunState& ended) {
  std::vector<std::string> events;
  const auto text = [](Real r) { return FormatReal(r); };
  const char* const names[] = {"areas", "nodes", "weight", "x", "y"};
  SectionObserver observer;
  observer.asking = [&](const Asked& a) {
    events.push_back(std::string("ask ") + names[int(a.question)] + text(a.area) + text(a.node));
  };
  observer.taken = [&](const Asked& a, Real v) {
    events.push_back(std::string("take ") + names[int(a.question)] + text(v));
  };
  observer.summing = [&](Real area) { events.push_back("sum" + text(area)); };
  observer.centring = [&] { events.push_back("centre"); };
  observer.computed = [&](const SectionResults& r) {
    std::string line = "results";
    for (const Real v : {r.area, r.xc, r.yc, r.ix, r.iy, r.ixy})
      line += text(v);
    events.push_back(line);
  };
  testing::FakePlatform platform;
  platform.input = script;
  RunProgram(platform, [&](Run& run) { RunObservedSection(run, observer); }, &ended);
  output = platform.output;
  return events;
}

TEST(SectionObserver, IsToldEveryStoredAnswerAndTheResults) {
  std::string output;
  RunState ended;
  // A triangle, its node count typed wrong once (refused, asked again) and its last Y in hexadecimal.
  const std::vector<std::string> events = Observed("1\r3,\r3\r1\r0\r0\r3\r0\r0\r&H3\r", output, ended);
  const std::vector<std::string> expected = {
      "ask areas 0 0", "take areas 1", "ask nodes 1 0", "take nodes 3", "ask weight 1 0", "take weight 1",
      "ask x 1 1",     "take x 0",     "ask y 1 1",     "take y 0",     "ask x 1 2",      "take x 3",
      "ask y 1 2",     "take y 0",     "ask x 1 3",     "take x 0",     "ask y 1 3",      "take y 3",
      "sum 1",         "centre",       "results 4.5 1 1 2.25 2.25-1.125"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(ended.failureId, 0);
  EXPECT_NE(output.find("Redo from start"), std::string::npos);
  EXPECT_NE(output.find("IXY=-1.125 \r\n"), std::string::npos);

  // The hole cancels the solid: both areas summed, then the failure at the centroid, no results.
  const std::vector<std::string> failed =
      Observed("2\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r4\r-1\r0\r0\r4\r0\r4\r3\r0\r3\r", output, ended);
  ASSERT_GE(failed.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(failed.end() - 3, failed.end()),
            (std::vector<std::string>{"sum 1", "sum 2", "centre"}));
  EXPECT_EQ(NormalMessageId(ended.failureId), NormalMessageId(errors::kOverflow));
  EXPECT_EQ(ended.statement, 82);

  // The input ends at a question: asked, never taken.
  const std::vector<std::string> cut = Observed("1\r4\r", output, ended);
  EXPECT_EQ(cut.back(), "ask weight 1 0");
  EXPECT_EQ(NormalMessageId(ended.failureId), NormalMessageId(errors::kInputPastEndOfFile));
}

// Where the picture puts the section's points: one scale for both axes, Y upwards, found from area 1's
// typed nodes and the points of its polygon.
struct Mapping {
  double scale = 0;
  Point at0, world0;  // area 1's first node on the picture and in the section
  Point operator()(Point world) const {
    return Point{at0.x + (world.x - world0.x) * scale, at0.y - (world.y - world0.y) * scale};
  }
};

Mapping MappingOf(const std::string& svg, const std::vector<Point>& firstArea) {
  const std::vector<std::string> area = Matches(svg, "<polygon id=\"area-1\"[^>]*points=\"([^\"]*)\"");
  EXPECT_EQ(area.size(), 1u);
  const std::vector<Point> at = area.empty() ? std::vector<Point>{} : Points(area[0]);
  Mapping map;
  if (at.size() != firstArea.size() || at.empty())
    return map;
  for (std::size_t i = 1; i < at.size(); ++i)
    if (firstArea[i].x != firstArea[0].x)
      map.scale = (at[i].x - at[0].x) / (firstArea[i].x - firstArea[0].x);
  map.at0 = at[0];
  map.world0 = firstArea[0];
  return map;
}

// The answers of one area after another: its weight and its nodes.
std::vector<std::string> Section(const std::vector<std::pair<int, std::vector<Point>>>& areas) {
  std::vector<std::string> answers = {std::to_string(areas.size())};
  char text[40];
  for (const auto& [weight, nodes] : areas) {
    answers.push_back(std::to_string(nodes.size()));
    answers.push_back(std::to_string(weight));
    for (const Point& p : nodes)
      for (const double v : {p.x, p.y}) {
        std::snprintf(text, sizeof text, "%.9g", v);
        answers.push_back(text);
      }
  }
  return answers;
}

std::vector<Point> Rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The text of every panel line of a class.
std::string PanelText(const std::string& svg, const std::string& cls) {
  std::string text;
  for (const std::string& line : Matches(svg, "<text[^>]*class=\"" + cls + "\"[^>]*>([^<]*)</text>"))
    text += line + " ";
  return text;
}

TEST(Draw, OverlapsCrossingsAndDoubtfulResultsAreMarked) {
  // A T whose web runs up through its flange: the 20 x 20 square they share is counted twice.
  const std::vector<Point> flange = Rectangle(0, 80, 100, 100);
  const std::string t = Draw(Answers(Section({{1, flange}, {1, Rectangle(40, 0, 60, 100)}}), "\n")).out;
  EXPECT_NE(PanelText(t, "check").find("areas 1 and 2 overlap by 400 (hatched)"), std::string::npos);
  const std::vector<std::string> overlap = Matches(t, "<path class=\"overlap\"[^>]* d=\"([^\"]*)\"");
  ASSERT_EQ(overlap.size(), 1u);
  const Mapping map = MappingOf(t, flange);
  ASSERT_GT(map.scale, 0);
  std::string corners = overlap[0];
  std::replace_if(corners.begin(), corners.end(), [](char c) { return c == 'M' || c == 'L' || c == 'Z'; }, ' ');
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const Point& p : Points(corners)) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  EXPECT_NEAR(minX, map({40, 0}).x, 0.02);
  EXPECT_NEAR(maxX, map({60, 0}).x, 0.02);
  EXPECT_NEAR(minY, map({0, 100}).y, 0.02);
  EXPECT_NEAR(maxY, map({0, 80}).y, 0.02);
  // Rendered: the hatching's red in the shared square, none in the flange beside it.
  const Picture picture = Render(t);
  const auto reds = [&](Point from, Point to) {
    int red = 0, all = 0;
    for (double x = map(from).x + 2; x < map(to).x - 2; x += 1)
      for (double y = map(to).y + 2; y < map(from).y - 2; y += 1, ++all)
        red += picture.At({x, y})[0] > picture.At({x, y})[2] + 60 ? 1 : 0;  // reddish, not blue
    return double(red) / std::max(all, 1);
  };
  EXPECT_GT(reds({40, 80}, {60, 100}), 0.1);
  EXPECT_EQ(reds({5, 82}, {35, 98}), 0.0);

  // The same T with its web under the flange, and a hole inside a solid: nothing to say.
  for (const std::vector<std::string>& good :
       {Section({{1, flange}, {1, Rectangle(40, 0, 60, 80)}}), kRectangleWithHole}) {
    const std::string svg = Draw(Answers(good, "\n")).out;
    EXPECT_EQ(svg.find("class=\"overlap\""), std::string::npos);
    EXPECT_EQ(svg.find("class=\"check\""), std::string::npos);
  }

  // A bow-tie of two unequal lobes: the crossing marked where the edges cross, at (4/3, 4/3).
  const std::vector<Point> bow = {{0, 0}, {4, 4}, {4, 0}, {0, 2}};
  const std::string b = Draw(Answers(Section({{1, bow}}), "\n")).out;
  EXPECT_NE(PanelText(b, "check").find("area 1 crosses itself at (1.333333, 1.333333)"), std::string::npos);
  const std::vector<std::string> mark = Matches(b, "<g class=\"crossing\"[^>]*><circle (cx=\"[^\"]*\" cy=\"[^\"]*\")");
  ASSERT_EQ(mark.size(), 1u);
  Point at;
  std::sscanf(mark[0].c_str(), "cx=\"%lf\" cy=\"%lf\"", &at.x, &at.y);
  const Mapping bowMap = MappingOf(b, bow);
  EXPECT_NEAR(at.x, bowMap({4.0 / 3, 4.0 / 3}).x, 0.05);
  EXPECT_NEAR(at.y, bowMap({4.0 / 3, 4.0 / 3}).y, 0.05);

  // A 200 x 100 hollow rectangle, walls 8 thick, typed 10000 away: single precision loses IX and IY,
  // which the panel gives in binary64 (the closed forms 7578538.7 and 23060138.7); typed at the origin,
  // nothing is doubtful.
  const auto hollow = [](double at) {
    return Section({{1, Rectangle(at, at, at + 200, at + 100)}, {-1, Rectangle(at + 8, at + 8, at + 192, at + 92)}});
  };
  const std::string far = PanelText(Draw(Answers(hollow(10000), "\n")).out, "doubtful");
  EXPECT_NE(far.find("IX is doubtful in single precision: binary64 gives 7578539"), std::string::npos) << far;
  EXPECT_NE(far.find("IY is doubtful in single precision: binary64 gives 2.306014e+07"), std::string::npos) << far;
  EXPECT_EQ(Draw(Answers(hollow(0), "\n")).out.find("doubtful"), std::string::npos);
}

TEST(Draw, AFailingRunPointsAtWhereItStopped) {
  const struct {
    const char* name;
    std::vector<std::string> answers;
    const char* place;
    bool pointed;
  } cases[] = {
      {"a bow-tie of equal lobes: no area", Section({{1, {{0, 0}, {2, 2}, {2, 0}, {0, 2}}}}),
       "It failed in the sums of area 1 (pointed at).", true},
      {"a negative node count: its closing slot is out of range", {"1", "-5", "1"},
       "It failed while area 1 was typed", false},
      {"a hole that cancels its solid", Section({{1, Rectangle(0, 0, 4, 3)}, {-1, Rectangle(0, 0, 4, 3)}}),
       "It failed at the centroid, after every area's sums", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string svg = Draw(Answers(c.answers, "\n")).out;
    EXPECT_NE(PanelText(svg, "failure-place").find(c.place), std::string::npos) << PanelText(svg, "failure-place");
    EXPECT_EQ(svg.find("class=\"failed-area\"") != std::string::npos, c.pointed);
  }
}

TEST(Draw, TicksArePlainNumbersAtEveryScale) {
  for (const double size : {0.003, 1.5, 1500.0, 2e6, 3e9}) {
    SCOPED_TRACE(size);
    const std::string svg = Draw(Answers(Section({{1, Rectangle(0, 0, size, size / 2)}}), "\n")).out;
    const std::vector<std::string> ticks = Matches(
        svg.substr(svg.find("<g class=\"ticks\"")), "<text x=\"[^\"]*\" y=\"[^\"]*\" text-anchor=\"[a-z]*\">([^<]*)</text>");
    ASSERT_GE(ticks.size(), 6u);
    const std::regex plain("-?[0-9]+(\\.[0-9]+)?");
    std::vector<double> values;
    for (const std::string& tick : ticks) {
      EXPECT_TRUE(std::regex_match(tick, plain)) << tick;
      values.push_back(std::stod(tick));
    }
    // Each axis's ticks in even steps (the X axis's come first, then the Y axis's).
    const double step = values[1] - values[0];
    EXPECT_GT(step, 0);
    for (std::size_t i = 2; i < values.size() && values[i] > values[i - 1]; ++i)
      EXPECT_NEAR(values[i] - values[i - 1], step, step * 1e-9);
  }
}

// An I-beam of 12 nodes: every node number outside its corner, near its node.
TEST(Draw, NodeNumbersStandOutsideTheirCorners) {
  const std::vector<Point> beam = {{0, 0},     {100, 0},  {100, 10}, {55, 10}, {55, 90}, {100, 90},
                                   {100, 100}, {0, 100},  {0, 90},   {45, 90}, {45, 10}, {0, 10}};
  const std::string svg = Draw(Answers(Section({{1, beam}}), "\n")).out;
  const Mapping map = MappingOf(svg, beam);
  ASSERT_GT(map.scale, 0);
  const std::vector<std::string> labels =
      Matches(svg, "<text (x=\"[^\"]*\" y=\"[^\"]*\">[0-9]+)</text>");
  ASSERT_EQ(labels.size(), beam.size());
  for (const std::string& label : labels) {
    Point corner;
    int number = 0;
    ASSERT_EQ(std::sscanf(label.c_str(), "x=\"%lf\" y=\"%lf\">%d", &corner.x, &corner.y, &number), 3);
    const Point centre{corner.x + 3.25 * (number >= 10 ? 2 : 1), corner.y - 4};
    const Point node = map(beam.at(number - 1));
    EXPECT_LT(std::hypot(centre.x - node.x, centre.y - node.y), 30) << number;
    // Outside: a ray to the right crosses the outline an even number of times.
    int crossings = 0;
    for (std::size_t i = 0; i < beam.size(); ++i) {
      const Point a = map(beam[i]), b = map(beam[(i + 1) % beam.size()]);
      if ((a.y > centre.y) != (b.y > centre.y) && centre.x < a.x + (centre.y - a.y) / (b.y - a.y) * (b.x - a.x))
        ++crossings;
    }
    EXPECT_EQ(crossings % 2, 0) << "node " << number << " is labelled inside its corner";
  }
}

TEST(Draw, ThePanelTellsOnlyWhatIsThere) {
  const std::string rectangle = Draw(Answers(kRectangle, "\n")).out;
  EXPECT_NE(rectangle.find("solid area (weight 1)"), std::string::npos);
  for (const char* absent : {"hole (weight -1)", "scaled area", "clockwise area", "overlap:", "crossing itself"})
    EXPECT_EQ(rectangle.find(absent), std::string::npos) << absent;
  EXPECT_NE(rectangle.find("<g class=\"scale-bar\""), std::string::npos);
  EXPECT_NE(Draw("1\n1\n1\n5\n7\n").out.find("area 1: 1 node, weight 1"), std::string::npos);
}

std::vector<std::string> Circle(int n);

// A section of rectangles worked by hand: the parts' own moments moved to the section's centroid.
struct HandMoments {
  double a = 0, xc = 0, yc = 0, ix = 0, iy = 0, ixy = 0;
};

HandMoments OfRectangles(const std::vector<std::array<double, 4>>& parts) {
  HandMoments m;
  for (const auto& [x0, y0, x1, y1] : parts) {
    const double a = (x1 - x0) * (y1 - y0);
    m.a += a;
    m.xc += a * (x0 + x1) / 2;
    m.yc += a * (y0 + y1) / 2;
  }
  m.xc /= m.a;
  m.yc /= m.a;
  for (const auto& [x0, y0, x1, y1] : parts) {
    const double w = x1 - x0, h = y1 - y0, dx = (x0 + x1) / 2 - m.xc, dy = (y0 + y1) / 2 - m.yc;
    m.ix += w * h * h * h / 12 + w * h * dy * dy;
    m.iy += h * w * w * w / 12 + w * h * dx * dx;
    m.ixy += w * h * dx * dy;
  }
  return m;
}

struct Drawn {
  draw::DrawnSection section;
  draw::SectionChecks checks;
  draw::DerivedOrReason derived;
};

Drawn DrawnOf(const std::vector<std::string>& answers) {
  auto read = draw::ReadSection(Answers(answers, "\n"));
  Drawn drawn;
  if (auto* section = std::get_if<draw::DrawnSection>(&read))
    drawn.section = std::move(*section);
  drawn.checks = draw::CheckSection(drawn.section);
  drawn.derived = draw::DeriveQuantities(drawn.section, drawn.checks);
  return drawn;
}

::testing::AssertionResult Close(double seen, double expected, double relative = 1e-5) {
  if (std::fabs(seen - expected) <= relative * std::max(std::fabs(expected), 1e-30))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << seen << " instead of " << expected;
}

TEST(Derived, ClosedFormsOfRectanglesAnglesATeeAndACircle) {
  // The rectangle b x h with b along X: IX = bh^3/12 is the smaller; Zx = bh^2/6, Sx = bh^2/4,
  // rx = h/sqrt(12), the axis of the larger moment along Y (90 degrees); turned, along X (0).
  for (const auto& [b, h] : {std::pair{6.0, 2.0}, std::pair{2.0, 6.0}}) {
    SCOPED_TRACE(b);
    const Drawn r = DrawnOf(Section({{1, Rectangle(0, 0, b, h)}}));
    ASSERT_TRUE(r.derived.derived) << r.derived.reason;
    const draw::Derived& d = *r.derived.derived;
    EXPECT_TRUE(Close(d.i1, std::max(b * h * h * h, h * b * b * b) / 12));
    EXPECT_TRUE(Close(d.i2, std::min(b * h * h * h, h * b * b * b) / 12));
    EXPECT_EQ(d.angle, b > h ? 90 : 0);
    EXPECT_TRUE(Close(d.rx, h / std::sqrt(12.0)));
    EXPECT_TRUE(Close(d.ry, b / std::sqrt(12.0)));
    for (const double z : {d.zxPlus, d.zxMinus})
      EXPECT_TRUE(Close(z, b * h * h / 6));
    for (const double z : {d.zyPlus, d.zyMinus})
      EXPECT_TRUE(Close(z, h * b * b / 6));
    ASSERT_TRUE(d.plastic);
    EXPECT_TRUE(Close(d.plastic->sx, b * h * h / 4));
    EXPECT_TRUE(Close(d.plastic->sy, h * b * b / 4));
    EXPECT_TRUE(Close(d.plastic->plasticY, h / 2));
    EXPECT_TRUE(Close(d.plastic->plasticX, b / 2));
  }

  // The 4 x 3 rectangle with its 2 x 1 hole: S = bh^2/4 of the solid less the hole's.
  const Drawn hole = DrawnOf(kRectangleWithHole);
  ASSERT_TRUE(hole.derived.derived) << hole.derived.reason;
  EXPECT_TRUE(Close(hole.derived.derived->plastic->sx, 4 * 9 / 4.0 - 2 * 1 / 4.0));
  EXPECT_TRUE(Close(hole.derived.derived->plastic->sy, 3 * 16 / 4.0 - 1 * 4 / 4.0));
  EXPECT_TRUE(Close(hole.derived.derived->zxPlus, (4 * 27 - 2) / 12.0 / 1.5));

  // An equal angle 100 x 100 x 10 and an unequal one 150 x 90 x 10, legs along +X and +Y: the major
  // axis at half of atan2(-2 IXY, IX - IY) (45 degrees for the equal one), I1 and I2 as worked from
  // the two legs.
  for (const auto& [long_, short_] : {std::pair{100.0, 100.0}, std::pair{150.0, 90.0}}) {
    SCOPED_TRACE(long_);
    const std::vector<Point> angle = {{0, 0}, {long_, 0}, {long_, 10}, {10, 10}, {10, short_}, {0, short_}};
    const Drawn l = DrawnOf(Section({{1, angle}}));
    ASSERT_TRUE(l.derived.derived) << l.derived.reason;
    const HandMoments m = OfRectangles({{0, 0, long_, 10}, {0, 10, 10, short_}});
    const double mean = (m.ix + m.iy) / 2, radius = std::hypot((m.ix - m.iy) / 2, m.ixy);
    EXPECT_TRUE(Close(l.derived.derived->i1, mean + radius));
    EXPECT_TRUE(Close(l.derived.derived->i2, mean - radius, 1e-4));
    const double expected = std::atan2(-2 * m.ixy, m.ix - m.iy) / 2 * 180 / M_PI;
    EXPECT_NEAR(l.derived.derived->angle, expected, 1e-3);
    if (long_ == short_) {
      EXPECT_NEAR(l.derived.derived->angle, 45, 1e-3);
    }
  }

  // A T of two rectangles: with a deep flange the equal-area axis lies in the flange, with a thin
  // one in the web; Sx from the parts on each side of it.
  const struct {
    std::vector<std::array<double, 4>> parts;  // flange, web
    double plasticY, sx;
  } tees[] = {
      // 100 x 20 flange on a 20 x 80 web: half of 3600 is 18 deep in the flange, y = 82.
      {{{0, 80, 100, 100}, {40, 0, 60, 80}}, 82, 1800 * 9 + 200 * 1 + 1600 * 42},
      // 100 x 10 flange on a 10 x 150 web: half of 2500 reaches 25 into the web, y = 125.
      {{{0, 150, 100, 160}, {45, 0, 55, 150}}, 125, 1000 * 30 + 250 * 12.5 + 1250 * 62.5},
  };
  for (const auto& tee : tees) {
    SCOPED_TRACE(tee.plasticY);
    std::vector<std::pair<int, std::vector<Point>>> areas;
    for (const auto& [x0, y0, x1, y1] : tee.parts)
      areas.push_back({1, Rectangle(x0, y0, x1, y1)});
    const Drawn t = DrawnOf(Section(areas));
    ASSERT_TRUE(t.derived.derived && t.derived.derived->plastic) << t.derived.reason;
    EXPECT_TRUE(Close(t.derived.derived->plastic->plasticY, tee.plasticY, 1e-9));
    EXPECT_TRUE(Close(t.derived.derived->plastic->sx, tee.sx, 1e-9));
    EXPECT_TRUE(Close(t.derived.derived->plastic->plasticX, 50, 1e-9));
  }

  // A circle of 64 nodes, radius 10: the regular polygon's I = n R^4 sin(2 pi/n)(2 + cos(2 pi/n))/24
  // about every axis, its extreme fibres R away.
  const Drawn c = DrawnOf(Circle(64));
  ASSERT_TRUE(c.derived.derived) << c.derived.reason;
  const double n = 64, R = 10, I = n * R * R * R * R * std::sin(2 * M_PI / n) * (2 + std::cos(2 * M_PI / n)) / 24;
  const double area = n / 2 * R * R * std::sin(2 * M_PI / n);
  for (const double i : {c.derived.derived->i1, c.derived.derived->i2})
    EXPECT_TRUE(Close(i, I, 1e-4));
  EXPECT_TRUE(Close(c.derived.derived->rx, std::sqrt(I / area), 1e-4));
  EXPECT_TRUE(Close(c.derived.derived->zxPlus, I / R, 1e-4));
  EXPECT_TRUE(Close(c.derived.derived->zyMinus, I / R, 1e-4));
}

TEST(Derived, LeftOutWithTheirReasonNeverAsNaN) {
  const struct {
    const char* name;
    std::vector<std::string> answers;
    const char* reason;
  } cases[] = {
      {"a failing run", Section({{1, Rectangle(0, 0, 4, 3)}, {-1, Rectangle(0, 0, 4, 3)}}), "the run failed"},
      {"a clockwise solid: negative area", Section({{1, {{0, 0}, {0, 3}, {4, 3}, {4, 0}}}}), "area is not positive"},
      {"a line of nodes, typed there and back",
       Section({{1, {{0, 0}, {1, 1}, {2, 2}, {3, 3.0001}}}}), "not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn d = DrawnOf(c.answers);
    EXPECT_FALSE(d.derived.derived);
    EXPECT_NE(d.derived.reason.find(c.reason), std::string::npos) << d.derived.reason;
    const std::string json = draw::WriteJson(d.section, d.checks, d.derived);
    for (const char* bad : {"nan", "inf", "NaN"})
      EXPECT_EQ(json.find(bad), std::string::npos) << json;
    EXPECT_NE(json.find("\"derived\": null"), std::string::npos);
  }
  // An area that crosses itself leaves out only the plastic moduli.
  const Drawn bow = DrawnOf(Section({{1, {{0, 0}, {4, 4}, {4, 0}, {0, 2}}}}));
  if (bow.derived.derived) {
    EXPECT_FALSE(bow.derived.derived->plastic);
    EXPECT_EQ(bow.derived.derived->plasticLeftOut, "an area crosses itself");
  }
}

// A JSON value's syntax, strictly (RFC 8259); gives false at the first fault.
bool JsonValue(std::string_view& text) {
  const auto skip = [&] { while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1); };
  const auto take = [&](char c) { skip(); if (text.empty() || text.front() != c) return false; text.remove_prefix(1); return true; };
  skip();
  if (text.empty())
    return false;
  const char c = text.front();
  if (c == '{' || c == '[') {
    const char close = c == '{' ? '}' : ']';
    text.remove_prefix(1);
    if (take(close))
      return true;
    do {
      if (c == '{') {
        skip();
        if (text.empty() || text.front() != '"' || !JsonValue(text) || !take(':'))
          return false;
      }
      if (!JsonValue(text))
        return false;
    } while (take(','));
    return take(close);
  }
  if (c == '"') {
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (static_cast<unsigned char>(text[i]) < 32)
        return false;
      if (text[i] == '\\')
        ++i;
      else if (text[i] == '"') {
        text.remove_prefix(i + 1);
        return true;
      }
    }
    return false;
  }
  for (const std::string_view word : {"true", "false", "null"})
    if (text.starts_with(word)) {
      text.remove_prefix(word.size());
      return true;
    }
  static const std::regex number("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][-+]?[0-9]+)?");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(text.begin(), text.end(), match, number))
    return false;
  text.remove_prefix(static_cast<std::size_t>(match.length(0)));
  return true;
}

bool IsJson(std::string_view text) {
  if (!JsonValue(text))
    return false;
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The number that follows "key": in the JSON text, read back.
double JsonNumber(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\": ");
  return at == std::string::npos ? NAN : std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

TEST(Derived, JsonParsesAndGivesItsNumbersBackExactly) {
  const Drawn l = DrawnOf(Section({{1, {{0, 0}, {150, 0}, {150, 10}, {10, 10}, {10, 90}, {0, 90}}}}));
  const Command json = Draw(Answers(Section({{1, {{0, 0}, {150, 0}, {150, 10}, {10, 10}, {10, 90}, {0, 90}}}}), "\n"),
                            {"--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(IsJson(json.out)) << json.out;
  ASSERT_TRUE(l.section.values && l.derived.derived);
  // The program's results, read back as the same Reals; the derived quantities as the same binary64.
  const SectionResults& v = *l.section.values;
  const std::pair<const char*, Real> results[] = {{"xc", v.xc}, {"yc", v.yc}, {"ix", v.ix}, {"iy", v.iy}, {"ixy", v.ixy}};
  for (const auto& [key, real] : results)
    EXPECT_EQ(static_cast<float>(JsonNumber(json.out, key)), real.ToFloat()) << key;
  const draw::Derived& d = *l.derived.derived;
  const std::pair<const char*, double> derived[] = {{"i1", d.i1}, {"angle", d.angle}, {"z2Minus", d.z2Minus},
                                                    {"sx", d.plastic->sx}, {"plasticX", d.plastic->plasticX}};
  for (const auto& [key, value] : derived)
    EXPECT_EQ(JsonNumber(json.out, key), value) << key;
  EXPECT_NE(json.out.find("\"text\": [\"AREA= 2300 \", "), std::string::npos);
  EXPECT_NE(json.out.find("{\"number\": 6, \"x\": 0, \"y\": 90}"), std::string::npos);

  // A failing run: its report and where it stood, what was typed, and the reason for no derived.
  const Command failed = Draw(Answers(Section({{1, Rectangle(0, 0, 4, 3)}, {-1, Rectangle(0, 0, 4, 3)}}), "\n"),
                              {"--json"});
  EXPECT_EQ(failed.status, 0);
  EXPECT_TRUE(IsJson(failed.out)) << failed.out;
  for (const char* field : {"\"results\": null", "\"stage\": \"centroid\"", "\"report\": \"Overflow in module",
                            "\"derivedLeftOut\": \"the run failed before its results\"", "\"weight\": -1"})
    EXPECT_NE(failed.out.find(field), std::string::npos) << field;
  // The checks' warnings.
  const Command t = Draw(Answers(Section({{1, Rectangle(0, 80, 100, 100)}, {1, Rectangle(40, 0, 60, 100)}}), "\n"),
                         {"--json"});
  EXPECT_TRUE(IsJson(t.out));
  EXPECT_NE(t.out.find("\"overlaps\": [{\"areas\": [1, 2], \"area\": 400}]"), std::string::npos) << t.out;
}

// The principal axes drawn through the centroid at their angle: the rendered line found away from
// the centroid along both axes.
TEST(Derived, ThePictureShowsThePrincipalAxes) {
  const std::vector<Point> angle = {{0, 0}, {150, 0}, {150, 10}, {10, 10}, {10, 90}, {0, 90}};
  const std::vector<std::string> answers = Section({{1, angle}});
  const Drawn l = DrawnOf(answers);
  ASSERT_TRUE(l.derived.derived);
  for (const bool plastic : {false, true}) {
    const std::string svg = Draw(Answers(answers, "\n"), plastic ? std::vector<std::string>{"--plastic"}
                                                                  : std::vector<std::string>{}).out;
    EXPECT_TRUE(ParsesAsXml(svg));
    EXPECT_EQ(svg.find("<g class=\"plastic-axes\"") != std::string::npos, plastic);
    EXPECT_NE(svg.find("class=\"derived\""), std::string::npos);
    EXPECT_LT(svg.find("class=\"result\""), svg.find("class=\"derived\""));  // the program's text above
    const Mapping map = MappingOf(svg, angle);
    ASSERT_GT(map.scale, 0);
    const Picture picture = Render(svg);
    const Point centre = map({l.section.xc->ToFloat(), l.section.yc->ToFloat()});
    for (const double turn : {0.0, 90.0}) {
      const double a = (l.derived.derived->angle + turn) * M_PI / 180;
      int green = 0;
      for (double t = 60; t < 200; t += 1) {
        const auto rgb = picture.At({centre.x + t * std::cos(a), centre.y - t * std::sin(a)});
        green += rgb[1] > rgb[0] + 40 && rgb[1] > rgb[2] + 20 ? 1 : 0;
      }
      EXPECT_GT(green, 40) << "axis at " << turn;
    }
  }
}

TEST(Draw, HolesAreNumberedOnAcrossAreas) {
  const std::string svg = Draw(Answers(kRectangleWithHole, "\n")).out;
  for (const char* number : {">1</text>", ">4</text>", ">5</text>", ">8</text>"})
    EXPECT_NE(svg.find(number), std::string::npos) << number;
  EXPECT_EQ(svg.find(">9</text>"), std::string::npos);
}

// A circle of n nodes: all node numbers fit only where they do not overlap.
std::vector<std::string> Circle(int n) {
  std::vector<std::string> answers = {"1", std::to_string(n), "1"};
  char text[32];
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * M_PI * i / n;
    std::snprintf(text, sizeof text, "%.4f", 10 * std::cos(angle));
    answers.push_back(text);
    std::snprintf(text, sizeof text, "%.4f", 10 * std::sin(angle));
    answers.push_back(text);
  }
  return answers;
}

TEST(Draw, FromOneNodeToAFullStore) {
  // One node: its area is 0, so the run ends in Overflow; the node is drawn and numbered.
  const Command one = Draw("1\n1\n1\n5\n7\n");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(ParsesAsXml(one.out));
  EXPECT_NE(one.out.find(">1</text>"), std::string::npos);
  EXPECT_NE(one.out.find("class=\"failure\""), std::string::npos);

  // The largest area the store holds, and one too large for it, drawn as far as it was typed.
  for (const int nodes : {32766, 40000}) {
    SCOPED_TRACE(nodes);
    const std::vector<std::string> answers = Circle(nodes);
    const Command drawn = Draw(Answers(answers, "\n"));
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_TRUE(ParsesAsXml(drawn.out));
    const std::vector<std::string> transcript = TranscriptLines(answers);
    const int typed = std::min(nodes, 32767);
    EXPECT_NE(drawn.out.find("1 area, " + std::to_string(typed) + " nodes"), std::string::npos);
    const std::size_t labels = Matches(drawn.out, "<text x=\"[^\"]*\" y=\"[^\"]*\">([0-9]+)</text>").size();
    EXPECT_GT(labels, 20u);
    EXPECT_LT(labels, 500u);
    if (nodes == 32766) {
      EXPECT_EQ(Matches(drawn.out, "<text class=\"result\"[^>]*>([^<]*)</text>"),
                std::vector<std::string>(transcript.end() - 6, transcript.end()));
    } else {
      EXPECT_EQ(Matches(drawn.out, "<text class=\"failure\"[^>]*>([^<]*)</text>"),
                std::vector<std::string>{transcript.back()});
      EXPECT_NE(drawn.out.find("its entry was cut short by the failure"), std::string::npos);
      EXPECT_NE(drawn.out.find("It failed while area 1 was typed (pointed at)."), std::string::npos);
      EXPECT_NE(drawn.out.find("<polygon class=\"failed-area\""), std::string::npos);
    }
    EXPECT_GT(Render(drawn.out).width, 0u);
  }
}

TEST(Draw, BadInputNamesTheLine) {
  const std::string transcript = RunProgramOnFiles(Answers(kRectangle, "\r")).output;
  std::string edited = transcript;
  edited.replace(edited.find("AREA= 12"), 8, "AREA= 13");
  const struct {
    const char* name;
    std::string input;
    int line;
  } cases[] = {
      {"nothing", "", 1},
      {"blank lines", "  \n\n\t\n", 1},
      {"not a number", "1\n4\n1,5\n", 3},
      {"ends before the dialogue does", "1\n4\n1\n0\n0\n4\n", 7},
      {"breaks off", "1\n4\x03\n", 2},
      {"lines after a complete dialogue", Answers(kRectangle, "\n") + "\n7\n", 13},
      {"a transcript the program would not write", edited, 26},
      {"a transcript cut short", transcript.substr(0, transcript.find("COORDENADA X NUDO# 3")), 18},
      {"a transcript with lines added", transcript + "IXY= 0 \r\n", 32},
  };
  for (const auto& c : cases) {
    const Command drawn = Draw(c.input);
    EXPECT_EQ(drawn.status, 1) << c.name;
    EXPECT_TRUE(drawn.out.empty()) << c.name;
    const std::string prefix = "velmoras-draw: standard input: line " + std::to_string(c.line) + ": ";
    EXPECT_TRUE(drawn.err.starts_with(prefix)) << c.name << ": " << drawn.err;
    EXPECT_EQ(std::count(drawn.err.begin(), drawn.err.end(), '\n'), 1) << c.name;
  }
}

// A transcript the program wrote with a narrow screen found at start, where it ends its question
// lines before their numbers: still the program's own, and drawn.
TEST(Draw, TranscriptsFromNarrowScreens) {
  for (const int columns : {20, 12}) {
    SCOPED_TRACE(columns);
    testing::FakePlatform platform;
    platform.size = ScreenSize{columns, 25};
    platform.input = Answers(kRectangle, "\r");
    RunProgram(platform, RunSection);
    ASSERT_NE(platform.output.find("NUDO#\r\n"), std::string::npos);  // a question line ended early
    const Command drawn = Draw(platform.output);
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(Matches(drawn.out, "<text class=\"result\"[^>]*>([^<]*)</text>").size(), 6u);
  }
}

// Input without end: read only as far as the dialogue goes, then line by line; more than the largest
// dialogue is refused. Memory is held to 256 MB of address space, well below what storing it takes.
TEST(Draw, EndlessInputEndsInBoundedMemory) {
  const std::string draw = VELMORAS_DRAW;
  const struct {
    const char* name;
    std::string command;
    int status;
    const char* said;  // in the one line on standard error, or in the picture
  } cases[] = {
      {"zero bytes, no line end", draw + " /dev/zero", 1, "more than the largest dialogue"},
      {"blank lines", "yes '' | " + draw, 1, "more than the largest dialogue"},
      {"a rectangle, then blank lines", "(printf '1\\n4\\n1\\n0\\n0\\n4\\n0\\n4\\n3\\n0\\n3\\n'; yes '') | " + draw,
       1, "more than the largest dialogue"},
      {"a rectangle, then more answers", "(printf '1\\n4\\n1\\n0\\n0\\n4\\n0\\n4\\n3\\n0\\n3\\n'; yes 7) | " + draw,
       1, "line 12: the dialogue is complete at line 11"},
      {"a dialogue that fails, then more", "yes 1 | " + draw, 0, "class=\"failure\""},
      {"random bytes after a letter, so that line 1 is never a number",
       "(printf q; head -c 100000000 /dev/urandom) | " + draw, 1, "line 1:"},
  };
  // Under qemu user mode the limit would hold the emulator's own reservations (its translation
  // buffer, the guest's stack), and it cannot start in 256 MB ("mmap stack: Cannot allocate
  // memory"): there the cases run without the limit, which the native run checks.
  // A sanitized build reserves terabytes of shadow address space, so it too runs without the limit.
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;
#else
  const std::string limit = VELMORAS_UNDER_EMULATOR ? "" : "ulimit -v 262144; ";
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Command drawn = RunCommand({"sh", "-c", limit + c.command});
    EXPECT_EQ(drawn.status, c.status) << drawn.err;
    if (c.status == 0) {
      EXPECT_NE(drawn.out.find(c.said), std::string::npos);
    } else {
      EXPECT_TRUE(drawn.out.empty());
      EXPECT_NE(drawn.err.find(c.said), std::string::npos) << drawn.err;
      EXPECT_EQ(std::count(drawn.err.begin(), drawn.err.end(), '\n'), 1) << drawn.err;
    }
  }
}

TEST(Draw, OptionsAndFiles) {
  const Command help = Draw("", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: velmoras-draw [--plastic] [FILE] [-o OUT.svg]\n"));
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(line.size(), 80u) << line;
  const Command version = Draw("", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("velmoras-draw [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
  for (const char* word : {"--version", "--help"}) {
    const Command full = RunCommand({"sh", "-c", std::string(VELMORAS_DRAW) + " " + word + " >/dev/full"});
    EXPECT_EQ(full.status, 1) << word;
    EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;
  }
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--colour"}, {"-o"}, {"a", "b"}, {"-x", "file"}}) {
    const Command drawn = Draw("", bad);
    EXPECT_EQ(drawn.status, 2) << bad[0];
    EXPECT_EQ(std::count(drawn.err.begin(), drawn.err.end(), '\n'), 1) << drawn.err;
  }
  const std::string in = "/tmp/velmoras-draw-file-" + std::to_string(getpid()) + ".txt";
  const std::string out = in + ".svg";
  std::ofstream(in, std::ios::binary) << Answers(kRectangle, "\r\n");
  const Command drawn = Draw("", {in, "-o", out});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_TRUE(drawn.out.empty());
  EXPECT_EQ(ReadFile(out), Draw(Answers(kRectangle, "\r")).out);
  const Command missing = Draw("", {in + ".missing"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
}

// Every seed input of the fuzzers, taken as a file for velmoras-draw: a picture that parses, or one
// line naming a bad line; never a crash.
TEST(Draw, FuzzSeedInputs) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(SOURCE_DIR "/fuzz/corpus")) {
    if (!entry.is_regular_file())
      continue;
    ++files;
    const Command drawn = Draw(ReadFile(entry.path()));
    SCOPED_TRACE(entry.path().string());
    ASSERT_TRUE(drawn.status == 0 || drawn.status == 1) << drawn.status;
    if (drawn.status == 0)
      EXPECT_TRUE(ParsesAsXml(drawn.out));
    else
      EXPECT_EQ(std::count(drawn.err.begin(), drawn.err.end(), '\n'), 1) << drawn.err;
  }
  EXPECT_GT(files, 0);  // the seeds were found
}

}  // namespace
}  // namespace velmoras
