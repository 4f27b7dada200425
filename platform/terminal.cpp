// The terminal driven with ECMA-48 / xterm control sequences. Drawing is gathered in out_ and sent in
// one write before the program waits; the terminal's real cursor is tracked so that consecutive cells
// on a line need no cursor movement between them.
//
// Signals. A process has one controlling terminal, so what the handlers need is one record at file
// scope (g_signal), copied from the Terminal's TakenState whenever that changes (Publish), never on a
// plain cell. Every signal whose default action ends the process gives the terminal back and ends the
// process by the same signal; SIGTSTP gives it back and stops; SIGCONT and SIGWINCH only note that the
// terminal must be looked at again, which the program does before its next output or key wait.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/control_sequence.h"
#include "platform/glyphs.h"
#include "platform/key_decoder.h"
#include "platform/stream_io.h"

namespace velmoras {
namespace {

// What a signal handler needs to give the terminal back. Changed only with the handled signals
// blocked, so a handler never sees it half written.
struct SignalRecord {
  int fd = -1;
  termios found{};                   // the modes found at start
  termios run{};                     // the run's modes, put on again after a stop
  volatile sig_atomic_t owed = 0;    // the terminal is changed: a giving back is owed
  char undo[192] = {};               // the sequence that gives the display state back
  std::size_t undoLength = 0;
  int wake[2] = {-1, -1};            // a pipe: a byte in it wakes a key wait (resize, resume)
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
};
SignalRecord g_signal;

// Every signal whose default action ends the process, but SIGPIPE and SIGXFSZ (ignored: a failed
// write is not reported) and SIGKILL. The real-time signals are added when the handlers are set.
constexpr int kEndingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
    SIGPWR, SIGSTKFLT, SIGSYS,
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,  // faults: handled on the alternate stack
};
constexpr int kNoticedSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// The signals that have handlers, with what was there before (restored at the end). A fixed table:
// nothing is allocated for the handlers.
struct Handled {
  int signal;
  struct sigaction previous;
};
Handled g_handled[96];
std::size_t g_handledCount = 0;

// The handlers' stack, so that a stack overflow can still give the terminal back.
alignas(16) char g_alternateStack[64 * 1024];

void EveryHandledSignal(sigset_t& set) {
  sigemptyset(&set);
  for (const int s : kEndingSignals)
    sigaddset(&set, s);
  for (const int s : kNoticedSignals)
    sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    sigaddset(&set, s);
}

// Blocks the handled signals for its lifetime.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    EveryHandledSignal(set);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// Gives the terminal back: the undo sequence, then the modes found. SIGTTOU is blocked meanwhile, so a
// run that was sent to the background can still give it back (and then end) instead of stopping on
// tcsetattr. tail follows the undo sequence (the final cursor position). Async-signal-safe.
void UndoTakeOver(bool fromSignal, std::string_view tail) {
  if (!g_signal.owed)
    return;
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &previous);
  // CAN first: a signal may come in the middle of a sequence being sent, which CAN breaks off.
  if (fromSignal)
    (void)WriteAll(g_signal.fd, "\x18");
  (void)WriteAll(g_signal.fd, std::string_view(g_signal.undo, g_signal.undoLength));
  (void)WriteAll(g_signal.fd, tail);
  ::tcsetattr(g_signal.fd, TCSANOW, &g_signal.found);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  g_signal.owed = 0;
}

void Wake() {
  const int saved = errno;
  (void)!::write(g_signal.wake[1], "", 1);
  errno = saved;
}

// Gives the terminal back, then lets the signal end the process as it would have.
void OnEndingSignal(int signal) {
  UndoTakeOver(true, {});
  ::raise(signal);  // the handler was reset to the default action on entry (SA_RESETHAND)
}

