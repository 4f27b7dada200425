// The real program in panes of a real terminal multiplexer (tmux), with a private server each: a
// resize during the run, a stop and `fg` from an interactive shell, a stopped background run ended
// with `kill %1`, ending signals, the keypad in application mode and windows of one line. Panes are
// read back with capture-pane, polled until a deadline, never after a fixed sleep.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDeadlineMilliseconds = 15000;  // generous for a busy machine; a pass never waits it out

// Runs tmux with args; its standard output, and whether it exited with status 0.
struct Result {
  bool ok = false;
  std::string out;
};
Result Tmux(const std::string& socket, const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0)
    return {};
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  velmoras::testing::Launch launch;
  launch.argv = {"tmux", "-L", socket, "-f", "/dev/null"};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.in = null;
  launch.out = pipeFds[1];
  launch.err = null;
  launch.inheritEnvironment = true;
  launch.ownSession = false;
  const pid_t pid = velmoras::testing::StartProcess(std::move(launch));
  close(pipeFds[1]);
  close(null);
  Result r;
  r.out = velmoras::testing::ReadToEnd(pipeFds[0]);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.ok = velmoras::testing::ExitStatus(status) == 0;
  return r;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// One tmux server of the test's own, with one pane of the given size running command.
class Pane {
 public:
  Pane(int columns, int rows, const std::string& command)
      : socket_("velmoras-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                std::to_string(++panes_)) {  // a server being ended still holds its socket
    started_ = Tmux(socket_, {"new-session", "-d", "-s", "s", "-x", std::to_string(columns), "-y",
                              std::to_string(rows), "env PS1='$ ' TERM=screen " + command})
                   .ok;
  }
  ~Pane() {
    if (::testing::Test::HasFailure())
      std::fprintf(stderr, "pane at the end:\n%s", Tmux(socket_, {"capture-pane", "-p", "-t", "s"}).out.c_str());
    Tmux(socket_, {"kill-server"});
  }
  bool Started() const { return started_; }

  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::istringstream in(Tmux(socket_, {"capture-pane", "-p", "-t", "s"}).out);
    for (std::string line; std::getline(in, line);)
      rows.push_back(line);
    return rows;
  }
  std::string Format(const std::string& format) {
    std::string out = Tmux(socket_, {"display", "-p", "-t", "s", format}).out;
    while (!out.empty() && out.back() == '\n')
      out.pop_back();
    return out;
  }
  bool Contains(const std::string& text) {
    for (const std::string& row : Rows())
      if (row.find(text) != std::string::npos)
        return true;
    return false;
  }
  bool WaitFor(const std::function<bool()>& condition) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kDeadlineMilliseconds);
    while (!condition()) {
      if (Clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool WaitForText(const std::string& text) { return WaitFor([&] { return Contains(text); }); }
  // The cursor shown right after "? " at the start of a row, the row above it reading above.
  bool WaitForPrompt(const std::string& above) {
    return WaitFor([&] {
      const std::vector<std::string> rows = Rows();
      int x = 0, y = 0, shown = 0;
      if (std::sscanf(Format("#{cursor_x} #{cursor_y} #{cursor_flag}").c_str(), "%d %d %d", &x, &y, &shown) != 3)
        return false;
      return shown == 1 && x == 2 && y >= 1 && y < static_cast<int>(rows.size()) &&
             rows[y].rfind("?", 0) == 0 && rows[y - 1] == above;
    });
  }
  void Type(const std::string& text) { Tmux(socket_, {"send-keys", "-t", "s", "-l", text}); }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "s"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(socket_, args);
  }
  // Resizes the window and waits until the pane's terminal has the new size: tmux may hold a resize
  // back for a moment after another one, and the program sees only the terminal's size.
  bool Resize(int columns, int rows) {
    Tmux(socket_, {"resize-window", "-t", "s", "-x", std::to_string(columns), "-y", std::to_string(rows)});
    const std::string tty = Format("#{pane_tty}");
    return WaitFor([&] {
      const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY);
      winsize size{};
      const bool done = fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col == columns &&
                        size.ws_row == rows;
      if (fd >= 0)
        close(fd);
      return done;
    });
  }
  // The program's process, a child of the pane's shell (or the pane's own process).
  pid_t Program() {
    const pid_t shell = static_cast<pid_t>(std::stol("0" + Format("#{pane_pid}")));
    pid_t found = -1;
    WaitFor([&] {
      DIR* proc = opendir("/proc");
      for (dirent* e; proc && (e = readdir(proc));) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.find("(velmoras)") == std::string::npos)
          continue;
        const pid_t pid = static_cast<pid_t>(std::stol(e->d_name));
        const std::size_t close = line.rfind(')');
        int parent = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            (parent == shell || pid == shell))
          found = pid;
      }
      if (proc)
        closedir(proc);
      return found > 0;
    });
    return found;
  }

 private:
  static inline int panes_ = 0;
  std::string socket_;
  bool started_ = false;
};

