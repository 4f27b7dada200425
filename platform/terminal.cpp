// The terminal driven with ECMA-48 / xterm control sequences. Drawing is gathered in out_ and sent in
// one write before the program waits; the terminal's real cursor is tracked so that consecutive cells
// on a line need no cursor movement between them.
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
#include <string_view>

#include "platform/glyphs.h"
#include "platform/key_decoder.h"

namespace velmoras {
namespace {

constexpr char kEsc = '\x1b';

// What a signal handler needs to give the terminal back: a process has one controlling terminal, so
// this is the one record at file scope. Changed only with the ending signals blocked.
struct SignalRestore {
  int fd = -1;
  termios saved{};                  // the modes found at start
  volatile sig_atomic_t armed = 0;  // the handlers are in place and the terminal is changed
  char bytes[160] = {};             // the give-back sequence
  std::size_t length = 0;
};
SignalRestore g_restore;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
struct sigaction g_previous[std::size(kEndingSignals)];

// Restores the terminal, then lets the signal end the process as it would have.
void OnEndingSignal(int signal) {
  if (g_restore.armed) {
    (void)!::write(g_restore.fd, g_restore.bytes, g_restore.length);
    ::tcsetattr(g_restore.fd, TCSANOW, &g_restore.saved);
  }
  ::raise(signal);  // the handler was reset to the default action on entry (SA_RESETHAND)
}

void BlockEndingSignals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndingSignals)
    sigaddset(&set, s);
  ::sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

std::string CursorMove(ScreenPosition at) {
  std::string s = "\x1b[";
  AppendNumber(s, at.line);
  s += ';';
  AppendNumber(s, at.column);
  s += 'H';
  return s;
}

// SGR for a 16-colour pair.
std::string PenSequence(TextColour colour) {
  const int fg = colour.foreground & 15, bg = colour.background & 15;
  std::string s = "\x1b[0;";
  AppendNumber(s, fg < 8 ? 30 + fg : 90 + fg - 8);
  s += ';';
  AppendNumber(s, bg < 8 ? 40 + bg : 100 + bg - 8);
  s += 'm';
  return s;
}

bool IsDigits(std::string_view s) {
  if (s.empty())
    return false;
  for (const char c : s)
    if (c < '0' || c > '9')
      return false;
  return true;
}

// The terminal's replies to the start-up questions, found among the bytes it sent.
struct Replies {
  std::optional<ScreenPosition> cursor;  // CSI row ; col R
  std::optional<int> shape;              // DCS 1 $ r Ps SP q ST
  std::optional<bool> hidden;            // CSI ? 25 ; Ps $ y
};

// Takes the replies out of bytes; what is no reply is type-ahead and is appended to keys, in order.
// Returns how many bytes were used: the rest is an incomplete sequence that may still be a reply.
std::size_t TakeReplies(std::string_view bytes, Replies& replies, std::string& keys) {
  std::size_t i = 0;
  while (i < bytes.size() && !replies.cursor) {
    if (bytes[i] != kEsc) {
      keys += bytes[i++];
      continue;
    }
    if (i + 1 == bytes.size())
      return i;
    if (bytes[i + 1] == 'P') {  // DCS ... ST
      const std::size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string_view::npos)
        return i;
      const std::string_view body = bytes.substr(i + 2, end - i - 2);
      if (body.starts_with("1$r") && body.ends_with(" q") && IsDigits(body.substr(3, body.size() - 5)))
        replies.shape = std::atoi(std::string(body.substr(3)).c_str());
      i = end + 2;
      continue;
    }
    if (bytes[i + 1] != '[') {
      keys += bytes[i++];
      continue;
    }
    std::size_t j = i + 2;
    while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x3F)
      ++j;
    if (j == bytes.size())
      return i;
    const std::string_view body = bytes.substr(i + 2, j - i - 2);
    const char final = bytes[j];
    const std::size_t semicolon = body.find(';');
    if (final == 'R' && semicolon != std::string_view::npos && IsDigits(body.substr(0, semicolon)) &&
        IsDigits(body.substr(semicolon + 1))) {
      replies.cursor = ScreenPosition{std::atoi(std::string(body.substr(0, semicolon)).c_str()),
                                      std::atoi(std::string(body.substr(semicolon + 1)).c_str())};
    } else if (final == 'y' && body.starts_with("?25;") && body.ends_with("$")) {
      replies.hidden = body == "?25;2$";
    } else {
      keys.append(bytes.substr(i, j + 1 - i));
    }
    i = j + 1;
  }
  keys.append(bytes.substr(i));
  return bytes.size();
}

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
    if (fd_ >= 0 && ::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 1)
      size_ = ScreenSize{ws.ws_col, ws.ws_row};
    else
      size_ = ScreenSize{};  // an unsized terminal: the usual 80 by 25
  }
  return *size_;
}