void OnNoticedSignal(int signal) {
  const int saved = errno;
  if (signal == SIGTSTP) {
    // Stops as the default action would, with the terminal given back; on continuing the handler is
    // put back and the run takes the terminal over again.
    UndoTakeOver(true, {});
    struct sigaction plain {}, ours {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGTSTP, &plain, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);
    ::sigaction(SIGTSTP, &ours, nullptr);
    g_signal.resumed = 1;
  } else if (signal == SIGCONT) {
    g_signal.resumed = 1;  // after a stop of any kind (SIGSTOP too): the shell has had the terminal
  } else {
    g_signal.resized = 1;
  }
  Wake();
  errno = saved;
}

void InstallHandlers() {
  stack_t stack{};
  stack.ss_sp = g_alternateStack;
  stack.ss_size = sizeof g_alternateStack;
  ::sigaltstack(&stack, nullptr);
  sigset_t all;
  EveryHandledSignal(all);
  auto install = [&](int signal, void (*handler)(int), int flags) {
    struct sigaction found {};
    if (g_handledCount == std::size(g_handled) || ::sigaction(signal, nullptr, &found) != 0 ||
        found.sa_handler == SIG_IGN)
      return;  // a signal ignored when the run began stays ignored (nohup, a background job)
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags | SA_ONSTACK;
    action.sa_mask = all;
    ::sigaction(signal, &action, nullptr);
    g_handled[g_handledCount++] = {signal, found};
  };
  for (const int s : kEndingSignals)
    install(s, OnEndingSignal, SA_RESETHAND | SA_NODEFER);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    install(s, OnEndingSignal, SA_RESETHAND | SA_NODEFER);
  for (const int s : kNoticedSignals)
    install(s, OnNoticedSignal, 0);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < g_handledCount; ++i)
    ::sigaction(g_handled[i].signal, &g_handled[i].previous, nullptr);
  g_handledCount = 0;
}

// Drawing is sent once this much has gathered; the buffer is reserved with room beyond it for the
// largest single item (a cell with its moves and colours).
constexpr std::size_t kDrawingFlushBytes = 8 * 1024;
constexpr std::size_t kKeyBufferBytes = 4 * 1024;

void AppendMove(std::string& out, ScreenPosition at) { AppendCsi(out, "", {at.line, at.column}, "H"); }

// SGR for a 16-colour pair.
void AppendPen(std::string& out, TextColour colour) {
  const int fg = colour.foreground & 15, bg = colour.background & 15;
  AppendCsi(out, "", {0, fg < 8 ? 30 + fg : 90 + fg - 8, bg < 8 ? 40 + bg : 100 + bg - 8}, "m");
}

// The scrolling region 1..bottom, or the whole screen for 0. Setting it homes the cursor, so the
// cursor is saved and restored around it.
void AppendRegion(std::string& out, int bottom) {
  out += "\x1b" "7";
  if (bottom > 0)
    AppendCsi(out, "", {1, bottom}, "r");
  else
    AppendCsi(out, "", {}, "r");
  out += "\x1b" "8";
}

void AppendShape(std::string& out, CursorShape shape, bool linuxConsole) {
  if (linuxConsole)  // the Linux console's own sizes: 2 underline, 4 lower half
    AppendCsi(out, "?", {shape == CursorShape::Underline ? 2 : 4}, "c");
  else  // DECSCUSR: 4 steady underline; 2 steady block, the nearest to a lower half-block
    AppendCsi(out, "", {shape == CursorShape::Underline ? 4 : 2}, " q");
}

void AppendVisibility(std::string& out, bool shown) { AppendCsi(out, "?", {25}, shown ? "h" : "l"); }

}  // namespace

