// The real program on a pseudo-terminal whose screen libvterm keeps: keys sent as an xterm sends them,
// the cursor query answered as a terminal answers it, and the screen read back cell by cell.
#include "pty_terminal.h"

#include <gtest/gtest.h>

namespace {

using namespace velmoras::testing;

// --- The whole dialogue on the screen ---

TEST(TerminalRun, RectangleOnATallScreenShowsTheDialogueFromTheTopAndGivesTheTerminalBack) {
  const std::vector<std::string> expected = TranscriptLines(kRectangle);
  ASSERT_EQ(expected.size(), 31u);
  Terminal t(Options().Size(50, 80));
  ASSERT_TRUE(AnswerAll(t, kRectangle));
  ASSERT_EQ(t.Exit(), 0);
  EXPECT_EQ(t.Rows(1, 31), expected);
  EXPECT_EQ(t.Row(32), "");
  EXPECT_EQ(t.Row(1), "PROGRAMA PARA EL CALCULO DE VELMORAS");
  EXPECT_EQ(t.Row(3), "? 1");
  EXPECT_EQ(t.Row(26).substr(0, 5), "AREA=");
  EXPECT_EQ(t.Row(31).substr(0, 4), "IXY=");
  // Light grey on black wherever the program wrote; the rest of the screen untouched.
  EXPECT_EQ(t.Colours(1, 1), std::make_pair(7, 0));
  EXPECT_EQ(t.Colours(3, 3), std::make_pair(7, 0));  // a typed character
  EXPECT_EQ(t.Colours(31, 1), std::make_pair(7, 0));
  EXPECT_EQ(t.Colours(40, 1), std::make_pair(-1, -1));
  // The cursor is left at the output position: the start of the line after the last result.
  EXPECT_EQ(t.cursor.row + 1, 32);
  EXPECT_EQ(t.cursor.col + 1, 1);
  ExpectGivenBack(t, 50);
}

TEST(TerminalRun, StartedOnTheLastLineTheWindowScrollsAndTheLastLineStaysUntouched) {
  const std::vector<std::string> expected = TranscriptLines(kRectangle);
  std::string before;
  for (int i = 1; i <= 24; ++i)
    before += "old " + std::to_string(i) + "\r\n";
  before += "STATUS LINE\x1b[25;1H";
  Terminal t(Options().Before(before));
  ASSERT_TRUE(t.WaitForCursor(24, 3));
  // The owed scroll came first, so the title was written just above the last line; each line end
  // since has scrolled the window once more.
  EXPECT_EQ(t.Row(1), "old 4");
  EXPECT_EQ(t.Row(21), "old 24");
  EXPECT_EQ(t.Rows(22, 25), (std::vector<std::string>{"PROGRAMA PARA EL CALCULO DE VELMORAS",
                                                      "NUMERO DE AREAS", "?", "STATUS LINE"}));
  ASSERT_TRUE(AnswerAll(t, kRectangle));
  ASSERT_EQ(t.Exit(), 0);
  // The last result's line end scrolled once more: the cursor waits on a blank bottom line.
  EXPECT_EQ(t.Rows(1, 23), std::vector<std::string>(expected.end() - 23, expected.end()));
  EXPECT_EQ(t.Row(24), "");
  EXPECT_EQ(t.Row(25), "STATUS LINE");
  EXPECT_EQ(t.Colours(25, 1), std::make_pair(-1, -1));
  EXPECT_EQ(t.Colours(24, 60), std::make_pair(7, 0));  // a scrolled-in line takes the colours
  ExpectGivenBack(t, 25);
}

TEST(TerminalRun, NarrowScreenRunsTheDialogueWithItsWidth) {
  const std::vector<std::string> expected = TranscriptLines(kRectangle);
  Terminal t(Options().Size(25, 40));
  ASSERT_TRUE(AnswerAll(t, kRectangle));
  ASSERT_EQ(t.Exit(), 0);
  EXPECT_EQ(t.Rows(1, 23), std::vector<std::string>(expected.end() - 23, expected.end()));
  EXPECT_EQ(t.Rows(24, 25), (std::vector<std::string>{"", ""}));
}

TEST(TerminalRun, StartedMidScreenKeepsTheOldContentAndBadEntriesLookAsTheyShould) {
  Terminal t(Options().Before("$ first\r\n$ second\r\n$ velmoras\r\n"));
  ASSERT_TRUE(t.WaitForCursor(6, 3));
  EXPECT_EQ(t.Rows(1, 6), (std::vector<std::string>{"$ first", "$ second", "$ velmoras",
                                                     "PROGRAMA PARA EL CALCULO DE VELMORAS",
                                                     "NUMERO DE AREAS", "?"}));
  EXPECT_EQ(t.shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_FALSE(t.blink);
  t.Send("abc\r");
  ASSERT_TRUE(t.WaitForCursor(9, 3));
  EXPECT_EQ(t.Rows(6, 9), (std::vector<std::string>{"? abc", "", "Redo from start", "?"}));
  t.Send("1e39\r");
  ASSERT_TRUE(t.WaitForCursor(13, 3));
  EXPECT_EQ(t.Rows(9, 14),
            (std::vector<std::string>{"? 1e39", "", "Overflow", "Redo from start", "?", ""}));
  t.Send("\x03");
  ASSERT_TRUE(t.WaitForRow(14, "Hit any key to return to system"));
  EXPECT_EQ(t.Row(13), "? *Break*");
  t.Pump(400);
  t.Send("k");
  ASSERT_EQ(t.Exit(), 0);
}

TEST(TerminalRun, ALineFilledToTheLastColumnAndEndedLeavesNoEmptyLine) {
  Terminal t(Options().Size(25, 40));
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  t.Send("1" + std::string(37, ' '));  // "? " and 38 characters: the whole line
  ASSERT_TRUE(t.WaitForCursor(4, 1));  // the cursor after the last column: next line
  t.Send("\r");
  ASSERT_TRUE(t.WaitForCursor(5, 3));
  EXPECT_EQ(t.Rows(3, 5), (std::vector<std::string>{"? 1", "# NUDOS DEL AREA 1", "?"}));
}

// --- Line editing on the screen ---

TEST(TerminalEditing, InsertAndOverwriteWithTheirCursorShapes) {
  Terminal t;
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  EXPECT_EQ(t.shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  t.Send("12345");
  ASSERT_TRUE(t.WaitForCursor(3, 8));
  t.Key(VTERM_KEY_HOME);
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  t.Key(VTERM_KEY_INS);
  ASSERT_TRUE(t.WaitFor([&] { return t.shape == VTERM_PROP_CURSORSHAPE_BLOCK; }));
  EXPECT_FALSE(t.blink);
  t.Send("ab");  // inserted: the rest moves right
  ASSERT_TRUE(t.WaitForRow(3, "? ab12345"));
  ASSERT_TRUE(t.WaitForCursor(3, 5));
  t.Key(VTERM_KEY_RIGHT);  // insert mode off, cursor right
  ASSERT_TRUE(t.WaitFor([&] { return t.shape == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));
  t.Send("X");  // overwrites
  ASSERT_TRUE(t.WaitForRow(3, "? ab1X345"));
  t.Key(VTERM_KEY_DEL);  // the rest moves left, with a blank over the old last character
  ASSERT_TRUE(t.WaitForRow(3, "? ab1X45"));
  t.Key(VTERM_KEY_HOME);
  t.Send("\x7f");  // Backspace at the start deletes the character under the cursor
  ASSERT_TRUE(t.WaitForRow(3, "? b1X45"));
  t.Send("\x08");  // Ctrl-Backspace: the same
  ASSERT_TRUE(t.WaitForRow(3, "? 1X45"));
  EXPECT_TRUE(t.WaitForCursor(3, 3));
  t.Key(VTERM_KEY_END, VTERM_MOD_NONE);
  t.Key(VTERM_KEY_RIGHT);  // Right at the end enters a space
  t.Send("7");
  ASSERT_TRUE(t.WaitForRow(3, "? 1X45 7"));
  t.Key(VTERM_KEY_HOME);
  t.Key(VTERM_KEY_RIGHT);
  t.Key(VTERM_KEY_END, VTERM_MOD_CTRL);  // Ctrl-End: the rest of the text goes
  ASSERT_TRUE(t.WaitForRow(3, "? 1"));
  EXPECT_TRUE(t.WaitForCursor(3, 4));
  t.Send("\t2");  // Tab: spaces to the next multiple of 8
  ASSERT_TRUE(t.WaitForRow(3, "? 1       2"));
  t.Escape();  // the whole text erased
  ASSERT_TRUE(t.WaitForRow(3, "?"));
  EXPECT_TRUE(t.WaitForCursor(3, 3));
  EXPECT_EQ(t.bells, 0);
}

TEST(TerminalEditing, WordMovesAndKeysWithoutEffectOrRefused) {
  Terminal t;
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  t.Send("ab cd,ef");
  ASSERT_TRUE(t.WaitForCursor(3, 11));
  t.Key(VTERM_KEY_LEFT, VTERM_MOD_CTRL);
  ASSERT_TRUE(t.WaitForCursor(3, 9));  // start of "ef"
  t.Key(VTERM_KEY_LEFT, VTERM_MOD_CTRL);
  ASSERT_TRUE(t.WaitForCursor(3, 6));  // start of "cd"
  t.Key(VTERM_KEY_RIGHT, VTERM_MOD_CTRL);
  ASSERT_TRUE(t.WaitForCursor(3, 9));
  t.Key(VTERM_KEY_RIGHT, VTERM_MOD_CTRL);
  ASSERT_TRUE(t.WaitForCursor(3, 11));  // no word after: the end
  // No effect: F1, F12, Ctrl-T. Refused with the bell: Up, PgUp, Shift-F1, Ctrl-F5, Alt-a, Shift-Tab.
  t.Key(VTERM_KEY_FUNCTION(1));
  t.Key(VTERM_KEY_FUNCTION(12));
  t.Send("\x14");
  t.Pump(100);
  EXPECT_EQ(t.bells, 0);
  t.Key(VTERM_KEY_UP);
  t.Key(VTERM_KEY_PAGEUP);
  t.Key(VTERM_KEY_FUNCTION(1), VTERM_MOD_SHIFT);
  t.Key(VTERM_KEY_FUNCTION(5), VTERM_MOD_CTRL);
  t.Send("\x1b" "a");
  t.Send("\x1b[Z");
  EXPECT_TRUE(t.WaitFor([&] { return t.bells == 6; }));
  EXPECT_EQ(t.Row(3), "? ab cd,ef");
  EXPECT_TRUE(t.WaitForCursor(3, 11));
}

TEST(TerminalEditing, ATextOverTwoLinesMovesAcrossTheLineBoundary) {
  Terminal t(Options().Size(25, 40));
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40: 38 on row 3, 2 on row 4
  t.Send(text);
  ASSERT_TRUE(t.WaitForCursor(4, 3));
  EXPECT_EQ(t.Row(3), "? " + text.substr(0, 38));
  EXPECT_EQ(t.Row(4), "CD");
  t.Key(VTERM_KEY_LEFT);
  t.Key(VTERM_KEY_LEFT);
  ASSERT_TRUE(t.WaitForCursor(4, 1));
  t.Key(VTERM_KEY_LEFT);  // from the first column to the last column of the line above
  ASSERT_TRUE(t.WaitForCursor(3, 40));
  t.Key(VTERM_KEY_RIGHT);
  ASSERT_TRUE(t.WaitForCursor(4, 1));
  t.Key(VTERM_KEY_HOME);
  t.Key(VTERM_KEY_INS);
  t.Send("<");  // inserted at the start: every character moves on, one across the boundary
  ASSERT_TRUE(t.WaitForRow(4, "BCD"));
  EXPECT_EQ(t.Row(3), "? <" + text.substr(0, 37));
  t.Key(VTERM_KEY_HOME);
  t.Key(VTERM_KEY_DEL);
  t.Key(VTERM_KEY_DEL);
  ASSERT_TRUE(t.WaitForRow(4, "D"));
  EXPECT_EQ(t.Row(3), "? " + text.substr(1, 38));
  t.Key(VTERM_KEY_ESCAPE);
  t.Pump(250);
  ASSERT_TRUE(t.WaitForRow(4, ""));
  EXPECT_EQ(t.Row(3), "?");
}

TEST(TerminalEditing, TheLongestTextIs255CharactersAndTheNextRingsTheBell) {
  Terminal t;
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  t.Send(std::string(255, '7'));
  // "? " and 255 characters: three whole lines and 17 characters; the cursor after them.
  ASSERT_TRUE(t.WaitForCursor(6, 18));
  EXPECT_EQ(t.Row(3), "? " + std::string(78, '7'));
  EXPECT_EQ(t.Row(6), std::string(17, '7'));
  EXPECT_EQ(t.bells, 0);
  t.Send("8");
  ASSERT_TRUE(t.WaitFor([&] { return t.bells == 1; }));
  t.Key(VTERM_KEY_RIGHT);  // a space at the end would make 256: refused too
  ASSERT_TRUE(t.WaitFor([&] { return t.bells == 2; }));
  EXPECT_EQ(t.Row(6), std::string(17, '7'));
  t.Send("\r");
  ASSERT_TRUE(t.WaitForRow(9, "Redo from start"));  // 7 repeated overflows a Real
}

TEST(TerminalEditing, ControlAndHighCodesShowTheirGlyphsAndUtf8KeysBecomeThoseCodes) {
  Terminal t;
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  t.Send("\x01\x16\xc3\xa9\xe2\x96\x91\xc2\xa0|");  // Ctrl-A, Ctrl-V, é, light shade, no-break space
  ASSERT_TRUE(t.WaitForCursor(3, 9));
  EXPECT_EQ(t.Row(3), "? \u263A\u25AC\u00E9\u2591\u00A0|");
}

TEST(TerminalEditing, WithoutUtf8OnlyAsciiIsShownAndEachByteIsACode) {
  Terminal t(Options().Locale("C"));
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  t.Send("\x01" "a\xc3\xa9");  // Ctrl-A, a, and the two bytes of a UTF-8 character: four codes
  ASSERT_TRUE(t.WaitForCursor(3, 7));
  EXPECT_EQ(t.Row(3), "? ?a??");
}

TEST(TerminalEditing, ATextPastTheWindowsBottomScrollsTheWindowUnderIt) {
  Terminal t(Options().Before("\x1b[25;1HSTATUS\r"));
  ASSERT_TRUE(t.WaitForCursor(24, 3));
  t.Send(std::string(90, 'x'));  // 78 on the prompt's line, 12 on a line scrolled in below it
  ASSERT_TRUE(t.WaitForCursor(24, 13));
  EXPECT_EQ(t.Rows(21, 25), (std::vector<std::string>{"PROGRAMA PARA EL CALCULO DE VELMORAS",
                                                      "NUMERO DE AREAS", "? " + std::string(78, 'x'),
                                                      std::string(12, 'x'), "STATUS"}));
  t.Key(VTERM_KEY_HOME);
  ASSERT_TRUE(t.WaitForCursor(23, 3));
  t.Key(VTERM_KEY_ESCAPE);
  t.Pump(250);
  ASSERT_TRUE(t.WaitForRow(24, ""));
  EXPECT_EQ(t.Row(23), "?");
  EXPECT_EQ(t.Row(25), "STATUS");
}

// --- The break key and the pause ---

TEST(TerminalBreak, CtrlCAfterDigitsBreaksAndThePauseIgnoresKeysTypedBeforeAndDuring) {
  Terminal t;
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  t.Send("12");
  ASSERT_TRUE(t.WaitForCursor(3, 5));
  t.Send("\x03xyz");  // typed ahead of the pause: discarded
  ASSERT_TRUE(t.WaitForRow(4, "Hit any key to return to system"));
  const Clock::time_point shown = Clock::now();
  t.Send("q");  // during the short moment: discarded too
  const auto latency = Clock::now() - shown;
  EXPECT_EQ(t.Row(3), "? 12*Break*");
  t.Pump(600);
  if (!t.Running() && latency > std::chrono::milliseconds(100))
    GTEST_SKIP() << "the machine was too slow to type within the pause's moment";
  ASSERT_TRUE(t.Running()) << "a key typed during the moment ended the wait";
  EXPECT_FALSE(t.visible);
  t.Send("k");
  ASSERT_EQ(t.Exit(), 0);
  EXPECT_EQ(t.Rows(3, 5), (std::vector<std::string>{"? 12*Break*", "Hit any key to return to system", ""}));
  EXPECT_EQ(t.cursor.row + 1, 5);  // the key was not echoed; CR LF put the cursor on the next line
  EXPECT_EQ(t.cursor.col + 1, 1);
  ExpectGivenBack(t, 25);
}

TEST(TerminalBreak, AFailureIsReportedOnItsOwnLineThenThePause) {
  Terminal t;
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  t.Send("0\r");  // no areas: the centroid divides zero by zero
  ASSERT_TRUE(t.WaitForRow(7, "Hit any key to return to system"));
  EXPECT_EQ(t.Row(3), "? 0");
  EXPECT_EQ(t.Row(4), "");
  EXPECT_EQ(t.Row(5).substr(0, 39), "Overflow in module VELMORAS at address ");
  EXPECT_EQ(t.Row(6), "");
  t.Pump(300);
  t.Key(VTERM_KEY_ESCAPE);  // any key ends the wait
  ASSERT_EQ(t.Exit(), 0);
  EXPECT_EQ(t.cursor.row + 1, 8);
  EXPECT_EQ(t.cursor.col + 1, 1);
  ExpectGivenBack(t, 25);
}

TEST(TerminalBreak, TerminatedFromOutsideTheTerminalIsGivenBackAndTheSignalEndsTheRun) {
  Terminal t;
  ASSERT_TRUE(t.WaitForCursor(3, 3));
  t.Send("12");
  ASSERT_TRUE(t.WaitForCursor(3, 5));
  kill(t.Pid(), SIGTERM);
  const int status = t.Exit();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(t.Row(3), "? 12");
  ExpectGivenBack(t, 25);
}

// --- The cursor query ---

TEST(TerminalQuery, KeysTypedBeforeAndAfterTheAnswerAreKeptInOrder) {
  Terminal t;
  t.hold = true;
  ASSERT_TRUE(t.WaitFor([&] { return t.queried; }));
  t.Send("1");
  t.Pump(50);
  t.SendReplies();
  t.hold = false;
  t.Send("2\r");
  ASSERT_TRUE(t.WaitForRow(4, "# NUDOS DEL AREA 1"));
  EXPECT_EQ(t.Row(1), "PROGRAMA PARA EL CALCULO DE VELMORAS");
  EXPECT_EQ(t.Row(3), "? 12");
}

TEST(TerminalQuery, WithoutAnAnswerOutputStartsAboveTheLastLine) {
  Terminal t(Options().Before("kept\r\n").Unanswered());
  ASSERT_TRUE(t.WaitForCursor(24, 3));
  EXPECT_EQ(t.Row(22), "PROGRAMA PARA EL CALCULO DE VELMORAS");
  EXPECT_EQ(t.Row(23), "NUMERO DE AREAS");
  EXPECT_EQ(t.Row(25), "");
}

// --- Terminals that take no control sequences ---

// TERM=dumb (an editor's shell buffer): no question is asked and nothing but text, backspace, CR and
// LF is written; the dialogue stands on the terminal as its transcript does, and an answer is edited
// with backspaces. The same once a terminal without TERM has left the first question unanswered.
TEST(TerminalPlain, ADumbTerminalGetsTheTranscriptAndNoControlSequence) {
  for (const bool dumb : {true, false}) {
    Terminal t(Options().Size(50, 80).Term(dumb ? "dumb" : "").Unanswered());
    ASSERT_TRUE(t.WaitForPrompt()) << dumb;
    t.Send("12\x7f");  // a typing error mended: "1"
    ASSERT_TRUE(t.WaitFor([&] { return t.Row(3) == "? 1" && t.cursor.col == 3; })) << dumb;
    std::vector<std::string> answers = kRectangle;
    answers.erase(answers.begin());
    t.Send("\r");
    for (const std::string& answer : answers) {
      ASSERT_TRUE(t.WaitForPrompt()) << dumb;
      t.Send(answer + "\r");
    }
    EXPECT_EQ(t.Exit(), 0) << dumb;
    const std::vector<std::string> expected = TranscriptLines(kRectangle);
    EXPECT_EQ(t.Rows(1, static_cast<int>(expected.size())), expected);
    // Without TERM the first question is asked once; after it, and with TERM=dumb at all, no
    // control sequence but backspace, carriage return and line feed.
    const std::size_t question = t.written.find("\x1b[6n");
    EXPECT_EQ(question == std::string::npos, dumb);
    const std::string after = question == std::string::npos ? t.written : t.written.substr(question + 4);
    EXPECT_EQ(after.find('\x1b'), std::string::npos) << Visible(after);
    for (const char c : after)
      EXPECT_TRUE(c >= 32 || c == '\b' || c == '\r' || c == '\n') << int(c);
    EXPECT_EQ(t.Modes().c_lflag, t.initialModes.c_lflag);
  }
}

// --- One stream redirected ---

TEST(TerminalRedirected, InputFromAFileIsShownAsItIsRead) {
  const std::vector<std::string> expected = TranscriptLines(kRectangle);
  Terminal t(Options().Size(50, 80).InputFile(Joined(kRectangle)));
  ASSERT_EQ(t.Exit(), 0);
  EXPECT_EQ(t.Rows(1, 31), expected);
  EXPECT_EQ(t.Row(32), "");
  ExpectGivenBack(t, 50);
}

TEST(TerminalRedirected, InputFromAFileThatEndsEarlyStopsWithoutThePause) {
  Terminal t(Options().InputFile("1\r4\r"));
  ASSERT_EQ(t.Exit(), 0);
  EXPECT_EQ(t.Row(8), "?");
  EXPECT_EQ(t.Row(9).substr(0, 22), "Input past end of file");
  EXPECT_EQ(t.Row(10), "");
  ExpectGivenBack(t, 25);
}

TEST(TerminalRedirected, TypedTextIsShownOnTheScreenWhileTheDialogueGoesToTheFile) {
  Terminal t(Options().OutputFile());
  // No prompt on the screen: the program waits once the overwrite cursor shows.
  ASSERT_TRUE(t.WaitFor([&] { return t.visible && t.shape == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));
  t.Send(Joined(kRectangle));
  ASSERT_EQ(t.Exit(), 0);
  EXPECT_EQ(t.Rows(1, 11), kRectangle);
  EXPECT_EQ(t.Row(12), "");
  std::string expected;
  for (const std::string& line : TranscriptLines(kRectangle, false))
    expected += line + "\r\n";
  EXPECT_EQ(ReadFile(t.outputPath), expected);
  ExpectGivenBack(t, 25);
}

}  // namespace
