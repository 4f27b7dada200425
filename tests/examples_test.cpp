// The example sections shipped in examples/: each file runs through the program as it is (its lines
// end with CR), and its results are the section's own, against closed forms worked out by hand; the
// README's picture is what velmoras-draw draws from its file today.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "run_program.h"

namespace {

using namespace velmoras::testing;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The number after a result line's label, or NaN when the line is missing.
double Result(const std::string& transcript, const std::string& label) {
  const std::size_t at = transcript.find("\r\n" + label);
  if (at == std::string::npos)
    return std::nan("");
  return std::stod(transcript.substr(at + 2 + label.size()));
}

struct Section {
  const char* file;
  double area, xCentroid, yCentroid, ix, iy, ixy;
  double size;  // the section's extent, the scale of its centroid's coordinates
};

// Exact values: rectangles and their parallel-axis sums; the 64-gon's edge sums in binary64 on
// the file's own coordinates.
const Section kSections[] = {
    {"rectangle.txt", 12, 2, 1.5, 9, 16, 0, 4},
    {"rectangle-with-hole.txt", 10, 2, 1.5, 8.5 + 1.0 / 3, 15 + 1.0 / 3, 0, 4},
    {"i-beam.txt", 10600, 100, 150, 171713333.0 + 1.0 / 3, 26688333.0 + 1.0 / 3, 0, 300},
    {"t-section.txt", 7600, 100, 1084000.0 / 7600, 28800701.7543860, 13453333.0 + 1.0 / 3, 0, 200},
    {"circle-64.txt", 31365.4848437936, 0, 0, 78287850.8034155, 78287850.8034155, 0, 200},
};

TEST(Examples, EachSectionRunsAsShippedAndGivesItsOwnResults) {
  for (const Section& s : kSections) {
    SCOPED_TRACE(s.file);
    const Transcript run = RunOnFiles(Launch{}, ReadFile(SOURCE_DIR "/examples/" + std::string(s.file)));
    ASSERT_EQ(run.status, 0);
    ASSERT_NE(run.output.find("IXY="), std::string::npos) << Visible(run.output);
    // Single precision: about 1e-7 of each result's scale, a few times over for the cancellations.
    const double moments = std::max(s.ix, s.iy);
    EXPECT_NEAR(Result(run.output, "AREA="), s.area, 1e-6 * s.area);
    EXPECT_NEAR(Result(run.output, "X CENTROIDE"), s.xCentroid, 1e-6 * s.size);
    EXPECT_NEAR(Result(run.output, "Y CENTROIDE"), s.yCentroid, 1e-6 * s.size);
    EXPECT_NEAR(Result(run.output, "IX="), s.ix, 1e-6 * moments);
    EXPECT_NEAR(Result(run.output, "IY="), s.iy, 1e-6 * moments);
    EXPECT_NEAR(Result(run.output, "IXY="), s.ixy, 1e-6 * moments);
  }
}

TEST(Examples, TheFailingOneEndsWithItsReport) {
  const Transcript run = RunOnFiles(Launch{}, ReadFile(SOURCE_DIR "/examples/fails.txt"));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.ends_with(
      "? 2\r\n\r\nDivision by zero in module VELMORAS at address 1000:0046\r\n"))
      << Visible(run.output);
}

TEST(Examples, TheReadmesPictureIsDrawnFromItsFile) {
  Launch launch;
  launch.argv = {VELMORAS_DRAW, SOURCE_DIR "/examples/rectangle-with-hole.txt"};
  const Transcript drawn = RunOnFiles(std::move(launch), "");
  ASSERT_EQ(drawn.status, 0) << drawn.errors;
  EXPECT_TRUE(drawn.output == ReadFile(SOURCE_DIR "/examples/rectangle-with-hole.svg"))
      << "regenerate it: velmoras-draw examples/rectangle-with-hole.txt"
         " -o examples/rectangle-with-hole.svg";
}

}  // namespace
