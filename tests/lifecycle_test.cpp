// Start-up, the failure path, the endings and the message table, on a scripted machine.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/line_input.h"
#include "fake_platform.h"
#include "errors/messages.h"
#include "lifecycle/run.h"
#include "errors/run_time_error.h"

namespace velmoras {
namespace {

using testing::FakePlatform;

// An error number and its 0x1000-based id reach the same text: 6 and 0x1006 both give "Overflow".
// A number or id without an entry falls back to "Unprintable error" instead of failing, so a
// report can always be written.
TEST(MessageText, LooksUpIdsAndErrorNumbers) {
  const struct {
    MessageId id;
    std::string_view text;
  } cases[] = {
      {6, "Overflow"},                        // error numbers are passed plainly
      {0x1006, "Overflow"},
      {62, "Input past end of file"},
      {72, "Disk-media error"},
      {0x8000, "Redo from start"},
      {0x800D, "*Break*"},
      {0x8008, " in "},
      {0x9800, "Requires DOS 2.10 or later"},
      {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
      {0x9AFF, "\r\nrun-time error "},
      {1, "Unprintable error"},               // an error number without a text of its own
      {255, "Unprintable error"},
      {0x7777, "Unprintable error"},          // an id missing from the table
      {0xFFFF, "Unprintable error"},
  };
  // std::hex makes a failing case print its id in the notation used for most of the table.
  for (const auto& c : cases)
    EXPECT_EQ(MessageText(c.id), c.text) << std::hex << c.id;
}

// The failure comes back as an id, not as the bare error number: 13 is 0x0D, and 0x1000 + 0x0D is
// 0x100D. A span that ends normally gives nullopt.
TEST(Intercept, GivesBackTheFailureOfItsSpanOnly) {
  EXPECT_EQ(Intercept([] { RunTimeError(13); }), std::optional<MessageId>(0x100D));
  EXPECT_EQ(Intercept([] {}), std::nullopt);
  EXPECT_THROW(RunTimeError(6), RunTimeFailure);  // outside the span it unwinds on
}

// A program body that ends normally. Its "ok" in the output proves that start-up got as far as
// running the body.
void SayOk(Run& run) { PrintTextLine(run.console, "ok"); }

// One start-up scenario: arrange alters a fresh platform before the run, and output is everything
// the run must write, byte for byte. arrange is a plain function pointer, so its lambdas cannot
// capture.
struct StartCase {
  const char* name;
  void (*arrange)(FakePlatform&);
  std::string_view output;
  int status;
};

// Cases with two faults pin the order of the steps: the NO87 text comes out before the arithmetic
// fault, and that fault wins over version 2.00. Only the arithmetic fault ends with status 255;
// the version and memory refusals end with 0.
TEST(StartUp, EndsOrGoesOnAsTheMachineAllows) {
  const StartCase cases[] = {
      {"version 1.x ends silently", [](FakePlatform& p) { p.version = {1, 25}; }, "", 0},
      {"version 2.00", [](FakePlatform& p) { p.version = {2, 0}; },
       "\r\nRequires DOS 2.10 or later\r\n", 0},
      {"version 2.09", [](FakePlatform& p) { p.version = {2, 9}; },
       "\r\nRequires DOS 2.10 or later\r\n", 0},
      {"version 2.10", [](FakePlatform& p) { p.version = {2, 10}; }, "ok\r\n", 0},
      {"arithmetic fails", [](FakePlatform& p) { p.floatingPointWorks = false; },
       "\r\nrun-time error R6002\r\n- floating point not loaded\r\n", 255},
      {"arithmetic is set up before the version 2.10 test",
       [](FakePlatform& p) { p.floatingPointWorks = false; p.version = {2, 0}; },
       "\r\nrun-time error R6002\r\n- floating point not loaded\r\n", 255},
      {"NO87 is written less its leading blanks", [](FakePlatform& p) { p.environment["NO87"] = "  word x "; },
       "word x \r\nok\r\n", 0},
      {"NO87 of blanks only", [](FakePlatform& p) { p.environment["NO87"] = "   "; }, "ok\r\n", 0},
      {"NO87 empty", [](FakePlatform& p) { p.environment["NO87"] = ""; }, "ok\r\n", 0},
      {"NO87 before the arithmetic fault",
       [](FakePlatform& p) { p.environment["NO87"] = "x"; p.floatingPointWorks = false; },
       "x\r\n\r\nrun-time error R6002\r\n- floating point not loaded\r\n", 255},
      {"no room for the data area", [](FakePlatform& p) { p.memory = MemoryReport::NoRoomForDataArea; },
       "\r\nOut of memory\r\n", 0},
      {"memory chain damaged", [](FakePlatform& p) { p.memory = MemoryReport::ArenaDamaged; },
       "\r\nDOS memory-arena error\r\n", 0},
      {"memory refused", [](FakePlatform& p) { p.memory = MemoryReport::Refused; },
       "\r\nFar heap corrupt\r\n", 0},
  };
  for (const StartCase& c : cases) {
    // A new platform for each case keeps one case's settings and output out of the next.
    FakePlatform platform;
    c.arrange(platform);
    EXPECT_EQ(RunProgram(platform, SayOk), c.status) << c.name;
    EXPECT_EQ(platform.output, c.output) << c.name;
  }
}

TEST(StartUp, TakesOverTheConsoleAndGivesBackOnlyWhatItTook) {
  FakePlatform keyboard;  // the break is read as a key: the system's break checking is off meanwhile
  keyboard.inputIsConsole = keyboard.outputIsConsole = true;
  RunProgram(keyboard, SayOk);
  // The order matters: break checking is restored before the console is given back. The numbers
  // follow the screen position: "ok" fills row 1, so the cursor is given back at 2;1.
  EXPECT_EQ(keyboard.log, (std::vector<std::string>{"take over 24", "break off", "break on", "give back 2;1"}));

  FakePlatform redirected;  // standard input redirected: break checking left as it is
  RunProgram(redirected, SayOk);
  EXPECT_EQ(redirected.log, (std::vector<std::string>{"take over 24", "give back 1;1"}));

  FakePlatform oldSystem;  // fails before the console is touched
  oldSystem.version = {2, 0};
  RunProgram(oldSystem, SayOk);
  EXPECT_TRUE(oldSystem.log.empty());

  FakePlatform noMemory;  // fails after the take-over, before break checking is recorded
  noMemory.memory = MemoryReport::Refused;
  RunProgram(noMemory, SayOk);
  EXPECT_EQ(noMemory.log, (std::vector<std::string>{"take over 24", "give back 1;1"}));
}

// Leaves "AREA=" unfinished on its line, so the report has to start a new one. The last call is
// reached only if RunTimeError returns, and "never" would then spoil the expected output.
void FailAtTwelve(Run& run) {
  PrintText(run.console, "AREA=");
  // Set before the failure because the report takes its address from here: 12 is written as 000C.
  run.state.statement = 12;
  RunTimeError(11);
  PrintTextLine(run.console, "never");
}

// Error 1 has no text of its own, and 0x1ABC fills all four hex digits of the address.
void FailWithoutText(Run& run) {
  run.state.statement = 0x1ABC;
  RunTimeError(1);
}

TEST(RunTimeError, ReportsOnALineOfItsOwnWithItsLocationAndEndsTheRun) {
  FakePlatform platform;
  EXPECT_EQ(RunProgram(platform, FailAtTwelve), 0);
  EXPECT_EQ(platform.output, "AREA=\r\nDivision by zero in module VELMORAS at address 1000:000C\r\n");

  // Nothing was written before this failure, yet the report still begins with a line break.
  FakePlatform unprintable;
  RunProgram(unprintable, FailWithoutText);
  EXPECT_EQ(unprintable.output, "\r\nUnprintable error in module VELMORAS at address 1000:1ABC\r\n");
}

TEST(ClosingSequence, PausesOnlyWhenBothStreamsAreTheConsole) {
  FakePlatform screen;
  screen.inputIsConsole = screen.outputIsConsole = true;
  screen.SetSize(80, 25);
  Type(screen, "x");  // typed before the pause: discarded, does not end the wait
  EXPECT_EQ(RunProgram(screen, FailAtTwelve), 0);
  EXPECT_EQ(screen.Row(1), "AREA=");
  EXPECT_EQ(screen.Row(2), "Division by zero in module VELMORAS at address 1000:000C");
  EXPECT_EQ(screen.Row(3), "");
  EXPECT_EQ(screen.Row(4), "Hit any key to return to system");
  // The discard has to come after the sleep and before the key is awaited; otherwise the "x" typed
  // earlier would end the pause at once. Break checking stays off until the key has been read.
  EXPECT_EQ(screen.log, (std::vector<std::string>{"take over 24", "break off", "sleep 250", "discard",
                                                  "key", "break on", "give back 5;1"}));

  // Each pass redirects just one of the two streams. The sleep is the first step of the pause, so
  // its absence from the log shows that no pause began.
  for (const bool inputConsole : {true, false}) {
    FakePlatform redirected;
    redirected.inputIsConsole = inputConsole;
    redirected.outputIsConsole = !inputConsole;
    RunProgram(redirected, FailAtTwelve);
    EXPECT_EQ(std::count(redirected.log.begin(), redirected.log.end(), "sleep 250"), 0);
  }
}

// InputReal must not return after a break; if it did, "never" would appear after "*Break*".
void AskOnce(Run& run) {
  Real answer;
  InputReal(run.console, answer);
  PrintTextLine(run.console, "never");
}

TEST(BreakProgram, WritesBreakAfterTheTypedTextThenPauses) {
  FakePlatform screen;
  screen.inputIsConsole = screen.outputIsConsole = true;
  // The literal is split because a hex escape takes every hex digit that follows: "\x03ab" would
  // be read as one escape.
  Type(screen, "12\x03" "ab");  // keys after Ctrl-C are typed ahead: discarded
  EXPECT_EQ(RunProgram(screen, AskOnce), 0);
  EXPECT_EQ(screen.Row(1), "? 12*Break*");
  // The prompt follows directly in row 2, whereas after an error report a blank row stands
  // between.
  EXPECT_EQ(screen.Row(2), "Hit any key to return to system");
  EXPECT_EQ(screen.log.back(), "give back 3;1");

  FakePlatform files;  // byte 3 on a redirected standard input breaks the same way, with no pause
  files.input = "12\x03" "5\r";
  EXPECT_EQ(RunProgram(files, AskOnce), 0);
  // The "12" is missing here, unlike on the screen: characters read from redirected input are not
  // echoed before the line is complete.
  EXPECT_EQ(files.output, "? *Break*");
}

// A watcher that does not read the output gets the same words from the run's record.
TEST(EndingText, IsTheReportAsWritten) {
  // One record serves all three runs, so each run must replace what the last one left. The final
  // normal run checks this: a stale "*Break*" would show instead of the empty text.
  RunState ended;
  FakePlatform failing;
  RunProgram(failing, FailAtTwelve, &ended);
  EXPECT_EQ(EndingText(ended), "Division by zero in module VELMORAS at address 1000:000C");

  FakePlatform broken;
  broken.input = "12\x03";
  RunProgram(broken, AskOnce, &ended);
  EXPECT_EQ(EndingText(ended), "*Break*");

  FakePlatform normal;
  RunProgram(normal, SayOk, &ended);
  EXPECT_EQ(EndingText(ended), "");
}

}  // namespace
}  // namespace velmoras