// tmux installed and able to run a server here; otherwise the tests have nothing to drive.
bool TmuxRuns() {
  static const bool runs = [] {
    const std::string socket = "velmoras-probe-" + std::to_string(getpid());
    const bool ok = Tmux(socket, {"new-session", "-d", "-s", "p", "true"}).ok;
    Tmux(socket, {"kill-server"});
    return ok;
  }();
  return runs;
}

#define REQUIRE_TMUX()                                         \
  do {                                                         \
    if (!TmuxRuns())                                           \
      GTEST_SKIP() << "tmux is not installed or cannot start a server"; \
  } while (false)

const std::string kProgram = Quoted(velmoras::testing::kProgram);
const std::string kShell = "bash --norc --noprofile -i";

// The six result lines stand one under the other, below the last answer, and the pane's last line is
// empty: nothing was drawn over anything.
void ExpectResultsReadable(Pane& pane) {
  ASSERT_TRUE(pane.WaitForText("IXY= 0"));
  const std::vector<std::string> rows = pane.Rows();
  std::size_t i = 0;
  while (i < rows.size() && rows[i] != "AREA= 12")  // capture-pane drops the blanks at row ends
    ++i;
  ASSERT_LT(i + 6, rows.size());
  ASSERT_GE(i, 2u);
  const std::vector<std::string> expected = {"COORDENADA Y NUDO# 4", "? 3", "AREA= 12", "X CENTROIDE 2",
                                             "Y CENTROIDE 1.5", "IX= 9", "IY= 16", "IXY= 0"};
  EXPECT_EQ(std::vector<std::string>(rows.begin() + static_cast<long>(i) - 2, rows.begin() + static_cast<long>(i) + 6), expected);
  EXPECT_EQ(rows.back(), "");
}

TEST(TmuxResize, AfterAResizeTheOutputWindowWorksInTheTerminalAsItNowIs) {
  REQUIRE_TMUX();
  const struct {
    std::vector<std::pair<int, int>> sizes;  // the pane resized to each in turn, mid-run
  } cases[] = {{{{100, 30}}}, {{{40, 10}}}, {{{40, 10}, {80, 25}}}};
  for (const auto& c : cases) {
    Pane pane(80, 25, kProgram + "; sleep 600");
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.WaitForPrompt("NUMERO DE AREAS"));
    pane.Type("1\r4\r1\r0\r0\r4\r0\r");
    ASSERT_TRUE(pane.WaitForPrompt("COORDENADA X NUDO# 3"));
    for (const auto& [columns, rows] : c.sizes) {
      ASSERT_TRUE(pane.Resize(columns, rows)) << columns << "x" << rows;
      ASSERT_TRUE(pane.WaitForPrompt("COORDENADA X NUDO# 3")) << columns << "x" << rows;
    }
    pane.Type("4\r3\r0\r3\r");
    ExpectResultsReadable(pane);
  }
}