Terminal::Terminal() {
  fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  const char* term = std::getenv("TERM");
  linuxConsole_ = term != nullptr && std::string_view(term).starts_with("linux");
  utf8_ = LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

Terminal::~Terminal() {
  Flush();
  if (remembered_)
    GiveBack(cursor_);
  if (fd_ >= 0)
    ::close(fd_);
}

bool Terminal::Is(int fd) const {
  // /dev/tty itself reports a device of its own, so the test is by session: tcgetpgrp succeeds only
  // on the caller's controlling terminal. (Not tcgetsid: qemu's user mode answers it wrongly.)
  if (fd_ < 0 || !::isatty(fd))
    return false;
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
  cursorKnown_ = false;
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
  if (state_.raw || !remembered_)
    return;
  termios raw = g_signal.found;
  ::cfmakeraw(&raw);
  raw.c_lflag |= g_signal.found.c_lflag & ISIG;  // the signal keys stay as found until start-up says
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  while (::tcsetattr(fd_, TCSANOW, &raw) != 0 && errno == EINTR) {}  // not TCSAFLUSH: keys typed
  g_signal.run = raw;                                                     // ahead stay
  state_.raw = true;
  Publish();
  // Keys typed before the take-over were read under the modes found: with ICRNL a typed Enter
  // became a line feed. Those queued now are taken as they were typed.
  if (g_signal.found.c_iflag & ICRNL) {
    const std::size_t before = in_.size();
    while (Fill(0)) {}
    std::replace(in_.begin() + static_cast<std::ptrdiff_t>(before), in_.end(), '\n', '\r');
  }
}

void Terminal::Publish() {
  if (!remembered_)
    return;
  std::string undo;
  if (state_.regionBottom > 0 || state_.altAsEscape) {
    AppendRegion(undo, 0);
    if (state_.altAsEscape)
      AppendCsi(undo, "?", {1036}, "r");
  }
  if (state_.pen)
    AppendCsi(undo, "", {0}, "m");
  if (state_.shape) {
    if (linuxConsole_)
      AppendCsi(undo, "?", {0}, "c");
    else
      AppendCsi(undo, "", {startShape_.value_or(0)}, " q");
  }
  if (state_.visibility != TakenState::Visibility::AsFound)
    AppendVisibility(undo, !startHidden_);
  SignalsBlocked blocked;
  g_signal.undoLength = std::min(undo.size(), sizeof g_signal.undo);
  std::memcpy(g_signal.undo, undo.data(), g_signal.undoLength);
  g_signal.owed = state_.raw ? 1 : 0;
}

ScreenPosition Terminal::Cursor() {
  const ScreenSize size = Size();
  const ScreenPosition fallback{size.lines, 1};
  if (fd_ < 0)
    return fallback;
  EnterRawMode();
  Flush();
  std::string question;
  if (!asked_ && !linuxConsole_) {  // the Linux console may print DCS and DECRQM questions
    question += "\x1bP$q q\x1b\\";
    AppendCsi(question, "?", {25}, "$p");
  }
  AppendCsi(question, "", {6}, "n");
  (void)WriteAll(fd_, question);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kCursorReportWaitMilliseconds);
  TerminalReplies replies;
  std::string unread;
  std::string keys;
  while (!replies.cursorLine) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      break;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      break;
    char buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (n <= 0)
      break;
    unread.append(buffer, static_cast<std::size_t>(n));
    unread.erase(0, TakeReplies(unread, replies, keys));
  }
  in_ += keys;
  in_ += unread;  // an unfinished sequence when time ran out is type-ahead too
  if (!asked_) {
    asked_ = true;
    if (replies.shape)
      startShape_ = replies.shape;
    if (replies.hidden)
      startHidden_ = *replies.hidden;
  }
  if (!replies.cursorLine)
    return fallback;
  return ScreenPosition{*replies.cursorLine, *replies.cursorColumn};
}

void Terminal::ApplyAll() {
  reapply_ = false;
  // The run's modes again: the shell has had the terminal in its own modes meanwhile.
  while (::tcsetattr(fd_, TCSANOW, &g_signal.run) != 0 && errno == EINTR) {}
  state_.raw = true;
  if (state_.altAsEscape)
    AppendCsi(out_, "?", {1036}, "h");  // saved once at the first take-over; only set again
  if (state_.pen)
    AppendPen(out_, *state_.pen);
  if (state_.shape)
    AppendShape(out_, *state_.shape, linuxConsole_);
  if (state_.visibility != TakenState::Visibility::AsFound)
    AppendVisibility(out_, state_.visibility == TakenState::Visibility::Shown);
  Publish();
}

