// The reader of velmoras-draw: takes the answers a user feeds the program, or a transcript the program
// wrote, replays them through the program's own routine, and gives back the section as that run
// stored it (areas, weights, numbered nodes), told by the routine's observer, with the run's own
// results or failure report.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/section_observer.h"
#include "draw/input.h"
#include "lifecycle/run.h"
#include "numeric/real.h"

namespace velmoras::draw {

// A node whose X and Y were both read.
struct DrawnNode {
  std::string number;  // the node number as the program writes it in its question ("7")
  Real x;              // the Reals the program stored
  Real y;
};

// One area, as far as the run asked for it.
struct DrawnArea {
  std::string number;             // the area number as the program writes it ("2")
  std::optional<Real> nodeCount;  // the typed node count; missing when the run ended before it
  std::optional<Real> weight;     // the typed weight; missing when the run ended before it
  std::vector<DrawnNode> nodes;   // in the order typed: the polygon, closed back to its first node
  bool complete = false;          // every node the program asked for was typed
};

// Where a failing run stood when it failed: in the entry of an area, in an area's sums, or in the
// section's centroid and centroidal moments after the last area's sums.
enum class FailedIn { Entry, AreaSums, Centroid };

// The section and how its run ended. Invariant: exactly one of results and failure is non-empty;
// values, xc and yc are set with results.
struct DrawnSection {
  std::vector<DrawnArea> areas;
  std::vector<std::string> results;       // the six result lines, exactly as written, without line ends
  std::optional<SectionResults> values;   // the six results as the routine computed them
  std::string failure;                    // the failure report, as written, without its line end
  FailedIn failedIn = FailedIn::Entry;    // for a failure: where
  std::optional<std::size_t> failedArea;  // for a failure in an area's entry or sums: its index
  std::optional<Real> xc, yc;             // the centroid the routine computed
};

// The section as the routine's observer tells of it, built up as the run goes on (a replay here; the
// page draws it after each answer).
struct SectionRecorder {
  DrawnSection section;
  std::optional<Asked> lastAsked;  // the question asked last
  std::size_t answersTaken = 0;    // answers accepted
  bool inSums = false, inCentroid = false;
  std::string nodeNumber;
  Real nodeX;

  void EntryEnds();  // the last area's entry is complete
  // Callbacks that fill the record; the recorder must outlive the run.
  SectionObserver Observer();
  // Completes the record once the run has ended (RunProgram's record of it): for any ending but the
  // results, the failure's report line (as written, without its line end) and where the run stood.
  void RunEnded(const RunState& ended, std::string report);
};

// Input that is not a dialogue the program could have had. line counts from 1; 0 when the trouble is
// the whole input's (larger than any dialogue, or a failed read).
struct BadInput {
  int line = 1;
  std::string message;  // one line, no line end
};

// The input tells its kind by its title line: a transcript starts with the program's title (the
// line NO87 makes may stand before it); anything else is a file of answers, one a line, ended by CR,
// LF or CR LF (the program itself ends a line only at CR; here LF is accepted too).
//
// Both kinds are replayed through the program's routine on a scripted machine, and the section is
// what the routine's observer was told in that replay, so every number, node number and result is
// the program's own. A transcript must be the replay's transcript line for line (bells aside); answers
// must each be accepted as one number (the program would say "Redo from start" and ask again, which
// shifts every later answer), and lines after a complete dialogue must be blank. The dialogue must
// be complete: input that ends before an answer, or breaks the run off with byte 3 (Ctrl-C), is bad.
// A run that ends in a failure (Overflow, Division by zero, Subscript out of range, ...) is a good
// dialogue: its section is what was typed before it, and later lines, which the run never reads, are
// left alone. Empty input, or input of blanks and line ends alone, is bad at line 1.
//
// A file of answers is read only as far as the run asks, and what follows a complete dialogue only
// line by line; more than kLargestInput bytes read, or more than kMostLines lines of a transcript,
// is bad input of its own (line 0), as is a failed read (reader.ReadError() tells its errno).
std::variant<DrawnSection, BadInput> ReadSection(LineReader& reader);
std::variant<DrawnSection, BadInput> ReadSection(std::string_view input);

}  // namespace velmoras::draw