// velmoras | tee: tee writes the dialogue onto the terminal while the program edits the answer being
// typed on the terminal's current line, with characters and backspaces only. The pane reads as the
// transcript does: every answer once after its prompt, edited ones as they were entered, a long one
// shown whole by tee after it was typed through a window, and the shell's prompt after the results.
TEST(TmuxShared, TeeShowsTheDialogueAndTheAnswersAreEditedOnItsLines) {
  REQUIRE_TMUX();
  const std::string log = std::string(::testing::TempDir()) + "velmoras_tee_" + std::to_string(getpid());
  Pane pane(80, 50, kShell);
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("$"));
  pane.Type("clear; " + kProgram + " | tee " + log + "; echo rc=$?\r");
  ASSERT_TRUE(pane.WaitForPrompt("NUMERO DE AREAS"));
  pane.Type("21");
  pane.Keys({"Home", "DC"});  // "1", the cursor on it
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Contains("? 1") && pane.Format("#{cursor_x}") == "2"; }));
  pane.Keys({"End"});
  pane.Type("\r");
  ASSERT_TRUE(pane.WaitForPrompt("# NUDOS DEL AREA 1"));
  pane.Type("4\r");
  ASSERT_TRUE(pane.WaitForPrompt("PESO DEL AREA 1"));
  pane.Type("3");
  pane.Keys({"Home", "IC"});  // insert mode: "13"
  pane.Type("1");
  pane.Keys({"End", "BSpace"});  // "1"
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Rows().at(7) == "? 1" && pane.Format("#{cursor_x}") == "3"; }));
  pane.Type("\r");
  ASSERT_TRUE(pane.WaitForPrompt("COORDENADA X NUDO# 1"));
  pane.Type(std::string(90, '0') + "\r");  // longer than the room on the line: typed through a window
  ASSERT_TRUE(pane.WaitForPrompt("COORDENADA Y NUDO# 1"));
  for (const char* answer : {"0", "4", "0", "4", "3", "0"}) {
    pane.Type(std::string(answer) + "\r");
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Format("#{cursor_x}") == "2"; }));
  }
  pane.Type("3\r");
  ASSERT_TRUE(pane.WaitForText("rc=0"));
  const std::vector<std::string> rows = pane.Rows();
  std::ifstream in(log, std::ios::binary);
  std::vector<std::string> expected;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    for (; line.size() > 80; line.erase(0, 80))  // the pane wraps what is longer than a row
      expected.push_back(line.substr(0, 80));
    expected.push_back(line);
  }
  expected.push_back("rc=0");
  expected.push_back("$");
  ASSERT_GE(rows.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + static_cast<long>(expected.size())), expected);
  // The file is the transcript of the answers as they were entered.
  in.clear();
  in.seekg(0);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(file, velmoras::testing::RunProgramOnFiles("1\r4\r1\r" + std::string(90, '0') +
                                                       "\r0\r4\r0\r4\r3\r0\r3\r").output);
  std::remove(log.c_str());
}

