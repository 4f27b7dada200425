// Faults from outside on a real terminal: signals while the program waits for an answer or in the
// pause, terminals far smaller or larger than usual, a terminal resized during the run, closed
// standard streams, keys typed before the program started and input that is no keys. In every case
// the run ends as it should and the terminal is given back as it was found.
#include "platform/terminal.h"
#include "pty_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstring>

namespace {

using namespace velmoras::testing;

bool EndedBy(int status, int signal) { return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal; }
bool EndedNormally(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

TEST(TerminalSignals, EndTheRunAndGiveTheTerminalBackAtAnAnswerAndInThePause) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    {
      Terminal t;
      ASSERT_TRUE(t.WaitForPrompt());
      t.Send("12");  // in the middle of typing an answer
      ASSERT_TRUE(t.WaitForCursor(3, 5));
      kill(t.Pid(), signal);
      EXPECT_TRUE(EndedBy(t.Exit(), signal));
      ExpectGivenBack(t, 25);
    }
    {
      Terminal t;  // no areas: "Overflow", then the pause waits for a key
      ASSERT_TRUE(AnswerAll(t, {"0"}));
      ASSERT_TRUE(t.WaitFor([&] { return t.Row(7) == "Hit any key to return to system"; }));
      kill(t.Pid(), signal);
      EXPECT_TRUE(EndedBy(t.Exit(), signal));
      ExpectGivenBack(t, 25);
    }
  }
}

// Every signal whose default action ends the process, the faults among them: the terminal is given
// back and the process ends by that signal.
TEST(TerminalSignals, EverySignalThatEndsTheProcessGivesTheTerminalBackFirst) {
  const int signals[] = {SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                         SIGIO, SIGPWR, SIGSYS, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
                         SIGTRAP, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX,
#if defined(SIGSTKFLT)
                         SIGSTKFLT,  // not on every CPU (MIPS has none)
#endif
  };
  for (const int signal : signals) {
    // qemu user mode keeps the highest real-time signals for itself and cannot hand them on.
    if (VELMORAS_UNDER_EMULATOR && signal == SIGRTMAX)
      continue;
    Terminal t;
    ASSERT_TRUE(t.WaitForPrompt());
    kill(t.Pid(), signal);
    EXPECT_TRUE(EndedBy(t.Exit(), signal)) << strsignal(signal);
    ExpectGivenBack(t, 25);
  }
}

// Sends the answers once the program has asked the terminal where the cursor stands.
void AnswerWhenStarted(Terminal& t, const std::vector<std::string>& answers) {
  ASSERT_TRUE(t.WaitFor([&] { return t.queried; }));
  t.Pump(100);
  t.Send(Joined(answers));
}

TEST(TerminalSizes, OneColumnTwoLinesAndVeryLargeTerminalsRunTheWholeDialogue) {
  const struct {
    int rows, columns;
  } sizes[] = {{25, 1}, {2, 80}, {2, 1}, {100, 300}};
  for (const auto& size : sizes) {
    Terminal t(Options().Size(size.rows, size.columns));
    AnswerWhenStarted(t, kRectangle);
    EXPECT_TRUE(EndedNormally(t.Exit())) << size.rows << "x" << size.columns;
    ExpectGivenBack(t, size.rows);
    if (size.columns == 300) {  // the whole dialogue stands on the screen from the top
      const std::vector<std::string> expected = TranscriptLines(kRectangle);
      EXPECT_EQ(t.Rows(1, static_cast<int>(expected.size())), expected);
    }
  }
}

