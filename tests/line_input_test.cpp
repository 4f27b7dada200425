// The key table acting on the line being typed, the gathering of typed-ahead characters, lines read
// from a redirected standard input, and the echo of a typed line on the terminal's current line.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/entry_echo.h"
#include "console/line_input.h"
#include "errors/run_time_error.h"
#include "fake_platform.h"
#include "numeric/settings.h"
#include "numeric_testing.h"

namespace velmoras {
namespace {

// A line written with "|" where the cursor stands; "^" in front for insert mode.
EntryLine Line(std::string_view written) {
  EntryLine line;
  if (!written.empty() && written.front() == '^') {
    line.insertMode = true;
    written.remove_prefix(1);
  }
  const std::size_t bar = written.find('|');
  line.text = std::string(written.substr(0, bar)) + std::string(written.substr(bar + 1));
  line.cursor = bar;
  return line;
}

std::string Written(const EntryLine& line) {
  return (line.insertMode ? "^" : "") + line.text.substr(0, line.cursor) + "|" +
         line.text.substr(line.cursor);
}

Key C(char c) { return Key::Char(static_cast<std::uint8_t>(c)); }
const Key kIns{KeyId::Insert}, kDel{KeyId::Delete}, kLeft{KeyId::Left}, kRight{KeyId::Right},
    kCtrlLeft{KeyId::CtrlLeft}, kCtrlRight{KeyId::CtrlRight}, kHome{KeyId::Home}, kEnd{KeyId::End},
    kCtrlEnd{KeyId::CtrlEnd}, kUp{KeyId::Up}, kF1{KeyId::Function}, kAltX{KeyId::Refused};

struct KeyCase {
  const char* before;
  std::vector<Key> keys;
  const char* after;
  EditResult last;  // what the last key did
};

TEST(KeyTable, EditsTheLine) {
  const KeyCase cases[] = {
      // Characters: overwrite replaces, insert inserts; control codes of the entered group too.
      {"ab|cd", {C('X')}, "abX|d", EditResult::Changed},
      {"ab|", {C('X')}, "abX|", EditResult::Changed},
      {"^ab|cd", {C('X')}, "^abX|cd", EditResult::Changed},
      {"|", {C('\x01'), C('\x1a')}, "\x01\x1a|", EditResult::Changed},
      {"ab|cd", {kIns}, "^ab|cd", EditResult::Moved},
      {"^ab|cd", {C('\x12')}, "ab|cd", EditResult::Moved},                  // Ctrl-R
      // Deleting.
      {"ab|cd", {C('\b')}, "a|cd", EditResult::Changed},
      {"|abc", {C('\b')}, "|bc", EditResult::Changed},                      // at the start: under it
      {"|", {C('\b')}, "|", EditResult::Nothing},
      {"^ab|cd", {C('\b')}, "^a|cd", EditResult::Changed},                  // keeps insert mode
      {"ab|cd", {kDel}, "ab|d", EditResult::Changed},
      {"abcd|", {kDel}, "abcd|", EditResult::Nothing},
      {"ab|cd", {kCtrlEnd}, "ab|", EditResult::Changed},
      {"^ab|cd", {C('\x05')}, "ab|", EditResult::Changed},                  // Ctrl-E, insert off
      {"^ab|cd", {C('\x1b')}, "|", EditResult::Changed},                    // Esc
      {"ab|cd", {C('\x15')}, "|", EditResult::Changed},                     // Ctrl-U
      // Moving; every move switches insert mode off.
      {"^ab|cd", {kLeft}, "a|bcd", EditResult::Moved},
      {"|ab", {kLeft}, "|ab", EditResult::Moved},
      {"a|b", {C('\x1c')}, "ab|", EditResult::Moved},                       // Ctrl-\ is Right
      {"ab|", {kRight}, "ab |", EditResult::Changed},                       // at the end: a space
      {"^ab|", {kRight}, "ab |", EditResult::Changed},
      {"12 abc|", {kCtrlLeft}, "12 |abc", EditResult::Moved},
      {"12 ab|c", {kCtrlLeft}, "12 |abc", EditResult::Moved},
      {"12 |abc", {C('\x02')}, "|12 abc", EditResult::Moved},
      {"-- |x", {kCtrlLeft}, "|-- x", EditResult::Moved},                   // no word before: start
      {"|12 abc", {kCtrlRight}, "12 |abc", EditResult::Moved},
      {"12 |abc", {C('\x06')}, "12 abc|", EditResult::Moved},               // no word after: end
      {"1|2.5e3", {kCtrlRight}, "12.|5e3", EditResult::Moved},
      {"^ab|cd", {kHome}, "|abcd", EditResult::Moved},
      {"ab|cd", {C('\x0e')}, "abcd|", EditResult::Moved},                   // Ctrl-N is End
      {"ab|cd", {C('\x0b')}, "|abcd", EditResult::Moved},                   // Ctrl-K is Home
      // Tab enters 1 to 8 spaces up to a multiple of 8, by the character rules.
      {"|", {C('\t')}, "        |", EditResult::Changed},
      {"abc|", {C('\t')}, "abc     |", EditResult::Changed},
      {"abcdefgh|", {C('\t')}, "abcdefgh        |", EditResult::Changed},
      {"ab|cdefghij", {C('\t')}, "ab      |ij", EditResult::Changed},
      {"^ab|cd", {C('\t')}, "^ab      |cd", EditResult::Changed},
      // Keys without effect, and keys refused with the bell.
      {"^ab|", {C('\n')}, "ab|", EditResult::Nothing},                      // Ctrl-J: insert off
      {"^ab|", {C('\x14')}, "^ab|", EditResult::Nothing},                   // Ctrl-T
      {"^ab|", {kF1}, "^ab|", EditResult::Nothing},
      {"ab|", {kUp}, "ab|", EditResult::Bell},
      {"ab|", {kAltX}, "ab|", EditResult::Bell},
      {"ab|", {C('\x07')}, "ab|", EditResult::Bell},
      {"ab|", {C('\x0c')}, "ab|", EditResult::Bell},
      {"ab|", {C('\x1f')}, "ab|", EditResult::Bell},
      {"ab|", {C('\0')}, "ab|", EditResult::Bell},                          // Ctrl-2
      // The line's end and the break.
      {"^a|b", {C('\r')}, "a|b", EditResult::Enter},
      {"^a|b", {C('\x03')}, "a|b", EditResult::Break},
      {"^a|b", {Key{KeyId::Break}}, "a|b", EditResult::Break},
  };
  for (const KeyCase& c : cases) {
    EntryLine line = Line(c.before);
    Edit edit;
    for (const Key key : c.keys)
      edit = ApplyKey(line, key);
    EXPECT_EQ(Written(line), c.after) << "from " << c.before;
    EXPECT_EQ(edit.result, c.last) << "from " << c.before;
  }
}

TEST(KeyTable, RefusesWhatWouldPassTheLongestLine) {
  const std::string full(255, '7');
  const std::string nearly(250, '7');
  const struct {
    std::string before;
    std::vector<Key> keys;
    std::size_t length;
    EditResult last;
  } cases[] = {
      {full + "|", {C('8')}, 255, EditResult::Bell},
      {full.substr(0, 254) + "|", {C('8')}, 255, EditResult::Changed},  // the 255th fits
      {full.substr(0, 100) + "|" + full.substr(100), {C('8')}, 255, EditResult::Changed},  // overwrite
      {"^" + full.substr(0, 100) + "|" + full.substr(100), {C('8')}, 255, EditResult::Bell},
      {full + "|", {kRight}, 255, EditResult::Bell},
      {nearly + "|", {C('\t')}, 250, EditResult::Bell},                 // 6 spaces would make 256
  };
  for (const auto& c : cases) {
    EntryLine line = Line(c.before);
    Edit edit;
    for (const Key key : c.keys)
      edit = ApplyKey(line, key);
    EXPECT_EQ(line.text.size(), c.length);
    EXPECT_EQ(edit.result, c.last);
  }
}

TEST(KeyTable, RefusesAGroupThatWouldPassTheLimitAsAWhole) {
  EntryLine line = Line(std::string(240, '1') + "|");
  EXPECT_EQ(EnterCharacters(line, std::string(16, '2')).result, EditResult::Bell);
  EXPECT_EQ(line.text, std::string(240, '1'));
  EXPECT_EQ(EnterCharacters(line, std::string(15, '2')).result, EditResult::Changed);
  EXPECT_EQ(line.text.size(), 255u);
}

// Lines read with both streams redirected: plain lines of characters and lines with control codes,
// a group refused at the longest line, and only the line's own bytes taken from the input.
TEST(RedirectedLine, EditsTheBytesAsKeysAndEchoesTheText) {
  struct Case {
    std::string input;
    std::string text;
    std::string output;  // the bells, then the echo
    std::size_t taken;
  };
  const std::string sevens(256, '7');
  const Case cases[] = {
      {"12.5\r9\r", "12.5", "12.5", 5},
      {"\r", "", "", 1},
      {sevens.substr(1) + "\r", sevens.substr(1), sevens.substr(1), 256},
      {sevens + "\r", sevens.substr(16), "\a" + sevens.substr(16), 257},  // the 16th group rings
      {"12\b3\r", "13", "13", 5},
      {"1\x01\x7f\xe9\r", "1\x01\x7f\xe9", "1\x01\x7f\xe9", 5},
      {"\a1\r", "1", "\a1", 3},
      {"1\n2\r", "12", "12", 4},
      {"ab\x1b" "c\r", "c", "c", 5},
  };
  for (const Case& c : cases) {
    testing::FakePlatform platform;
    platform.input = c.input;
    Console console{platform};
    OpenConsole(console);
    EXPECT_EQ(EditLine(console), c.text) << ::testing::PrintToString(c.input);
    EXPECT_EQ(platform.output, c.output) << ::testing::PrintToString(c.input);
    EXPECT_EQ(platform.inputRead, c.taken) << ::testing::PrintToString(c.input);
  }
}

// Standard input read ahead in runs of a few bytes, as a pipe may give them: a run is read when
// nothing is left of the last one, and the output written by then (flushed before the read) is noted.
class InputInRuns : public testing::FakePlatform {
 public:
  std::size_t run = 1;
  std::vector<std::string> outputAtReads;
  std::string_view StandardInputAhead() override {
    if (inputRead == runEnd_) {
      outputAtReads.push_back(Output());
      runEnd_ = std::min(input.size(), inputRead + run);
    }
    return std::string_view(input).substr(inputRead, runEnd_ - inputRead);
  }