void Terminal::TakeOver(int windowBottom) {
  if (fd_ < 0)
    return;
  if (reapply_)
    ApplyAll();
  EnterRawMode();
  // Terminals ignore a region of one line: a one-line window scrolls by blanking (ScrollUp).
  state_.regionBottom = windowBottom >= 2 ? windowBottom : 0;
  AppendRegion(out_, state_.regionBottom);
  if (!linuxConsole_ && !state_.altAsEscape) {
    AppendCsi(out_, "?", {1036}, "s");  // xterm: Alt with a key sends ESC and the key
    AppendCsi(out_, "?", {1036}, "h");
    state_.altAsEscape = true;
  }
  cursorKnown_ = false;
  Flush();
  Publish();
}

void Terminal::GiveBack(ScreenPosition at) {
  if (fd_ < 0)
    return;
  std::string tail;
  if (drawn_) {
    const int width = Size().columns;
    AppendMove(tail, at.column > width ? ScreenPosition{at.line + 1, 1} : at);
  }
  Flush();
  {
    SignalsBlocked blocked;
    if (!g_signal.owed && !tail.empty())
      (void)WriteAll(fd_, tail);
    UndoTakeOver(false, tail);
    if (remembered_)
      RemoveHandlers();
  }
  remembered_ = drawn_ = reapply_ = false;
  state_ = TakenState{};
}

bool Terminal::SignalKeys() {
  termios t{};
  return state_.raw && ::tcgetattr(fd_, &t) == 0 && (t.c_lflag & ISIG);
}

void Terminal::SetSignalKeys(bool on) {
  termios t{};
  if (!state_.raw || ::tcgetattr(fd_, &t) != 0)
    return;
  t.c_lflag = on ? (t.c_lflag | ISIG) : (t.c_lflag & ~ISIG);
  g_signal.run = t;
  ::tcsetattr(fd_, TCSANOW, &t);
}

void Terminal::Pen(TextColour colour) {
  if (state_.pen != colour) {
    AppendPen(out_, colour);
    const bool first = !state_.pen;
    state_.pen = colour;
    if (first)
      Publish();
  }
}

void Terminal::Move(ScreenPosition at) {
  if (!cursorKnown_ || cursor_.line != at.line || cursor_.column != at.column)
    AppendMove(out_, at);
  cursorKnown_ = true;
  cursor_ = at;
}

void Terminal::AppendGlyph(std::uint8_t character) {
  if (character >= 32 && character < 127) {
    out_ += static_cast<char>(character);
    return;
  }
  const char32_t glyph = GlyphOf(character);
  if (utf8_)
    AppendUtf8(out_, glyph);
  else
    out_ += glyph < 127 ? static_cast<char>(glyph) : '?';  // no way to show the picture
}

void Terminal::Hide() {
  if (state_.visibility != TakenState::Visibility::Hidden) {
    AppendVisibility(out_, false);
    state_.visibility = TakenState::Visibility::Hidden;
    Publish();
  }
}

void Terminal::PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) {
  if (fd_ < 0)
    return;
  const ScreenSize size = Size();
  if (at.line < 1 || at.line > size.lines || at.column < 1 || at.column > size.columns)
    return;  // never outside the terminal as it now is
  Hide();
  Pen(colour);
  Move(at);
  AppendGlyph(character);
  if (cursor_.column < size.columns)
    ++cursor_.column;
  else
    cursorKnown_ = false;  // the terminal holds its cursor in the last column, a wrap pending
  drawn_ = true;
  if (out_.size() >= kDrawingFlushBytes)
    Flush();
}