// The window follows the terminal: smaller, the dialogue goes on in its first 9 lines; larger, in its
// first 29. No line is drawn over another and the last line is never written.
TEST(TerminalSizes, AResizeDuringTheRunTakesTheTerminalAsItNowIs) {
  Terminal t;
  ASSERT_TRUE(t.WaitForPrompt());
  t.ResizeScreen(10, 40);
  t.Send("1\r4\r");
  ASSERT_TRUE(t.WaitFor([&] {
    return t.visible && t.cursor.col == 2 && t.Row(t.cursor.row) == "PESO DEL AREA 1";
  }));
  EXPECT_EQ(t.Row(10), "");
  // The rest of the dialogue scrolls in the window of 9 lines, then in one of 29.
  t.Send(Joined({"1", "0", "0", "4", "0"}));
  ASSERT_TRUE(t.WaitFor([&] {
    return t.visible && t.cursor.col == 2 && t.Row(t.cursor.row) == "COORDENADA X NUDO# 3";
  }));
  EXPECT_EQ(t.cursor.row + 1, 9);
  EXPECT_EQ(t.Row(10), "");
  t.ResizeScreen(30, 100);
  t.Send(Joined({"4", "3", "0", "3"}));
  EXPECT_TRUE(EndedNormally(t.Exit()));
  const std::vector<std::string> expected = TranscriptLines(kRectangle);
  std::vector<std::string> rows = t.Rows(1, 30);
  const auto results = std::find(rows.begin(), rows.end(), "AREA= 12");
  ASSERT_NE(results, rows.end());
  // From the answers after the resize to the results, the screen reads as the transcript does.
  const std::vector<std::string> tail(expected.end() - 20, expected.end());
  ASSERT_GE(results - rows.begin(), 14);
  EXPECT_EQ(std::vector<std::string>(results - 14, results + 6), tail);
  EXPECT_EQ(*(results + 6), "");
  EXPECT_EQ(rows[29], "");
  ExpectGivenBack(t, 30);
}

// A flood of SIGWINCH while a long dialogue is shown (standard input a file, every line shown as it is
// read): the terminal is looked at again at most once per spacing, not once per character, so that the
// cursor questions asked stay few and the run is not held back by them.
TEST(TerminalSizes, AFloodOfResizeSignalsIsTakenOncePerSpacingNotPerCharacter) {
  std::string input;
  for (int i = 0; i < 40000; ++i)
    input += "x\r";  // each a "Redo from start"
  input += "1\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r";
  Terminal t(Options().InputFile(input));
  std::atomic<bool> done{false};  // SIGWINCH is ignored until the program takes it
  std::thread flood([&] {
    for (; !done; std::this_thread::sleep_for(std::chrono::microseconds(100)))
      kill(t.Pid(), SIGWINCH);
  });
  const Clock::time_point start = Clock::now();
  const int status = t.Exit(120000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  done = true;
  flood.join();
  EXPECT_TRUE(EndedNormally(status));
  std::size_t questions = 0;
  for (std::size_t at = 0; (at = t.written.find("\x1b[6n", at)) != std::string::npos; ++at)
    ++questions;
  EXPECT_LE(questions, static_cast<std::size_t>(took / velmoras::kResizeSpacingMilliseconds + 5))
      << took << " ms";
  EXPECT_EQ(t.Row(23), "IXY= 0");
}

// A long answer typed over two lines, then the terminal made narrower, which cuts each line at its new
// edge: the answer is drawn afresh where its prompt stood, over the cut copy, and editing goes on.
TEST(TerminalSizes, ALongAnswerIsRedrawnOverItsCutCopyWhenTheTerminalNarrows) {
  Terminal t;
  ASSERT_TRUE(t.WaitForPrompt());
  t.Send(std::string(131, '0') + "1");  // one area
  ASSERT_TRUE(t.WaitForCursor(4, 55));
  t.ResizeScreen(25, 40);
  // "? " and 132 digits: lines of 40, 40, 40 and 14 from the prompt's line on, nothing below.
  const std::string last = std::string(13, '0') + "1";
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(6) == last && t.visible; }));
  EXPECT_EQ(t.Rows(2, 7), (std::vector<std::string>{"NUMERO DE AREAS", "? " + std::string(38, '0'),
                                                     std::string(40, '0'), std::string(40, '0'),
                                                     last, ""}));
  EXPECT_EQ(t.cursor.row + 1, 6);
  EXPECT_EQ(t.cursor.col + 1, 15);
  t.Send("\r");
  EXPECT_TRUE(t.WaitForRow(7, "# NUDOS DEL AREA 1"));
}

// Two resizes during the pause, smaller then back: the line blanked below the pause's text after the
// first must not leave the terminal's cursor there for the second to report, so the shell's prompt
// comes right below the text.
TEST(TerminalSizes, ResizesDuringThePauseKeepTheCursorBelowItsText) {
  Terminal t;
  ASSERT_TRUE(AnswerAll(t, {"0"}));
  ASSERT_TRUE(t.WaitForRow(7, "Hit any key to return to system"));
  for (const auto& [rows, columns] : {std::pair{15, 60}, std::pair{25, 80}}) {
    t.queried = false;
    t.ResizeScreen(rows, columns);
    ASSERT_TRUE(t.WaitFor([&] { return t.queried; })) << rows;  // the program asked where it stands
    t.Pump(100);
  }
  t.Send("x");
  EXPECT_TRUE(EndedNormally(t.Exit()));
  EXPECT_EQ(t.cursor.row + 1, 8);
  EXPECT_EQ(t.cursor.col + 1, 1);
}