TEST(TmuxJobs, StoppedAndContinuedWithFgTheAnswerGoesOnAndTheShellGetsItsModes) {
  REQUIRE_TMUX();
  const std::string before = std::string(::testing::TempDir()) + "velmoras_stty_" + std::to_string(getpid());
  Pane pane(80, 25, kShell);
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("$"));
  pane.Type("stty -g > " + before + "; " + kProgram + "\r");
  ASSERT_TRUE(pane.WaitForPrompt("NUMERO DE AREAS"));
  pane.Type("1\r4\r12");
  ASSERT_TRUE(pane.WaitForText("? 12"));
  kill(pane.Program(), SIGTSTP);
  ASSERT_TRUE(pane.WaitForText("Stopped"));
  // While stopped, the shell has its own modes back.
  pane.Type("stty -g | cmp -s - " + before + " && echo same-modes-1\r");
  EXPECT_TRUE(pane.WaitForText("same-modes-1"));
  // A resize while stopped reaches the shell alone: the run looks at the size again when it goes on.
  ASSERT_TRUE(pane.Resize(60, 12));
  pane.Type("clear\r");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Rows().at(0) == "$"; }));
  pane.Type("fg\r");
  ASSERT_TRUE(pane.WaitFor([&] {
    const std::vector<std::string> rows = pane.Rows();
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
      if (rows[i] == "$ fg" && rows[i + 2].rfind("? 12", 0) == 0)
        return true;
    return false;
  }));
  pane.Type("3\r");  // typed, not echoed twice; Enter ends the answer
  ASSERT_TRUE(pane.WaitForText("? 123"));
  ASSERT_TRUE(pane.WaitForPrompt("COORDENADA X NUDO# 1"));
  pane.Type("1\r2\r3\r4\r5\r6\r7\r");  // past the window's bottom: it scrolls in 11 lines
  ASSERT_TRUE(pane.WaitForPrompt("COORDENADA Y NUDO# 4"));
  EXPECT_EQ(pane.Rows().at(11), "");
  EXPECT_EQ(pane.Format("#{cursor_y}"), "10");
  pane.Keys({"C-c"});  // the run's own break, not SIGINT
  ASSERT_TRUE(pane.WaitForText("? *Break*"));
  ASSERT_TRUE(pane.WaitForText("Hit any key to return to system"));
  // Keys typed in the pause's first moment are discarded: type until the shell has its prompt.
  ASSERT_TRUE(pane.WaitFor([&] {
    pane.Type("x");
    return pane.Rows().back().rfind("$ x", 0) == 0 || pane.Contains("$ x");
  }));
  pane.Keys({"C-u"});
  pane.Type("stty -g | cmp -s - " + before + " && echo same-modes-2\r");
  EXPECT_TRUE(pane.WaitForText("same-modes-2"));
  std::remove(before.c_str());
}

TEST(TmuxJobs, ABackgroundRunStoppedOnTheTerminalIsEndedByKill) {
  REQUIRE_TMUX();
  Pane pane(80, 25, kShell);
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("$"));
  pane.Type("stty -g > /dev/null; " + kProgram + " &\r");
  const pid_t program = pane.Program();
  ASSERT_GT(program, 0);
  ASSERT_TRUE(pane.WaitFor([&] {  // stopped on taking the terminal from the background
    std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
    std::string line;
    std::getline(stat, line);
    return line.find(") T ") != std::string::npos;
  }));
  // kill %1 continues a job only once the shell knows that it is stopped.
  ASSERT_TRUE(pane.WaitFor([&] {
    pane.Type("jobs\r");
    return pane.Contains("Stopped");
  }));
  pane.Keys({"C-l"});
  pane.Type("kill %1\r");
  // Ended by that signal (before, it stopped again on giving the terminal back from the background).
  // The shell may be slow to notice, so the process itself is looked at: a zombie's stat holds its
  // wait status in its last field.
  int status = -1;
  EXPECT_TRUE(pane.WaitFor([&] {
    std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
      return true;  // already reaped by the shell
    if (line.find(") Z ") == std::string::npos)
      return false;
    status = std::stoi(line.substr(line.find_last_of(' ') + 1));
    return true;
  }));
  if (status != -1) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  }
}

TEST(TmuxSignals, EndingSignalsGiveTheShellItsTerminalBack) {
  REQUIRE_TMUX();
  const std::string before = std::string(::testing::TempDir()) + "velmoras_stty_s_" + std::to_string(getpid());
  Pane pane(80, 25, kShell);
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("$"));
  pane.Type("stty -g > " + before + "\r");
  for (const int signal : {SIGUSR1, SIGALRM, SIGSEGV, SIGRTMIN + 3}) {
    pane.Type("clear; " + kProgram + "; echo status=$?\r");
    ASSERT_TRUE(pane.WaitForPrompt("NUMERO DE AREAS"));
    kill(pane.Program(), signal);
    ASSERT_TRUE(pane.WaitForText("status=" + std::to_string(128 + signal))) << signal;
    pane.Type("stty -g | cmp -s - " + before + " && echo same-modes-" + std::to_string(signal) + "\r");
    EXPECT_TRUE(pane.WaitForText("same-modes-" + std::to_string(signal)));
    EXPECT_EQ(pane.Format("#{cursor_flag}"), "1");
  }
  std::remove(before.c_str());
}

