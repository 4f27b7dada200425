// The real program on a pseudo-terminal whose screen libvterm keeps: keys sent as an xterm sends them,
// the cursor query answered as a terminal answers it, and the screen read back cell by cell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a loaded machine; a passing test never waits for it.
constexpr int kDeadlineMilliseconds = 5000;

// The rectangle of 4 by 3 with one corner at the origin, answer by answer.
const std::vector<std::string> kRectangle = {"1", "4", "1", "0", "0", "4", "0", "4", "3", "0", "3"};

std::string Joined(const std::vector<std::string>& answers) {
  std::string s;
  for (const std::string& a : answers)
    s += a + "\r";
  return s;
}

std::string TempPath(const char* what) {
  return std::string(::testing::TempDir()) + "velmoras_" + what + "_" + std::to_string(::getpid()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RightTrimmed(std::string s);

// The dialogue as the program writes it with both streams redirected: its lines, without CR LF.
// trimmed: without the blanks at their ends, as a screen row reads.
std::vector<std::string> Transcript(const std::vector<std::string>& answers, bool trimmed = true) {
  const std::string in = TempPath("in"), out = TempPath("out");
  std::ofstream(in, std::ios::binary) << Joined(answers);
  const std::string command = std::string("'") + VELMORAS_PROGRAM + "' <'" + in + "' >'" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string bytes = ReadFile(out);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  if (start < bytes.size())
    lines.push_back(bytes.substr(start));
  if (trimmed)
    for (std::string& line : lines)
      line = RightTrimmed(line);
  std::remove(in.c_str());
  std::remove(out.c_str());
  return lines;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ')
    s.pop_back();
  return s;
}

struct Options {
  int rows = 25;
  int columns = 80;
  std::string before;           // written onto the screen before the program starts
  std::string standardInput;    // a file's contents for standard input, when redirected
  bool redirectInput = false;
  bool redirectOutput = false;  // standard output to a file (Terminal::outputPath)
  bool answerQueries = true;    // the terminal answers the cursor-position query
  std::string lang = "C.UTF-8";

  Options& Size(int r, int c) { rows = r; columns = c; return *this; }
  Options& Before(std::string text) { before = std::move(text); return *this; }
  Options& InputFile(std::string text) { standardInput = std::move(text); redirectInput = true; return *this; }
  Options& OutputFile() { redirectOutput = true; return *this; }
  Options& Unanswered() { answerQueries = false; return *this; }
  Options& Locale(std::string name) { lang = std::move(name); return *this; }
};

// One run of the program on a pseudo-terminal of fixed size.
class Terminal {
 public:
  explicit Terminal(const Options& options = Options()) : options_(options) {
    vt_ = vterm_new(options.rows, options.columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, OnOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.movecursor = OnMove;
    callbacks_.settermprop = OnProp;
    callbacks_.bell = OnBell;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
    if (!options.before.empty())
      vterm_input_write(vt_, options.before.data(), options.before.size());
    replies_.clear();

    inputPath_ = TempPath("stdin");
    outputPath = TempPath("stdout");
    if (options.redirectInput)
      std::ofstream(inputPath_, std::ios::binary) << options.standardInput;
    termios modes{};
    modes.c_iflag = ICRNL | IXON;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_cflag = CS8 | CREAD;
    modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | IEXTEN;
    cfsetispeed(&modes, B38400);
    cfsetospeed(&modes, B38400);
    const char controls[] = {3, 28, 127, 21, 4, 0, 1, 0, 17, 19, 26, 0, 18, 15, 23, 22};
    for (std::size_t i = 0; i < sizeof controls; ++i)
      modes.c_cc[i] = static_cast<cc_t>(controls[i]);
    initialModes = modes;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    pid_ = forkpty(&master_, nullptr, &modes, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", options.lang.c_str(), 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      unsetenv("NO87");
      if (options.redirectInput) {
        const int fd = open(inputPath_.c_str(), O_RDONLY);
        dup2(fd, 0);
        close(fd);
      }
      if (options.redirectOutput) {
        const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
      }
      execl(VELMORAS_PROGRAM, VELMORAS_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  ~Terminal() {
    if (::testing::Test::HasFailure()) {
      std::string dump = "screen at the end:\n";
      for (int r = 1; r <= options_.rows; ++r)
        dump.append(r < 10 ? " " : "").append(std::to_string(r)).append("|").append(Row(r)).append("\n");
      dump += "cursor " + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.col + 1) +
              (visible ? " shown" : " hidden") + " shape " + std::to_string(shape) + "\n";
      std::fputs(dump.c_str(), stderr);
    }
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    vterm_free(vt_);
    std::remove(inputPath_.c_str());
    std::remove(outputPath.c_str());
  }

  // Reads what the program wrote for up to ms milliseconds; answers queries unless held.
  void Pump(int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, std::max<int>(0, static_cast<int>(left.count()))) <= 0)
        break;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
      if (!replies_.empty()) {
        queried = true;
        if (options_.answerQueries && !hold)
          SendReplies();
      }
    }
  }

  void SendReplies() {
    Send(replies_);
    replies_.clear();
  }

  // Pumps until condition holds; false at the deadline.
  bool WaitFor(const std::function<bool()>& condition, int ms = kDeadlineMilliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
      if (Clock::now() > end || closed_)
        return condition();
      Pump(10);
    }
    return true;
  }

  // The program waits for a key with the screen as given: row (from 1) ends the text it should.
  bool WaitForRow(int row, const std::string& text) {
    return WaitFor([&] { return Row(row) == text; });
  }
  // The program waits for an answer: the cursor shown right after a "? " with nothing typed.
  bool WaitForPrompt() {
    return WaitFor([&] { return visible && cursor.col == 2 && Row(cursor.row + 1) == "?"; });
  }
  // ... and the cursor is shown at line, column (from 1).
  bool WaitForCursor(int line, int column) {
    return WaitFor([&] { return visible && cursor.row + 1 == line && cursor.col + 1 == column; });
  }

  void Send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  void Key(int key, int modifiers = VTERM_MOD_NONE) {
    vterm_keyboard_key(vt_, static_cast<VTermKey>(key), static_cast<VTermModifier>(modifiers));
    Send(replies_);
    replies_.clear();
  }
  // A lone Esc: the program tells it from a sequence by the pause after it.
  void Escape() {
    Send("\x1b");
    Pump(250);
  }

  // Waits for the program to end; returns its wait status, or -1 at the deadline.
  int Exit(int ms = kDeadlineMilliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      Pump(10);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        Pump(50);
        return status;
      }
    }
    return -1;
  }
  bool Running() { return waitpid(pid_, nullptr, WNOHANG) == 0; }
  pid_t Pid() const { return pid_; }

  std::string Row(int row) {  // from 1, UTF-8, trailing blanks dropped
    char buffer[2048];
    int rows, columns;
    vterm_get_size(vt_, &rows, &columns);
    const std::size_t n = vterm_screen_get_text(screen_, buffer, sizeof buffer,
                                                VTermRect{row - 1, row, 0, columns});
    return RightTrimmed(std::string(buffer, n));
  }
  std::vector<std::string> Rows(int first, int last) {
    std::vector<std::string> rows;
    for (int r = first; r <= last; ++r)
      rows.push_back(Row(r));
    return rows;
  }
  // Palette indexes of a cell's colours; -1 for the terminal's default colour.
  std::pair<int, int> Colours(int row, int column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    auto index = [](const VTermColor& c, bool fg) {
      if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return -1;
      return VTERM_COLOR_IS_INDEXED(&c) ? static_cast<int>(c.indexed.idx) : 256;
    };
    return {index(cell.fg, true), index(cell.bg, false)};
  }
  // Writes as if another program wrote after this one ended.
  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  termios Modes() {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }

  std::string outputPath;
  termios initialModes{};
  VTermPos cursor{0, 0};
  bool visible = true;
  bool blink = true;
  int shape = VTERM_PROP_CURSORSHAPE_BLOCK;
  int bells = 0;
  bool hold = false;     // keep the terminal's replies back (SendReplies sends them)
  bool queried = false;  // the program has asked the terminal something

 private:
  static int OnMove(VTermPos pos, VTermPos, int, void* user) {
    static_cast<Terminal*>(user)->cursor = pos;
    return 1;
  }
  static int OnProp(VTermProp prop, VTermValue* value, void* user) {
    auto* t = static_cast<Terminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) t->visible = value->boolean;
    if (prop == VTERM_PROP_CURSORBLINK) t->blink = value->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) t->shape = value->number;
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<Terminal*>(user)->bells;
    return 1;
  }
  static void OnOutput(const char* s, std::size_t n, void* user) {
    static_cast<Terminal*>(user)->replies_.append(s, n);
  }

  Options options_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool closed_ = false;
  std::string replies_;
  std::string inputPath_;
};