// A terminal that is not the program's controlling terminal (setsid at a shell's prompt) is its
// keyboard all the same: Enter ends an answer. Once the run has ended it is the shell's: a failure is
// reported with no wait for a key. A hang-up of it ends the run.
TEST(TerminalStreams, ATerminalOfAnotherSessionIsTheKeyboard) {
  {
    Terminal t(Options().Size(50, 80).NotControlling());
    ASSERT_TRUE(AnswerAll(t, kRectangle));
    EXPECT_TRUE(EndedNormally(t.Exit()));
    const std::vector<std::string> expected = TranscriptLines(kRectangle);
    EXPECT_EQ(t.Rows(1, static_cast<int>(expected.size())), expected);
    ExpectGivenBack(t, 50);
  }
  {
    Terminal t(Options().NotControlling());
    ASSERT_TRUE(AnswerAll(t, {"0"}));
    EXPECT_TRUE(EndedNormally(t.Exit()));
    EXPECT_EQ(t.Row(5).substr(0, 8), "Overflow");
    EXPECT_EQ(t.Row(7), "");
    ExpectGivenBack(t, 25);
  }
  {
    Terminal t(Options().NotControlling());
    ASSERT_TRUE(t.WaitForPrompt());
    t.HangUp();
    const int status = t.Exit();
    EXPECT_TRUE(EndedNormally(status)) << status;
  }
}

// A closed standard input counts as redirected and empty; a closed standard output as redirected.
TEST(TerminalStreams, AClosedStandardStreamIsTakenAsTheNullDevice) {
  {
    Terminal t(Options().Closed(true, false));
    EXPECT_TRUE(EndedNormally(t.Exit()));
    EXPECT_EQ(t.Row(3), "?");
    EXPECT_EQ(t.Row(4).substr(0, 36), "Input past end of file in module VEL");
    ExpectGivenBack(t, 25);
  }
  {
    Terminal t(Options().Closed(false, true));
    // No prompt on the screen: the program waits once the overwrite cursor shows.
    ASSERT_TRUE(t.WaitFor([&] { return t.visible && t.shape == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));
    t.Send("12");
    ASSERT_TRUE(t.WaitForRow(1, "12"));  // typed text is shown; the dialogue went nowhere
    t.Send("\x03");
    EXPECT_TRUE(EndedNormally(t.Exit()));
    EXPECT_EQ(t.Row(2), "");
    ExpectGivenBack(t, 25);
  }
}

// Keys typed before the program took the terminal over were read in the terminal's cooked modes, so
// each Enter became a line feed (and was echoed): they still end the answers.
TEST(TerminalStreams, EntersTypedBeforeTheStartStillEndTheAnswers) {
  Terminal t(Options().TypedAtStart("1\r4\r"));
  ASSERT_TRUE(t.WaitFor([&] {
    for (int r = 1; r < 25; ++r)
      if (t.Row(r) == "PESO DEL AREA 1")
        return true;
    return false;
  }));
  std::vector<std::string> rows = t.Rows(1, 25);
  const auto title = std::find(rows.begin(), rows.end(), "PROGRAMA PARA EL CALCULO DE VELMORAS");
  ASSERT_NE(title, rows.end());
  EXPECT_EQ(std::vector<std::string>(title, title + 5),
            (std::vector<std::string>{"PROGRAMA PARA EL CALCULO DE VELMORAS", "NUMERO DE AREAS", "? 1",
                                      "# NUDOS DEL AREA 1", "? 4"}));
}

// Strings that terminals send and that are no keys (a title report, a colour reply), and mouse
// reports, are skipped whole: the digits around them are the answer.
TEST(TerminalStreams, InputThatIsNoKeysIsSkippedWhole) {
  Terminal t;
  ASSERT_TRUE(t.WaitForPrompt());
  t.Send("1\x1b]0;title 5\a\x1b[M 45\x1bP1$r0 q\x1b\\\x1b_x\x1b\\\x1b^y\a\r");
  ASSERT_TRUE(t.WaitForRow(4, "# NUDOS DEL AREA 1"));
  EXPECT_EQ(t.Row(3), "? 1");
}

}  // namespace