// With standard input a pipe or a FIFO the keyboard is not read, and the terminal's signal keys are
// left as found: Ctrl-C ends the run as the break key does (and the pipe's writer as it ends any
// program), Ctrl-\ ends it by its signal, Ctrl-Z stops it for the shell. Each time the shell gets its
// modes back.
TEST(TmuxSignals, TheSignalKeysWorkWhileStandardInputIsAPipe) {
  REQUIRE_TMUX();
  const std::string before = std::string(::testing::TempDir()) + "velmoras_stty_p_" + std::to_string(getpid());
  const std::string fifo = std::string(::testing::TempDir()) + "velmoras_fifo_" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Pane pane(80, 25, kShell);
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("$"));
  pane.Type("stty -g > " + before + "\r");
  // The FIFO's writer is a background job, which the keys do not reach: the shell goes on to the
  // status. (After an interrupt that ended a command of the line, it would abandon the rest.)
  const std::string fromFifo = "(sleep 60 > " + fifo + " &); " + kProgram + " < " + fifo + "; echo rc=$?";
  const struct {
    std::string command;
    const char* key;
    const char* shown;  // what the pane shows once the key has acted
  } cases[] = {
      {"sleep 60 | " + kProgram, "C-c", "? *Break*"},
      {fromFifo, "C-c", "rc=0"},
      {fromFifo, "C-\\", "rc=131"},
      {"sleep 60 | " + kProgram, "C-z", "Stopped"},
  };
  int tried = 0;
  for (const auto& c : cases) {
    const std::string key = c.key;
    const std::string same = "same-modes-" + std::to_string(++tried);
    pane.Type("clear; " + c.command + "\r");
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Rows().at(2) == "?"; })) << key;  // reading its input
    pane.Keys({key});
    ASSERT_TRUE(pane.WaitForText(c.shown)) << key;
    if (key == "C-c") {  // the break's own ending: *Break* after the prompt
      EXPECT_EQ(pane.Rows().at(2).rfind("? *Break*", 0), 0u);
    }
    if (key == "C-z")
      pane.Type("kill %1\r");
    pane.Type("stty -g | cmp -s - " + before + " && echo " + same + "\r");
    EXPECT_TRUE(pane.WaitForText(same)) << key;
  }
  std::remove(before.c_str());
  std::remove(fifo.c_str());
}

TEST(TmuxKeys, TheKeypadInApplicationModeTypesItsDigitsPointAndEnter) {
  REQUIRE_TMUX();
  Pane pane(80, 25, "printf '\\033='; " + kProgram + "; sleep 600");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForPrompt("NUMERO DE AREAS"));
  pane.Keys({"KP1", "KPEnter", "KP4", "KPEnter", "KP1", "KP.", "KP5", "KPEnter"});
  ASSERT_TRUE(pane.WaitForPrompt("COORDENADA X NUDO# 1"));
  EXPECT_TRUE(pane.Contains("? 1.5"));
}

// A terminal of two lines has a window of one line, scrolled by blanking it; a terminal of one line
// is its own window. Nothing is ever written below the window.
TEST(TmuxSizes, AWindowOfOneLineIsBlankedAndNothingIsWrittenOutsideIt) {
  REQUIRE_TMUX();
  for (const int rows : {2, 1}) {
    Pane pane(40, rows, kProgram + "; sleep 600");
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Rows().at(0) == "?"; })) << rows;
    pane.Type("1\r4\r1");
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Rows().at(0) == "? 1"; })) << rows;
    const std::vector<std::string> shown = pane.Rows();
    if (rows == 2) {
      EXPECT_EQ(shown.at(1), "");
    }
    EXPECT_EQ(pane.Format("#{cursor_x} #{cursor_y}"), "3 0");
  }
}

}  // namespace