void Terminal::ScrollUp(int top, int bottom, TextColour colour) {
  if (fd_ < 0)
    return;
  Hide();
  Pen(colour);  // the line that comes in takes the pen's background
  drawn_ = true;
  if (top >= bottom) {  // one line: blanked
    Move({top, 1});
    AppendCsi(out_, "", {2}, "K");
    return;
  }
  const bool ownRegion = top == 1 && bottom == state_.regionBottom;
  if (!ownRegion) {
    AppendCsi(out_, "", {top, bottom}, "r");
    cursorKnown_ = false;
  }
  Move({bottom, cursorKnown_ && cursor_.line == bottom ? cursor_.column : 1});
  out_ += '\n';  // on the region's last line a line feed scrolls the region alone
  if (!ownRegion) {
    if (state_.regionBottom > 0)
      AppendCsi(out_, "", {1, state_.regionBottom}, "r");
    else
      AppendCsi(out_, "", {}, "r");
    cursorKnown_ = false;
  }
}

void Terminal::PlaceCursor(ScreenPosition at) {
  if (fd_ < 0)
    return;
  const ScreenSize size = Size();
  Move({std::clamp(at.line, 1, size.lines), std::clamp(at.column, 1, size.columns)});
}

void Terminal::ShowCursor(CursorShape shape) {
  if (fd_ < 0)
    return;
  bool changed = false;
  if (state_.shape != shape) {
    AppendShape(out_, shape, linuxConsole_);
    state_.shape = shape;
    changed = true;
  }
  if (state_.visibility != TakenState::Visibility::Shown) {
    AppendVisibility(out_, true);
    state_.visibility = TakenState::Visibility::Shown;
    changed = true;
  }
  if (changed)
    Publish();
}

void Terminal::HideCursor() {
  if (fd_ >= 0)
    Hide();
}

bool Terminal::Fill(int waitMilliseconds) {
  if (fd_ < 0 || gone_)
    return false;
  pollfd p[2] = {{fd_, POLLIN, 0}, {g_signal.wake[0], POLLIN, 0}};
  const int ready = ::poll(p, g_signal.wake[0] >= 0 ? 2 : 1, waitMilliseconds);
  if (ready <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    char drained[16];
    while (g_signal.wake[0] >= 0 && ::read(g_signal.wake[0], drained, sizeof drained) > 0) {}
    return false;
  }
  char buffer[256];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN))
    return false;
  if (n <= 0) {
    gone_ = true;  // hung up: there will be no more keys
    return false;
  }
  in_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

Key Terminal::ReadKey() {
  Flush();
  for (;;) {
    if (fd_ < 0 || (gone_ && in_.empty()))
      return Key{KeyId::Break};  // no keyboard any more: the run is broken off
    if (in_.empty()) {
      if (g_signal.resized || g_signal.resumed)
        return Key{KeyId::ScreenChanged};
      Fill(-1);
      continue;
    }
    DecodedKey decoded = DecodeKey(in_, utf8_, false);
    if (decoded.status == DecodedKey::Status::Partial) {
      if (Fill(kEscapeWaitMilliseconds))
        continue;
      decoded = DecodeKey(in_, utf8_, true);
    }
    in_.erase(0, decoded.length);
    if (decoded.status == DecodedKey::Status::Key)
      return decoded.key;
  }
}

bool Terminal::KeyWaiting() {
  if (fd_ < 0)
    return false;
  if (in_.empty())
    Fill(0);
  while (!in_.empty()) {
    const DecodedKey decoded = DecodeKey(in_, utf8_, false);
    if (decoded.status != DecodedKey::Status::Skip)
      return true;  // a key, or the start of one that ReadKey will finish
    in_.erase(0, decoded.length);
    if (in_.empty())
      Fill(0);
  }
  return false;
}

void Terminal::DiscardTypeAhead() {
  in_.clear();
  if (fd_ >= 0)
    ::tcflush(fd_, TCIFLUSH);
}

bool Terminal::Reserve() {
  try {
    out_.reserve(kDrawingFlushBytes + 512);
    in_.reserve(kKeyBufferBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void Terminal::Send() {
  if (fd_ >= 0)
    (void)WriteAll(fd_, out_);  // a terminal that has gone: drawing has no failure
  out_.clear();
}

}  // namespace velmoras
