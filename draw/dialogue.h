// The reader of velmoras-draw: takes the answers a user feeds the program, or a transcript the program
// wrote, replays them through the program's own routine, and gives back the section as that run
// typed it (areas, weights, numbered nodes) with the run's own result lines or failure report.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "numeric/real.h"

namespace velmoras::draw {

// A node whose X and Y were both read.
struct DrawnNode {
  std::string number;  // the node number as the program wrote it in its question ("7")
  Real x;              // the Reals the program stored, read from the accepted answers by ScanNumber
  Real y;
};

// One area, as far as the run asked for it.
struct DrawnArea {
  std::string number;             // the area number as the program wrote it ("2")
  std::optional<Real> nodeCount;  // the typed node count; missing when the run ended before it
  std::optional<Real> weight;     // the typed weight; missing when the run ended before it
  std::vector<DrawnNode> nodes;   // in the order typed: the polygon, closed back to its first node
  bool complete = false;          // every node the program asked for was typed
};

// The section and how its run ended. Invariant: exactly one of results and failure is non-empty.
struct DrawnSection {
  std::vector<DrawnArea> areas;
  std::vector<std::string> results;  // the six result lines, exactly as written, without line ends
  std::string failure;               // the failure report, as written, without its line end
  std::optional<Real> xc, yc;        // the centroid as the result lines write it (7 digits)
};

// Input that is not a dialogue the program could have had. line counts from 1.
struct BadInput {
  int line = 1;
  std::string message;  // one line, no line end
};

// The input tells its kind by its title line: a transcript starts with the program's title (the
// line NO87 makes may stand before it); anything else is a file of answers, one a line, ended by CR,
// LF or CR LF (the program itself ends a line only at CR; here LF is accepted too).
//
// Both kinds are replayed through the program's routine on a scripted machine, and the section is
// read back from the transcript of that replay, so every number, node number and result is the
// program's own. A transcript must be the replay's transcript line for line (bells aside); answers
// must each be accepted as one number (the program would say "Redo from start" and ask again, which
// shifts every later answer), and lines after a complete dialogue must be blank. The dialogue must
// be complete: input that ends before an answer, or breaks the run off with byte 3 (Ctrl-C), is bad.
// A run that ends in a failure (Overflow, Division by zero, Subscript out of range, ...) is a good
// dialogue: its section is what was typed before it, and later lines, which the run never reads, are
// left alone. Empty input, or input of blanks and line ends alone, is bad at line 1.
std::variant<DrawnSection, BadInput> ReadSection(std::string_view input);

}  // namespace velmoras::draw