void Terminal::Remember() {
  if (remembered_ || fd_ < 0)
    return;
  termios found{};
  if (::tcgetattr(fd_, &found) != 0)
    return;
  BlockEndingSignals(true);
  g_restore.fd = fd_;
  g_restore.saved = found;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    ::sigaction(kEndingSignals[i], &action, &g_previous[i]);
  remembered_ = true;
  BlockEndingSignals(false);
  UpdateSignalRestore();
}

void Terminal::EnterRawMode() {
  Remember();
  if (raw_ || !remembered_)
    return;
  termios raw = g_restore.saved;
  ::cfmakeraw(&raw);
  raw.c_lflag |= g_restore.saved.c_lflag & ISIG;  // the signal keys stay as found until start-up says
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd_, TCSANOW, &raw);  // not TCSAFLUSH: that would throw away keys typed ahead
  raw_ = true;
  UpdateSignalRestore();
}

// The sequence that gives back what has been changed so far, without the cursor's position: the
// scrolling region's reset homes the cursor, so it is saved and restored around it.
std::string Terminal::GiveBackSequence() const {
  std::string s;
  if (taken_) {
    s += "\x1b" "7\x1b[r\x1b" "8";
    if (!linuxConsole_)
      s += "\x1b[?1036r";
  }
  if (pen_)
    s += "\x1b[0m";
  if (shapeChanged_) {
    if (linuxConsole_) {
      s += "\x1b[?0c";
    } else {
      s += "\x1b[";
      AppendNumber(s, startShape_.value_or(0));
      s += " q";
    }
  }
  if (visibility_ != Visibility::AsFound)
    s += startHidden_ ? "\x1b[?25l" : "\x1b[?25h";
  return s;
}

void Terminal::UpdateSignalRestore() {
  if (!remembered_)
    return;
  // CAN first: a signal may come in the middle of a sequence being sent, which CAN breaks off.
  std::string s(1, '\x18');
  s += GiveBackSequence();
  if (g_restore.armed && std::string_view(g_restore.bytes, g_restore.length) == s)
    return;  // nothing new to give back
  BlockEndingSignals(true);
  g_restore.length = std::min(s.size(), sizeof g_restore.bytes);
  std::memcpy(g_restore.bytes, s.data(), g_restore.length);
  g_restore.armed = 1;
  BlockEndingSignals(false);
}

ScreenPosition Terminal::Cursor() {
  const ScreenSize size = Size();
  const ScreenPosition fallback{size.lines, 1};
  if (fd_ < 0)
    return fallback;
  EnterRawMode();
  Flush();
  std::string question;
  if (!linuxConsole_)  // the Linux console may print DCS and DECRQM questions instead of answering
    question += "\x1bP$q q\x1b\\\x1b[?25$p";
  question += "\x1b[6n";
  (void)!::write(fd_, question.data(), question.size());

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kCursorReportWaitMilliseconds);
  Replies replies;
  std::string unread;
  std::string keys;
  while (!replies.cursor) {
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
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    unread.append(buffer, static_cast<std::size_t>(n));
    unread.erase(0, TakeReplies(unread, replies, keys));
  }
  in_ += keys;
  in_ += unread;  // an unfinished sequence when time ran out is type-ahead too
  if (replies.shape)
    startShape_ = replies.shape;
  if (replies.hidden)
    startHidden_ = *replies.hidden;
  if (!replies.cursor)
    return fallback;
  return *replies.cursor;
}

