// The run around the program's routine: start-up, the one place where every failure is reported and
// the run ended, the normal end, the break, and the closing sequence that gives the console back.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "errors/messages.h"
#include "platform/platform.h"

namespace velmoras {

// A failure's location is written as "BASE:OFFSET": a fixed base, and the number of the routine's
// statement that failed (a failure inside an operation counts at the statement that called it).
inline constexpr unsigned kLocationBase = 0x1000;

// The run's record. Invariant: failureId is 0 until an ending other than the normal one sets it.
struct RunState {
  MessageId failureId = 0;          // the ending's message id; 0 for the normal end
  int statement = 0;                // the routine's statement being executed: a failure's location
  bool consoleTaken = false;        // the terminal was taken over and must be given back
  bool breakCheckingSaved = false;  // the system's break checking was recorded and switched off
  bool savedBreakChecking = false;  // what it was
};

struct Run {
  Platform& platform;
  Console console{platform};
  RunState state{};
};

// The program's routine, run between StartUp and EndProgram (a function, or one bound to a watcher).
using Routine = std::function<void(Run& run)>;

// The exit status of a run whose output was lost (a write to standard output failed, but for a reader
// that went away), whatever its ending; a low-level fault keeps its own.
inline constexpr int kLostOutputStatus = 1;

// The whole run: StartUp, routine, EndProgram; every failure unwinds to here, is reported, and the
// closing sequence runs. Returns the exit status: 0 for every ending but a low-level fault (255) and
// lost output (kLostOutputStatus, told in one line on standard error).
// When ended is given, it gets the run's record as the run ended: its failureId tells the ending
// (0 normal, the break, or the failure's message) and its statement where it happened.
int RunProgram(Platform& platform, const Routine& routine, RunState* ended = nullptr);

// The words that told a run's ending, from its record as RunProgram gave it: a failure's report as
// written (without its line ends), "*Break*" for the break, nothing for the normal end. For a watcher
// of the run that does not read its output (the page's drawing).
std::string EndingText(const RunState& ended);

// Start-up in its order: version, arithmetic and NO87, version 2.10, console take-over, memory, break
// checking. A failure ends the run through RunTimeError; a system below version 2 ends it silently.
// The routine's quantities need no step here: RunSection makes them as one value-initialised record,
// all zero.
void StartUp(Run& run);

// The normal end after the last result: nothing more is written. Runs the closing sequence and gives
// the exit status (0). The routine's return leads here without unwinding: a normal run throws nothing.
int EndProgram(Run& run);

// The ending of Ctrl-C or Ctrl-Break at the line input (raised there by RaiseBreak): type-ahead
// discarded, "*Break*" written at the cursor; the closing sequence follows.
void BreakProgram(Run& run);

// How long the pause waits before it discards the keys typed so far and waits for one more.
inline constexpr int kPauseSettleMilliseconds = 250;

}  // namespace velmoras
