// A pseudo-terminal whose screen libvterm keeps, with the real program running on it: keys sent as
// an xterm sends them, queries answered as a terminal answers them, the screen read back cell by cell.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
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

#include "run_program.h"

namespace velmoras::testing {


using Clock = std::chrono::steady_clock;

// Long enough for a loaded machine; a passing test never waits for it.
inline constexpr int kDeadlineMilliseconds = 5000;

// The rectangle of 4 by 3 with one corner at the origin, answer by answer.
inline const std::vector<std::string> kRectangle = {"1", "4", "1", "0", "0", "4", "0", "4", "3", "0", "3"};

inline std::string Joined(const std::vector<std::string>& answers) {
  std::string s;
  for (const std::string& a : answers)
    s += a + "\r";
  return s;
}

inline std::string TempPath(const char* what) {
  return std::string(::testing::TempDir()) + "velmoras_" + what + "_" + std::to_string(::getpid()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string RightTrimmed(std::string s);

// The dialogue as the program writes it with both streams redirected: its lines, without CR LF.
// trimmed: without the blanks at their ends, as a screen row reads.
inline std::vector<std::string> TranscriptLines(const std::vector<std::string>& answers, bool trimmed = true) {
  const Transcript ran = RunProgramOnFiles(Joined(answers));
  EXPECT_EQ(ran.status, 0);
  const std::string& bytes = ran.output;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  if (start < bytes.size())
    lines.push_back(bytes.substr(start));
  if (trimmed)
    for (std::string& line : lines)
      line = RightTrimmed(line);
  return lines;
}

inline std::string RightTrimmed(std::string s) {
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
  bool closeInput = false;      // the program starts with descriptor 0 closed
  bool closeOutput = false;     // ... with descriptor 1 closed
  std::string typedAtStart;     // typed at once, while the terminal is still in its cooked modes
  std::string term = "xterm-256color";  // TERM; empty: unset
  bool controlling = true;      // the terminal is the program's controlling terminal; otherwise the
                                // program runs in a session of its own with it as its streams (setsid)

  Options& Size(int r, int c) { rows = r; columns = c; return *this; }
  Options& Before(std::string text) { before = std::move(text); return *this; }
  Options& InputFile(std::string text) { standardInput = std::move(text); redirectInput = true; return *this; }
  Options& OutputFile() { redirectOutput = true; return *this; }
  Options& Unanswered() { answerQueries = false; return *this; }
  Options& Locale(std::string name) { lang = std::move(name); return *this; }
  Options& Closed(bool input, bool output) { closeInput = input; closeOutput = output; return *this; }
  Options& TypedAtStart(std::string keys) { typedAtStart = std::move(keys); return *this; }
  Options& NotControlling() { controlling = false; return *this; }
  Options& Term(std::string name) { term = std::move(name); return *this; }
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
    int slave = -1;
    if (options.controlling) {
      pid_ = forkpty(&master_, nullptr, &modes, &size);
    } else if (openpty(&master_, &slave, nullptr, &modes, &size) == 0) {
      pid_ = fork();
      if (pid_ == 0) {  // a session without a terminal, the pseudo-terminal only its streams
        setsid();
        for (int fd = 0; fd < 3; ++fd)
          dup2(slave, fd);
        close(slave);
        close(master_);
      } else {
        close(slave);
      }
    }
    if (pid_ == 0) {
      if (options.term.empty())
        unsetenv("TERM");
      else
        setenv("TERM", options.term.c_str(), 1);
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
      if (options.closeInput)
        close(0);
      if (options.closeOutput)
        close(1);
      execl(kProgram, kProgram, static_cast<char*>(nullptr));
      _exit(127);
    }
    if (!options.typedAtStart.empty())
      Send(options.typedAtStart);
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
      written.append(buffer, static_cast<std::size_t>(n));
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
  // The terminal goes away (its window closed): the program's side of it is hung up.
  void HangUp() {
    close(master_);
    master_ = -1;
    closed_ = true;
  }
  // The terminal's size changes under the running program (its screen here keeps the old size).
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // The terminal itself changes size (its screen here too), as a window resized by the user; the
  // system tells the program with SIGWINCH.
  void ResizeScreen(int rows, int columns) {
    vterm_set_size(vt_, rows, columns);
    options_.rows = rows;
    Resize(rows, columns);
  }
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
  std::string written;   // every byte the program wrote to the terminal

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
inline void ExpectGivenBack(Terminal& t, int rows) {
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
inline bool AnswerAll(Terminal& t, const std::vector<std::string>& answers) {
  if (!t.WaitForPrompt())
    return false;
  t.Send(Joined(answers));
  return true;
}

}  // namespace velmoras::testing