void Terminal::TakeOver(int windowBottom) {
  if (fd_ < 0)
    return;
  EnterRawMode();
  windowBottom_ = windowBottom;
  // The region's setting homes the cursor: it goes back where it stood.
  out_ += "\x1b" "7\x1b[1;";
  AppendNumber(out_, windowBottom);
  out_ += "r\x1b" "8";
  if (!linuxConsole_)
    out_ += "\x1b[?1036s\x1b[?1036h";  // xterm: Alt with a key sends ESC and the key
  cursorKnown_ = false;
  taken_ = true;
  Flush();
  UpdateSignalRestore();
}

void Terminal::GiveBack(ScreenPosition at) {
  if (fd_ < 0)
    return;
  out_ += GiveBackSequence();
  if (drawn_) {
    const int width = Size().columns;
    out_ += CursorMove(at.column > width ? ScreenPosition{at.line + 1, 1} : at);
  }
  Flush();
  BlockEndingSignals(true);
  g_restore.armed = 0;
  if (remembered_) {
    ::tcsetattr(fd_, TCSANOW, &g_restore.saved);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
      ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
  }
  BlockEndingSignals(false);
  remembered_ = raw_ = taken_ = drawn_ = false;
  pen_.reset();
  shape_.reset();
  shapeChanged_ = false;
  visibility_ = Visibility::AsFound;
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
  ::tcsetattr(fd_, TCSANOW, &t);
}

void Terminal::Pen(TextColour colour) {
  if (pen_ != colour) {
    out_ += PenSequence(colour);
    pen_ = colour;
  }
}

void Terminal::Move(ScreenPosition at) {
  if (!cursorKnown_ || cursor_.line != at.line || cursor_.column != at.column)
    out_ += CursorMove(at);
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
  if (visibility_ != Visibility::Hidden) {
    out_ += "\x1b[?25l";
    visibility_ = Visibility::Hidden;
    UpdateSignalRestore();
  }
}

void Terminal::PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) {
  if (fd_ < 0)
    return;
  Hide();
  Pen(colour);
  Move(at);
  AppendGlyph(character);
  if (cursor_.column < Size().columns)
    ++cursor_.column;
  else
    cursorKnown_ = false;  // the terminal holds its cursor in the last column, a wrap pending
  drawn_ = true;
  UpdateSignalRestore();
}

void Terminal::ScrollUp(int top, int bottom, TextColour colour) {
  if (fd_ < 0)
    return;
  Hide();
  Pen(colour);  // the line that comes in takes the pen's background
  const bool ownRegion = top == 1 && bottom == windowBottom_;
  if (!ownRegion) {
    out_ += "\x1b[";
    AppendNumber(out_, top);
    out_ += ';';
    AppendNumber(out_, bottom);
    out_ += 'r';
    cursorKnown_ = false;
  }
  Move({bottom, cursorKnown_ && cursor_.line == bottom ? cursor_.column : 1});
  out_ += '\n';  // on the region's last line a line feed scrolls the region alone
  if (!ownRegion) {
    out_ += "\x1b[1;";
    AppendNumber(out_, windowBottom_);
    out_ += 'r';
    cursorKnown_ = false;
  }
  drawn_ = true;
  UpdateSignalRestore();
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
  if (shape_ != shape) {
    if (linuxConsole_)  // the Linux console's own sizes: 2 underline, 4 lower half
      out_ += shape == CursorShape::Underline ? "\x1b[?2c" : "\x1b[?4c";
    else  // DECSCUSR: 4 steady underline; 2 steady block, the nearest to a lower half-block
      out_ += shape == CursorShape::Underline ? "\x1b[4 q" : "\x1b[2 q";
    shape_ = shape;
  }
  shapeChanged_ = true;
  if (visibility_ != Visibility::Shown) {
    out_ += "\x1b[?25h";
    visibility_ = Visibility::Shown;
  }
  UpdateSignalRestore();
}

void Terminal::HideCursor() {
  if (fd_ >= 0)
    Hide();
}

bool Terminal::Fill(int waitMilliseconds) {
  if (fd_ < 0 || gone_)
    return false;
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, waitMilliseconds);
  if (ready <= 0)
    return false;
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

void Terminal::Flush() {
  std::size_t done = 0;
  while (fd_ >= 0 && done < out_.size()) {
    const ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break;  // the terminal has gone: drawing has no failure
  }
  out_.clear();
}

}  // namespace velmoras
