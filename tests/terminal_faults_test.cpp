// Faults from outside on a real terminal: signals while the program waits for an answer or in the
// pause, terminals far smaller or larger than usual, and a terminal resized during the run. In every
// case the run ends as it should and the terminal is given back as it was found.
#include "pty_terminal.h"

#include <gtest/gtest.h>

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
      const std::vector<std::string> expected = Transcript(kRectangle);
      EXPECT_EQ(t.Rows(1, static_cast<int>(expected.size())), expected);
    }
  }
}

TEST(TerminalSizes, AResizeDuringTheRunChangesNothing) {
  Terminal t;
  ASSERT_TRUE(t.WaitForPrompt());
  t.Resize(10, 30);
  kill(t.Pid(), SIGWINCH);
  t.Send("1\r4\r");
  t.Resize(60, 200);
  t.Send(Joined({"1", "0", "0", "4", "0", "4", "3", "0", "3"}));
  EXPECT_TRUE(EndedNormally(t.Exit()));
  const std::vector<std::string> expected = Transcript(kRectangle);
  // The geometry stays as found at start: 80 by 25, the last 23 lines of the dialogue in the window
  // above the line that the last line end opened.
  std::vector<std::string> window(expected.end() - 23, expected.end());
  window.push_back("");
  EXPECT_EQ(t.Rows(1, 24), window);
  ExpectGivenBack(t, 25);
}

}  // namespace
