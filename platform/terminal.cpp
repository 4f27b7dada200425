// (first cut: a plain xterm-compatible screen; decoding of named keys to come)
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace velmoras {
namespace {
termios g_saved{};
bool g_raw = false;
}  // namespace

Terminal::Terminal() { fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

Terminal::~Terminal() {
  Flush();
  if (fd_ >= 0)
    ::close(fd_);
}

bool Terminal::Is(int fd) const {
  if (fd_ < 0 || !::isatty(fd))
    return false;
  struct stat mine {}, theirs {};
  return ::fstat(fd_, &mine) == 0 && ::fstat(fd, &theirs) == 0 && S_ISCHR(theirs.st_mode) &&
         mine.st_rdev == theirs.st_rdev;
}

ScreenSize Terminal::Size() {
  winsize ws{};
  if (fd_ < 0 || ::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
    return ScreenSize{};
  return ScreenSize{ws.ws_col, ws.ws_row};
}

ScreenPosition Terminal::Cursor() {
  const ScreenSize size = Size();
  ScreenPosition fallback{size.lines, 1};
  if (fd_ < 0)
    return fallback;
  Flush();
  (void)!::write(fd_, "\x1b[6n", 4);
  std::string reply;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 500) <= 0)
      return fallback;
    unsigned char c;
    if (::read(fd_, &c, 1) != 1)
      return fallback;
    reply += static_cast<char>(c);
    if (c == 'R')
      break;
  }
  int line = 0, column = 0;
  const std::size_t esc = reply.rfind("\x1b[");
  if (esc == std::string::npos || std::sscanf(reply.c_str() + esc, "\x1b[%d;%dR", &line, &column) != 2)
    return fallback;
  for (std::size_t i = 0; i < esc; ++i)
    in_.push_back(static_cast<std::uint8_t>(reply[i]));
  return ScreenPosition{line, column};
}

void Terminal::PutCell(ScreenPosition at, std::uint8_t character, TextColour) {
  if (fd_ < 0)
    return;
  char move[32];
  std::snprintf(move, sizeof move, "\x1b[%d;%dH", at.line, at.column);
  out_ += move;
  out_ += static_cast<char>(character < 32 || character > 126 ? '?' : character);
}

void Terminal::ScrollUp(int, int bottom, TextColour) {
  if (fd_ < 0)
    return;
  char move[32];
  std::snprintf(move, sizeof move, "\x1b[%d;1H\n", bottom);
  out_ += move;
}

void Terminal::PlaceCursor(ScreenPosition at) {
  if (fd_ < 0)
    return;
  char move[32];
  std::snprintf(move, sizeof move, "\x1b[%d;%dH", at.line, at.column);
  out_ += move;
}

void Terminal::ShowCursor(CursorShape shape) {
  if (fd_ < 0)
    return;
  out_ += shape == CursorShape::Underline ? "\x1b[4 q" : "\x1b[2 q";
  out_ += "\x1b[?25h";
  Flush();
}

void Terminal::HideCursor() {
  if (fd_ >= 0)
    out_ += "\x1b[?25l";
}

void Terminal::TakeOver(int windowBottom) {
  if (fd_ < 0)
    return;
  if (::tcgetattr(fd_, &g_saved) == 0) {
    termios raw = g_saved;
    ::cfmakeraw(&raw);
    raw.c_lflag |= (g_saved.c_lflag & ISIG);
    ::tcsetattr(fd_, TCSANOW, &raw);
    g_raw = true;
  }
  char region[32];
  std::snprintf(region, sizeof region, "\x1b[1;%dr\x1b[0;37;40m\x1b[?25l", windowBottom);
  out_ += region;
}

void Terminal::GiveBack(ScreenPosition at) {
  if (fd_ < 0)
    return;
  out_ += "\x1b[r\x1b[0m\x1b[0 q\x1b[?25h";
  PlaceCursor(at);
  Flush();
  if (g_raw)
    ::tcsetattr(fd_, TCSANOW, &g_saved);
}

bool Terminal::SignalKeys() {
  termios t{};
  return fd_ >= 0 && ::tcgetattr(fd_, &t) == 0 && (t.c_lflag & ISIG);
}

void Terminal::SetSignalKeys(bool on) {
  termios t{};
  if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0)
    return;
  t.c_lflag = on ? (t.c_lflag | ISIG) : (t.c_lflag & ~ISIG);
  ::tcsetattr(fd_, TCSANOW, &t);
}

Key Terminal::ReadKey() {
  Flush();
  if (in_.empty()) {
    unsigned char c;
    if (fd_ < 0 || ::read(fd_, &c, 1) != 1)
      return Key::Char(3);
    in_.push_back(c);
  }
  const std::uint8_t c = in_.front();
  in_.pop_front();
  return Key::Char(c == 127 ? 8 : c);
}

bool Terminal::KeyWaiting() {
  if (!in_.empty())
    return true;
  pollfd p{fd_, POLLIN, 0};
  return fd_ >= 0 && ::poll(&p, 1, 0) > 0;
}

void Terminal::DiscardTypeAhead() {
  in_.clear();
  if (fd_ >= 0)
    ::tcflush(fd_, TCIFLUSH);
}

void Terminal::Flush() {
  if (fd_ < 0 || out_.empty())
    return;
  (void)!::write(fd_, out_.data(), out_.size());
  out_.clear();
}

}  // namespace velmoras