 private:
  std::size_t runEnd_ = 0;
};

// Answers read with InputReal until input is used up or a read fails, with output of the run's own
// between them; the values read (bits) and the failure, if any.
std::string ReadAnswers(testing::FakePlatform& platform, bool watched) {
  Console console{platform};
  OpenConsole(console);
  if (watched)  // a watcher of the lines read: every answer takes the line editor's way
    console.lineRead = [](std::string_view) {};
  std::string values;
  while (platform.inputRead < platform.input.size()) {
    Real value = Real::FromFloat(-1.0f);
    if (const std::optional<MessageId> failure = Intercept([&] { InputReal(console, value); }))
      return values + "failure " + std::to_string(*failure);
    values += testing::Hex32(value.Bits()) + " ";
    PrintTextLine(console, "Q");
  }
  return values;
}

// The answers taken whole without a terminal give the bytes and values of the line editor's way,
// with the prompt written before every read of standard input (its reader may be the one who
// answers), however the input is cut into runs:
// lines that end at a run's end or across it, plain numbers with blanks around them, a line of 255
// bytes and one of 256, lines of other shapes after plain ones, and input ending inside a line.
TEST(RedirectedLine, AnswersTakenWholeAreTheLineEditorsBytes) {
  ASSERT_TRUE(SetUpExtendedArithmetic());
  const std::string input = "100.000\r-0.019\r  12.5  \r" + std::string(254, ' ') + "5\r" +
                            std::string(255, ' ') + "6\r" + "1E2\r&H10\r-0\r7\rabc\r8\r1 2\r\r" +
                            "99.999\r12";
  for (const std::size_t run : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                std::size_t{8}, std::size_t{9}, std::size_t{16}, std::size_t{255},
                                std::size_t{256}, std::size_t{257}, std::size_t{1} << 16}) {
    for (const std::size_t room : {0, 5, 16, 300}) {  // output put straight into a buffer, or not
      InputInRuns taken, edited;
      taken.input = edited.input = input;
      taken.run = edited.run = run;
      taken.OfferRoom(room);
      EXPECT_EQ(ReadAnswers(taken, false), ReadAnswers(edited, true)) << run;
      EXPECT_EQ(taken.Output(), edited.output) << run << " " << room;
      EXPECT_EQ(taken.inputRead, edited.inputRead) << run;
      EXPECT_EQ(taken.outputAtReads, edited.outputAtReads) << run << " " << room;
      for (std::string before : taken.outputAtReads) {  // the prompt, and any bells of the line
        before.erase(before.find_last_not_of('\a') + 1);
        EXPECT_TRUE(before.ends_with("? ")) << run << ": " << before.size();
      }
    }
  }
  testing::FakePlatform plain;  // all of it read ahead at once
  plain.input = "100.000\r  -2.5 \r";
  EXPECT_EQ(ReadAnswers(plain, false), "42C80000 C0200000 ");
  EXPECT_EQ(plain.output, "? 100.000\r\nQ\r\n?   -2.5 \r\nQ\r\n");
}

// A terminal's line as the echo may use it: a backspace moves the cursor left, any other byte is
// put in the cell under it. Written as Written writes a line, trailing blanks dropped.
struct TeletypeLine {
  std::string cells;
  std::size_t cursor = 0;
  void Apply(std::string_view bytes) {
    for (const char c : bytes) {
      ASSERT_TRUE(c == '\b' || static_cast<unsigned char>(c) >= 32) << int(c);
      if (c == '\b') {
        ASSERT_GT(cursor, 0u);
        --cursor;
        continue;
      }
      if (cursor == cells.size())
        cells += c;
      else
        cells[cursor] = c;
      ++cursor;
    }
  }
  std::string Shown() const {
    std::string shown = cells.substr(0, cursor) + "|" + cells.substr(cursor);
    shown.erase(shown.find_last_not_of(' ') + 1);
    return shown;
  }
};

// On a terminal of 20 columns after the prompt "? ", the echo has 17 cells: a longer text is shown
// through a window that keeps the cursor in it.
TEST(EntryEcho, BringsTheTerminalsLineToTheTextWithCharactersAndBackspacesOnly) {
  const struct {
    std::vector<const char*> lines;  // the line after each key, as Written writes it
    const char* shown;               // the terminal's line after the last one
  } cases[] = {
      {{"1|", "12|", "1|"}, "1|"},
      {{"abc|", "|abc", "|bc", "b|c", "bx|c"}, "bx|c"},
      {{"0123456789abcdefghij|"}, "456789abcdefghij|"},
      {{"0123456789abcdefghij|", "|0123456789abcdefghij"}, "|0123456789abcdefg"},
      {{"0123456789abcdefghij|", "|0123456789abcdefghij", "0123456789abcdefghij|"},
       "456789abcdefghij|"},
      {{"0123456789abcdefghij|", "012345678|"}, "012345678|"},
  };
  for (const auto& c : cases) {
    testing::FakePlatform platform;
    platform.SetSize(20, 25);
    platform.inputIsConsole = true;
    Console console{platform};
    OpenConsole(console);
    WriteText(console, "? ");
    EntryEcho echo = BeginEntryEcho(console, true);
    TeletypeLine terminal;
    for (const char* written : c.lines) {
      platform.echoed.clear();
      ShowEntryEcho(console, echo, Line(written));
      terminal.Apply(platform.echoed);
    }
    EXPECT_EQ(terminal.Shown(), c.shown) << c.lines.back();
    platform.echoed.clear();  // shown again unchanged: nothing is written
    ShowEntryEcho(console, echo, Line(c.lines.back()));
    EXPECT_EQ(platform.echoed, "");
  }
}

// At the end of the line the echo is erased where standard output's answer will stand on the
// terminal (a pipe to tee, or the terminal itself), and otherwise kept whole and its line ended.
TEST(EntryEcho, EndsErasedWhereTheTranscriptShowsTheAnswerAndKeptWhereNot) {
  for (const bool pipe : {true, false}) {
    testing::FakePlatform platform;
    platform.inputIsConsole = true;
    platform.outputIsPipe = pipe;
    platform.typedSlowly = true;
    Type(platform, "12\b3\r");
    Console console{platform};
    OpenConsole(console);
    WriteText(console, "? ");
    EXPECT_EQ(EditLine(console), "13");
    EXPECT_EQ(platform.output, "? 13");
    TeletypeLine terminal;
    const std::size_t end = platform.echoed.find('\r');
    terminal.Apply(platform.echoed.substr(0, end));
    EXPECT_EQ(terminal.Shown(), pipe ? "|" : "13|");
    EXPECT_EQ(end == std::string::npos ? "" : platform.echoed.substr(end), pipe ? "" : "\r\n");
  }
}

}  // namespace
}  // namespace velmoras
