// The controlling terminal's device: /dev/tty, its modes (termios) and size, and the record that the
// signal handlers give the terminal back from (Publish).
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/glyphs.h"
#include "platform/stream_io.h"
#include "platform/terminal_signals.h"

namespace velmoras {
namespace {

bool IsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term).starts_with("linux");
}

}  // namespace

namespace {

// The controlling terminal, or else the standard input's terminal (a descriptor of its own, so that
// closing it leaves standard input alone); -1 when there is neither. controlling tells which.
int OpenTerminal(bool& controlling) {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  controlling = tty >= 0;
  if (tty >= 0 || !::isatty(STDIN_FILENO))
    return tty;
  return ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
}

bool SameDevice(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && sa.st_rdev == sb.st_rdev;
}

}  // namespace

Terminal::Terminal()
    : fd_(OpenTerminal(controlling_)),
      linuxConsole_(IsLinuxConsole()),
      utf8_(LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))),
      screen_(*this, linuxConsole_, utf8_),
      keys_(*this, utf8_) {}

Terminal::~Terminal() {
  Flush();
  if (remembered_)
    GiveBack(screen_.TrackedCursor());
  if (fd_ >= 0)
    ::close(fd_);
}

bool Terminal::Is(int fd) const {
  // /dev/tty itself reports a device of its own, so the test is by session: tcgetpgrp succeeds only
  // on the caller's controlling terminal. (Not tcgetsid: qemu's user mode answers it wrongly.)
  if (fd_ < 0 || !::isatty(fd))
    return false;
  if (!controlling_)
    return SameDevice(fd, fd_);
  return ::tcgetpgrp(fd) != -1;
}

ScreenSize Terminal::Size() {
  if (!size_) {
    winsize ws{};
    if (fd_ >= 0 && ::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
      size_ = ScreenSize{ws.ws_col, ws.ws_row};
    else
      size_ = ScreenSize{};  // an unsized terminal: the usual 80 by 25
  }
  return *size_;
}

ScreenChange Terminal::TakeScreenChange() {
  if (!g_signal.resized && !g_signal.resumed)
    return ScreenChange::None;
  // While output runs with no key read in between, a resize is taken at most once every
  // kResizeSpacingMilliseconds: a flood of them (a window dragged, or anything sending SIGWINCH in a
  // loop) costs one look at the terminal per spacing rather than one per character.
  const Clock::time_point now = Clock::now();
  if (!g_signal.resumed && lastChangeTaken_ &&
      now - *lastChangeTaken_ < std::chrono::milliseconds(kResizeSpacingMilliseconds))
    return ScreenChange::None;
  lastChangeTaken_ = now;
  ScreenChange change = ScreenChange::Resized;
  {
    SignalsBlocked blocked;
    if (g_signal.resumed) {
      change = ScreenChange::Resumed;
      reapply_ = remembered_;
    }
    g_signal.resized = 0;
    g_signal.resumed = 0;
  }
  size_.reset();  // a resize while the run was stopped reached the shell alone: look again
  screen_.LoseCursor();
  return change;
}

void Terminal::Remember() {
  if (remembered_ || fd_ < 0)
    return;
  termios found{};
  if (::tcgetattr(fd_, &found) != 0)
    return;
  SignalsBlocked blocked;
  g_signal.fd = fd_;
  g_signal.found = found;
  if (g_signal.wake[0] < 0 && ::pipe2(g_signal.wake, O_CLOEXEC | O_NONBLOCK) != 0)
    g_signal.wake[0] = g_signal.wake[1] = -1;
  InstallHandlers();
  remembered_ = true;
}

void Terminal::EnterRawMode() {
  Remember();
  if (raw_ || !remembered_)
    return;
  termios raw = g_signal.found;
  ::cfmakeraw(&raw);
  raw.c_lflag |= g_signal.found.c_lflag & ISIG;  // the signal keys stay as found until start-up says
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  while (::tcsetattr(fd_, TCSANOW, &raw) != 0 && errno == EINTR) {}  // not TCSAFLUSH: keys typed
  g_signal.run = raw;                                                     // ahead stay
  raw_ = true;
  NoteSignalKeys();
  Publish();
  // Keys typed before the take-over were read under the modes found: with ICRNL a typed Enter
  // became a line feed. Those queued now are taken as they were typed.
  if (g_signal.found.c_iflag & ICRNL)
    keys_.TakeQueuedLineFeedsAsReturns();
}

void Terminal::Publish() {
  if (!remembered_)
    return;
  const std::string undo = screen_.UndoSequence();
  SignalsBlocked blocked;
  g_signal.undoLength = std::min(undo.size(), sizeof g_signal.undo);
  std::memcpy(g_signal.undo, undo.data(), g_signal.undoLength);
  g_signal.owed = raw_ ? 1 : 0;
}

ScreenPosition Terminal::Cursor() {
  const ScreenSize size = Size();
  const ScreenPosition fallback{size.lines, 1};
  if (fd_ < 0 || Plain())
    return fallback;
  return AskCursor().value_or(fallback);
}

std::optional<ScreenPosition> Terminal::AskCursor() {
  EnterRawMode();
  Flush();
  (void)WriteAll(fd_, screen_.CursorQuestion());
  const TerminalReplies replies = keys_.AwaitReplies();
  screen_.Answered(replies);
  if (!replies.cursorLine)
    return std::nullopt;
  return ScreenPosition{*replies.cursorLine, *replies.cursorColumn};
}

bool Terminal::Plain() {
  if (!plain_) {
    const char* term = std::getenv("TERM");
    if (fd_ < 0)
      plain_ = false;
    else if (term == nullptr || *term == '\0')  // nothing says what it is: it is asked
      plain_ = !AskCursor().has_value();
    else
      plain_ = std::string_view(term) == "dumb";
  }
  return *plain_;
}

void Terminal::TakeOverKeys() {
  if (fd_ < 0)
    return;
  if (reapply_)
    ApplyAll();
  EnterRawMode();
  if (!Plain())
    screen_.SetAltAsEscape();
  Flush();
  Publish();
}

void Terminal::Echo(std::string_view bytes) {
  if (fd_ >= 0)
    screen_.Echo(bytes);
}

void Terminal::ApplyAll() {
  reapply_ = false;
  // The run's modes again: the shell has had the terminal in its own modes meanwhile.
  while (::tcsetattr(fd_, TCSANOW, &g_signal.run) != 0 && errno == EINTR) {}
  raw_ = true;
  NoteSignalKeys();
  screen_.Reapply();
  Publish();
}

void Terminal::TakeOver(int windowBottom) {
  if (fd_ < 0)
    return;
  if (reapply_)
    ApplyAll();
  EnterRawMode();
  screen_.SetWindow(windowBottom);
  Flush();
  Publish();
}

void Terminal::GiveBack(ScreenPosition at) {
  if (fd_ < 0)
    return;
  const std::string tail = screen_.Drawn() ? screen_.FinalMove(at, Size().columns) : std::string();
  Flush();
  {
    SignalsBlocked blocked;
    if (!g_signal.owed && !tail.empty())
      (void)WriteAll(fd_, tail);
    UndoTakeOver(false, tail);
    if (remembered_)
      RemoveHandlers();
  }
  remembered_ = reapply_ = raw_ = false;
  NoteSignalKeys();
  screen_.Forget();
}

bool Terminal::SignalKeys() {
  termios t{};
  return raw_ && ::tcgetattr(fd_, &t) == 0 && (t.c_lflag & ISIG);
}

void Terminal::SetSignalKeys(bool on) {
  termios t{};
  if (!raw_ || ::tcgetattr(fd_, &t) != 0)
    return;
  t.c_lflag = on ? (t.c_lflag | ISIG) : (t.c_lflag & ~ISIG);
  {
    SignalsBlocked blocked;
    g_signal.run = t;
  }
  ::tcsetattr(fd_, TCSANOW, &t);
  NoteSignalKeys();
}

void Terminal::NoteSignalKeys() {
  g_signal.interruptIsBreak = raw_ && (g_signal.run.c_lflag & ISIG) ? 1 : 0;
}

bool Terminal::Interrupted() { return g_signal.interrupted != 0; }

bool Terminal::TakeInterrupt() {
  if (!g_signal.interrupted)
    return false;
  g_signal.interrupted = 0;
  return true;
}

void Terminal::PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) {
  if (fd_ >= 0)
    screen_.PutCell(at, character, colour, Size());
}

