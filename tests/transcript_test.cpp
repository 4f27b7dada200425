// The real program over redirected standard streams: whole transcripts compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/section.h"
#include "run_program.h"

namespace velmoras {
namespace {

using testing::RunProgramOnFiles;
using testing::Visible;

// A section as typed: every answer as its text.
struct TypedArea {
  // This is the text of the answer, not the size of nodes: "-3" and "0" are typed with no node
  // following, so both must be set to agree with what the run will ask.
  std::string nodeCount;
  std::string weight;
  std::vector<std::pair<std::string, std::string>> nodes;  // X and Y of each node
};

// Answers and Dialogue both walk the same TypedSection, one giving the input and the other the
// output expected for it, so a change in the order of the questions has to be made in both.
struct TypedSection {
  // Kept apart from the size of areas because the count may be no whole number: "2.6" goes with
  // two areas and "-.4" with none.
  std::string areaCount;
  std::vector<TypedArea> areas;
};

// Four wide and three high, counterclockwise from the origin: area 12, centroid (2, 1.5), IX =
// 4*27/12 = 9 and IY = 3*64/12 = 16.
const TypedArea kRectangle{"4", "1", {{"0", "0"}, {"4", "0"}, {"4", "3"}, {"0", "3"}}};

// Takes the area by value, so the shared kRectangle keeps its weight of 1 for the other cases.
TypedArea Weighted(TypedArea area, std::string weight) {
  area.weight = std::move(weight);
  return area;
}

// The answers, each ended with a carriage return.
std::string Answers(const TypedSection& section) {
  std::string in = section.areaCount + "\r";
  // Only the areas listed are written, whatever areaCount says; if the run asked for more, it
  // would meet the end of the input.
  for (const TypedArea& area : section.areas) {
    in += area.nodeCount + "\r" + area.weight + "\r";
    for (const auto& [x, y] : area.nodes)
      in += x + "\r" + y + "\r";
  }
  return in;
}

// The transcript of the dialogue: each question, "? " with the answer read, CR LF line ends. Nodes are
// numbered on across areas.
std::string Dialogue(const TypedSection& section) {
  std::string out = "PROGRAMA PARA EL CALCULO DE VELMORAS\r\nNUMERO DE AREAS\r\n? " + section.areaCount + "\r\n";
  int area = 0;
  // Declared outside the loop over the areas so that it is not reset: with two rectangles the
  // second area's first node is number 5.
  int node = 0;
  for (const TypedArea& typed : section.areas) {
    // A printed number has a sign position before it and a blank after it, so area 1 gives "AREA 1
    // " and then the line end. The typed answers get neither.
    const std::string number = " " + std::to_string(++area) + " \r\n";
    out += "# NUDOS DEL AREA" + number + "? " + typed.nodeCount + "\r\n";
    out += "PESO AREA MACIZA=1,PESO AREA HUECA=-1\r\n";
    out += "PESO DEL AREA" + number + "? " + typed.weight + "\r\n";
    out += "COORDENADAS EN SENTIDO ANTIHORARIO\r\n";
    for (const auto& [x, y] : typed.nodes) {
      const std::string label = " " + std::to_string(++node) + " \r\n";
      out += "COORDENADA X NUDO#" + label + "? " + x + "\r\n";
      out += "COORDENADA Y NUDO#" + label + "? " + y + "\r\n";
    }
  }
  return out;
}

// The six result lines, from the numbers' texts (sign position first).
std::string Results(const char* area, const char* xc, const char* yc, const char* ix, const char* iy,
                    const char* ixy) {
  // The texts bring their own sign position: " 12" gives "AREA= 12 " and "-12" gives "AREA=-12 ".
  // A text without it would never match.
  return std::string("AREA=") + area + " \r\nX CENTROIDE" + xc + " \r\nY CENTROIDE" + yc + " \r\nIX=" +
         ix + " \r\nIY=" + iy + " \r\nIXY=" + ixy + " \r\n";
}

// A failure report at statement number `at` of the routine.
std::string Failure(const char* text, int at) {
  char location[16];
  // At least four upper-case hexadecimal digits, padded with zeros: statement 26 reads 1000:001A.
  // Even eight digits would fit in the 16 characters.
  std::snprintf(location, sizeof location, "1000:%04X", at);
  // The leading CR LF ends an open "? " line when an input fails; after a complete dialogue, whose
  // last line is already ended, it shows as an empty line.
  return std::string("\r\n") + text + " in module VELMORAS at address " + location + "\r\n";
}

using namespace statement;  // the routine's statements that the failures below come from

struct SectionCase {
  const char* name;
  TypedSection section;
  std::string ending;  // what follows the dialogue
};

TEST(Transcript, WholeRuns) {
  // Two by one and centred on the rectangle's own centroid, so no transfer terms arise: area 12 -
  // 2 = 10, IX = 9 - 2*1/12 and IY = 16 - 1*8/12. The expected IX ends in 4 where the exact value
  // goes on in threes, so the text must not be recomputed by hand.
  const TypedArea hole{"4", "-1", {{"1", "1"}, {"3", "1"}, {"3", "2"}, {"1", "2"}}};
  // The rectangle in the opposite order: area and second moments change sign, while the centroid
  // stays, being a quotient of two negated sums.
  const TypedArea clockwise{"4", "1", {{"0", "0"}, {"0", "3"}, {"4", "3"}, {"4", "0"}}};
  // Legs of 3 on the axes: area 4.5, IX = IY = 3*27/36 = 2.25, and IXY = -81/72 = -1.125, the one
  // nonzero product of inertia among these cases.
  const TypedArea triangle{"3", "1", {{"0", "0"}, {"3", "0"}, {"0", "3"}}};
  // The area of 1E20 can still be held, but second moments grow with the fourth power of the side,
  // here 1E40, and even 1E39 is refused as an overflow when typed.
  const TypedArea huge{"4", "1", {{"0", "0"}, {"1E10", "0"}, {"1E10", "1E10"}, {"0", "1E10"}}};
  const TypedArea line{"3", "1", {{"0", "0"}, {"1", "1"}, {"2", "2"}}};
  // Five slots for each area, one more than its nodes. Area and moments are 30 times the
  // rectangle's (360, 270, 480) and the centroid stays.
  const std::vector<TypedArea> thirty(30, kRectangle);  // 150 slots of the store
  const SectionCase cases[] = {
      {"rectangle", {"1", {kRectangle}}, Results(" 12", " 2", " 1.5", " 9", " 16", " 0")},
      {"rectangle with a hole", {"2", {kRectangle, hole}},
       Results(" 10", " 2", " 1.5", " 8.833334", " 15.33333", " 0")},
      {"triangle", {"1", {triangle}}, Results(" 4.5", " 1", " 1", " 2.25", " 2.25", "-1.125")},
      {"weight one half", {"1", {Weighted(kRectangle, ".5")}},
       Results(" 6", " 2", " 1.5", " 4.5", " 8", " 0")},
      {"clockwise", {"1", {clockwise}}, Results("-12", " 2", " 1.5", "-9", "-16", " 0")},
      {"a hole that cancels the solid", {"2", {kRectangle, Weighted(kRectangle, "-1")}},
       Failure("Overflow", kCentroid)},
      {"2.6 areas: arrays to 3, areas 1 and 2", {"2.6", {kRectangle, kRectangle}},
       Results(" 24", " 2", " 1.5", " 18", " 32", " 0")},
      {"more areas than 100 slots hold", {"30", thirty},
       Results(" 360", " 2", " 1.5", " 270", " 480", " 0")},
      {"no areas", {"0", {}}, Failure("Overflow", kCentroid)},
      {"-0.4 areas behaves like 0", {"-.4", {}}, Failure("Overflow", kCentroid)},
      {"-3 areas", {"-3", {}}, Failure("Subscript out of range", kMakeArrays)},
      {"16383.5 areas", {"16383.5", {}}, Failure("Subscript out of range", kMakeArrays)},
      {"40000 areas", {"40000", {}}, Failure("Overflow", kMakeArrays)},
      {"a node count of 0", {"1", {{"0", "1", {}}}}, Failure("Overflow", kAreaCentroid)},
      {"a node count of 1", {"1", {{"1", "1", {{"5", "7"}}}}}, Failure("Overflow", kAreaCentroid)},
      {"a negative node count", {"1", {{"-3", "1", {}}}}, Failure("Subscript out of range", kClosingCopy)},
      {"collinear nodes", {"1", {line}}, Failure("Division by zero", kAreaCentroid)},
      {"coordinates too large", {"1", {huge}}, Failure("Overflow", kSecondMomentY)},
  };
  for (const SectionCase& c : cases) {
    const auto run = RunProgramOnFiles(Answers(c.section));
    // A run that ends in a failure report is expected to exit with status 0 too, so the output
    // alone tells the endings apart.
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(Visible(run.output), Visible(Dialogue(c.section) + c.ending)) << c.name;
  }
}

TEST(Transcript, EndingsOfTheInput) {
  // Stops after "? " because typed text is written only at Enter: input that ends before a
  // carriage return leaves no trace of what was typed.
  const std::string head = "PROGRAMA PARA EL CALCULO DE VELMORAS\r\nNUMERO DE AREAS\r\n? ";
  const struct {
    const char* name;
    // Some literals are split after a hexadecimal escape, as in "\x03" "5", because the escape
    // would otherwise take the following digits into itself.
    std::string input;
    std::string output;
    // Only the editing case sets this to false: its first answer comes out as 32, and the run then
    // goes on to further questions that are not compared.
    bool wholeOutput = true;  // false: output only begins the run's output, which goes on
  } cases[] = {
      {"end of input mid-dialogue", "1\r4\r",
       head + "1\r\n# NUDOS DEL AREA 1 \r\n? 4\r\nPESO AREA MACIZA=1,PESO AREA HUECA=-1\r\n"
              "PESO DEL AREA 1 \r\n? " + Failure("Input past end of file", kWeightInput)},
      {"lines ended by LF alone run into the end", "1\n4\n1\n0\n0\n",
       head + Failure("Input past end of file", kAreaCountInput)},
      {"no input at all", "", head + Failure("Input past end of file", kAreaCountInput)},
      {"byte 3 breaks off", "1\r4\r1\r0\x03" "5\r",
       head + "1\r\n# NUDOS DEL AREA 1 \r\n? 4\r\nPESO AREA MACIZA=1,PESO AREA HUECA=-1\r\n"
              "PESO DEL AREA 1 \r\n? 1\r\nCOORDENADAS EN SENTIDO ANTIHORARIO\r\nCOORDENADA X NUDO# 1 \r\n? *Break*"},
      {"the typed text is written once, as it stands at Enter", "1\x1b" "12\x02" "3\r0\r",
       head + "32\r\n", false},
  };
  for (const auto& c : cases) {
    const auto run = RunProgramOnFiles(c.input);
    EXPECT_EQ(run.status, 0) << c.name;
    // Cut to the expected length, so a longer run passes here; a shorter one is taken whole and
    // differs.
    EXPECT_EQ(Visible(run.output.substr(0, c.output.size())), Visible(c.output)) << c.name;
    if (c.wholeOutput) {
      // With the beginning already compared, equal lengths make the whole output equal.
      EXPECT_EQ(run.output.size(), c.output.size()) << c.name;
    }
  }
}

TEST(Transcript, NO87IsWrittenBeforeTheTitle) {
  // The value has two blanks before its text, and the expected first line starts at the text, so
  // leading blanks are dropped.
  const auto run = RunProgramOnFiles("0\r", "NO87=  coprocessor ignored");
  EXPECT_TRUE(run.output.starts_with("coprocessor ignored\r\nPROGRAMA PARA EL CALCULO DE VELMORAS\r\n"))
      << Visible(run.output);
}

// Each typed line is the weight of a unit square, so that AREA= shows the value read. Lines read as 0
// end in "Overflow" at the centroid (the section's area is 0).
struct TypedLine {
  std::string typed;
  std::string retries;  // what the refused line brings before the accepted "1", or "" when accepted
  // Left at nullptr for refused lines as well; there the accepted "1" decides the area and this
  // field is not read.
  const char* area;     // the AREA= text when accepted; nullptr when read as 0
};

TEST(Transcript, TypedLines) {
  // The first CR LF ends the typed line and the second leaves an empty one. The other two texts
  // put their reason before the same request.
  const std::string redo = "\r\n\r\nRedo from start\r\n";
  const std::string overflow = "\r\n\r\nOverflow\r\nRedo from start\r\n";
  const std::string mismatch = "\r\n\r\nType mismatch\r\nRedo from start\r\n";
  // Blanks inside a number are dropped, so "1 2 3" is 123. Four hexadecimal digits are a signed
  // 16-bit value, so &HFFFF is -1, while a fifth digit or the suffix & makes it long: &HFFFF& is
  // 65535. An & without a letter is octal: &17 is 15. 1E-50 is too small to hold and reads as 0,
  // whereas 1E39 is refused.
  const TypedLine cases[] = {
      {"", "", nullptr}, {"   ", "", nullptr},
      {"1 2 3", "", " 123"},
      {"12abc", redo, nullptr}, {"1,2", redo, nullptr}, {"1 ,", redo, nullptr}, {",", redo, nullptr},
      {"5-", redo, nullptr}, {"abc", redo, nullptr}, {"\"5\"", redo, nullptr},
      {".", "", nullptr}, {"-", "", nullptr}, {"+", "", nullptr}, {"E", "", nullptr}, {"E5", "", nullptr},
      {"1e5", "", " 100000"}, {"1D5", "", " 100000"}, {"1E+05", "", " 100000"}, {"100000!", "", " 100000"},
      {"1E", "", " 1"}, {"5.", "", " 5"}, {".5", "", " .5"}, {"-0", "", nullptr},
      {"- 2.5 E 1", "", "-25"},
      {"&H1F", "", " 31"}, {"&17", "", " 15"}, {"&o17", "", " 15"}, {"&HFFFF", "", "-1"},
      {"&H10000", "", " 65536"}, {"&HFFFF&", "", " 65535"},
      {"&H 1F", redo, nullptr}, {"&O8", redo, nullptr},
      {"5%", "", " 5"}, {"5&", "", " 5"},
      {"5.5%", mismatch, nullptr}, {"1E2%", mismatch, nullptr}, {"40000%", mismatch, nullptr},
      {"1.5.!", "", " 1.5"}, {"1.5.#", "", " 1.5"}, {"..!", "", nullptr},  // a second point, then a suffix
      {"1.5.%", mismatch, nullptr}, {"1.5.&", mismatch, nullptr},
      {"1E39", overflow, nullptr}, {"1E400", overflow, nullptr},
      {"1E-50", "", nullptr},
      {"1234567890123456789", "", " 1.234568E+18"},
  };
  // The weight "W" only fills the field; each case replaces it through Weighted before anything is
  // sent.
  const TypedArea square{"4", "W", {{"0", "0"}, {"1", "0"}, {"1", "1"}, {"0", "1"}}};
  for (const TypedLine& c : cases) {
    const bool refused = !c.retries.empty();
    // A refused line is followed by a second answer to the same question: "12abc" becomes "12abc",
    // carriage return, "1", and Answers adds the last carriage return. Without it the coordinates
    // would be read as the weight.
    const std::string typed = refused ? c.typed + "\r1" : c.typed;
    const TypedSection section{"1", {Weighted(square, typed)}};
    const auto run = RunProgramOnFiles(Answers(section));
    // The weight's part of the transcript: the line as typed, the retry texts, then the next question.
    const std::string expected = "PESO DEL AREA 1 \r\n? " + c.typed + (refused ? c.retries + "? 1" : "") +
                                 "\r\nCOORDENADAS";
    // The expected part runs from the weight's question to the next heading, which proves that the
    // line was accepted, or refused exactly once.
    EXPECT_NE(run.output.find(expected), std::string::npos) << "typed [" << c.typed << "]\n" << Visible(run.output);
    if (refused || c.area != nullptr) {
      // The line end before and the blank after enclose the whole number, so " 1" cannot match an
      // area of 15.
      const std::string area = std::string("\r\nAREA=") + (refused ? " 1" : c.area) + " \r\n";
      EXPECT_NE(run.output.find(area), std::string::npos) << "typed [" << c.typed << "]\n" << Visible(run.output);
    } else {
      EXPECT_TRUE(run.output.ends_with(Failure("Overflow", kCentroid))) << "typed [" << c.typed << "]";
    }
  }
}

}  // namespace
}  // namespace velmoras
