// The controlling terminal as the program's text screen and keyboard: raw mode, the scrolling window,
// cells in colour, the cursor, and keys decoded from the bytes that xterm-compatible terminals send.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/platform.h"

namespace velmoras {

class Terminal {
 public:
  // Opens the controlling terminal (/dev/tty); without one, every operation is a no-op and the size
  // is 80 by 25.
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Present() const { return fd_ >= 0; }
  // Whether fd is this terminal (a character device that is the controlling terminal).
  bool Is(int fd) const;

  ScreenSize Size();
  ScreenPosition Cursor();
  void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour);
  void ScrollUp(int top, int bottom, TextColour colour);
  void PlaceCursor(ScreenPosition at);
  void ShowCursor(CursorShape shape);
  void HideCursor();
  void TakeOver(int windowBottom);
  void GiveBack(ScreenPosition at);
  bool SignalKeys();
  void SetSignalKeys(bool on);

  Key ReadKey();
  bool KeyWaiting();
  void DiscardTypeAhead();
  // Sends what has been drawn.
  void Flush();

 private:
  int fd_ = -1;
  std::string out_;               // drawing not yet sent
  std::deque<std::uint8_t> in_;   // bytes read from the terminal, not yet decoded
};

}  // namespace velmoras