// After the program has gone, the terminal is as it was before: modes, whole-screen scrolling,
// default colours, a visible cursor in the terminal's own shape.
void ExpectGivenBack(Terminal& t, int rows) {
  const termios now = t.Modes();
  EXPECT_EQ(now.c_lflag, t.initialModes.c_lflag);
  EXPECT_EQ(now.c_iflag, t.initialModes.c_iflag);
  EXPECT_EQ(now.c_oflag, t.initialModes.c_oflag);
  EXPECT_TRUE(t.visible);
  EXPECT_EQ(t.shape, VTERM_PROP_CURSORSHAPE_BLOCK);  // libvterm reports its block, which is replayed
  EXPECT_TRUE(t.blink);
  const std::string top = t.Row(1);
  const int line = t.cursor.row + 1, column = t.cursor.col + 1;
  // A shell writing a prompt after the program: plain colours; a line feed on the line above the last
  // moves down rather than scrolling a window.
  t.Feed("\x1b[" + std::to_string(rows - 1) + ";1H\nX");
  EXPECT_EQ(t.Row(1), top) << "the scrolling region was not reset";
  EXPECT_EQ(t.Row(rows).substr(0, 1), "X");
  EXPECT_EQ(t.Colours(rows, 1), std::make_pair(-1, -1));
  t.Feed("\x1b[" + std::to_string(line) + ";" + std::to_string(column) + "H");
}

// Types all answers ahead once the program waits for the first; false when it did not.
bool AnswerAll(Terminal& t, const std::vector<std::string>& answers) {
  if (!t.WaitForPrompt())
    return false;
  t.Send(Joined(answers));
  return true;
}

// --- The whole dialogue on the screen ---

TEST(TerminalRun, RectangleOnATallScreenShowsTheDialogueFromTheTopAndGivesTheTerminalBack) {
  const std::vector<std::string> expected = Transcript(kRectangle);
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
  const std::vector<std::string> expected = Transcript(kRectangle);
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
  const std::vector<std::string> expected = Transcript(kRectangle);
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

// --- One stream redirected ---

TEST(TerminalRedirected, InputFromAFileIsShownAsItIsRead) {
  const std::vector<std::string> expected = Transcript(kRectangle);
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
  for (const std::string& line : Transcript(kRectangle, false))
    expected += line + "\r\n";
  EXPECT_EQ(ReadFile(t.outputPath), expected);
  ExpectGivenBack(t, 25);
}

}  // namespace