void Terminal::PutText(ScreenPosition at, std::string_view text, TextColour colour) {
  if (fd_ >= 0)
    screen_.PutText(at, text, colour, Size());
}

void Terminal::ScrollUp(int top, int bottom, TextColour colour) {
  if (fd_ >= 0)
    screen_.ScrollUp(top, bottom, colour);
}

void Terminal::PlaceCursor(ScreenPosition at) {
  if (fd_ >= 0)
    screen_.PlaceCursor(at, Size());
}

void Terminal::ShowCursor(CursorShape shape) {
  if (fd_ >= 0 && !Plain())
    screen_.ShowCursor(shape);
}

void Terminal::HideCursor() {
  if (fd_ >= 0 && !Plain())
    screen_.HideCursor();
}

Key Terminal::ReadKey() {
  Flush();
  lastChangeTaken_.reset();  // a key read: the next resize is taken at once
  return keys_.ReadKey();
}

void Terminal::Send(std::string_view bytes) {
  if (fd_ >= 0)
    (void)WriteAll(fd_, bytes);  // a terminal that has gone: drawing has no failure
}

KeySource::Filled Terminal::Fill(std::string& to, int waitMilliseconds, bool wakeable) {
  const bool withWake = wakeable && g_signal.wake[0] >= 0;
  pollfd p[2] = {{fd_, POLLIN, 0}, {g_signal.wake[0], POLLIN, 0}};
  const int ready = ::poll(p, withWake ? 2 : 1, waitMilliseconds);
  if (!wakeable && ready < 0 && errno == EINTR)
    return Filled::Again;
  if (ready <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    char drained[16];
    while (withWake && ::read(g_signal.wake[0], drained, sizeof drained) > 0) {}
    return Filled::Nothing;
  }
  char buffer[256];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN))
    return Filled::Again;
  if (n <= 0)
    return Filled::Ended;
  to.append(buffer, static_cast<std::size_t>(n));
  return Filled::Bytes;
}

bool Terminal::ScreenChangePending() const { return g_signal.resized || g_signal.resumed; }

void Terminal::Discard() {
  if (controlling_)  // otherwise what waits may be typed for the terminal's own shell
    ::tcflush(fd_, TCIFLUSH);
}

}  // namespace velmoras
