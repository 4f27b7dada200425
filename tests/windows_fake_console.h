// A console in memory for the Windows console's tests: a screen buffer of cells with a window into
// it, the cursor, the input mode and a queue of input records, kept as the console calls leave them,
// with a count of the calls that write cells.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/windows_console.h"

namespace velmoras {

struct FakeConsoleState {
  int width = 80;                   // the screen buffer
  int height = 50;
  SMALL_RECT window{0, 10, 79, 34}; // the window: 80 by 25, from the buffer's line 10
  std::vector<CHAR_INFO> cells;     // width * height, row by row
  COORD cursor{0, 10};
  CONSOLE_CURSOR_INFO cursorInfo{25, TRUE};
  DWORD inputMode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                    ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE;
  std::deque<INPUT_RECORD> input;
  ConsoleSignals signals;
  bool handlerInstalled = false;
  bool catching = false;
  bool interrupted = false;         // an interrupt the handler noted
  int cellWrites = 0;               // WriteCells calls
  std::wstring echoed;              // what WriteText wrote, in order
  int waits = 0;                    // WaitForInput calls
};

class FakeConsole final : public ConsoleDevice {
 public:
  explicit FakeConsole(FakeConsoleState& s) : s_(s) {
    CHAR_INFO blank;
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = 0x07;
    s_.cells.assign(static_cast<std::size_t>(s_.width * s_.height), blank);
  }

  bool ScreenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info) override {
    info = {};
    info.dwSize = COORD{static_cast<SHORT>(s_.width), static_cast<SHORT>(s_.height)};
    info.dwCursorPosition = s_.cursor;
    info.srWindow = s_.window;
    return true;
  }
  bool WriteCells(const CHAR_INFO* cells, COORD size, SMALL_RECT region) override {
    ++s_.cellWrites;
    for (int y = region.Top; y <= region.Bottom; ++y)
      for (int x = region.Left; x <= region.Right; ++x)
        Cell(x, y) = cells[(y - region.Top) * size.X + (x - region.Left)];
    return true;
  }
  bool ScrollCells(SMALL_RECT source, SMALL_RECT clip, COORD to, CHAR_INFO fill) override {
    const std::vector<CHAR_INFO> before = s_.cells;
    auto inside = [](const SMALL_RECT& r, int x, int y) {
      return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
    };
    for (int y = source.Top; y <= source.Bottom; ++y)  // the source uncovered takes the fill
      for (int x = source.Left; x <= source.Right; ++x)
        if (inside(clip, x, y))
          Cell(x, y) = fill;
    for (int y = source.Top; y <= source.Bottom; ++y)
      for (int x = source.Left; x <= source.Right; ++x) {
        const int tx = to.X + x - source.Left, ty = to.Y + y - source.Top;
        if (inside(clip, tx, ty))
          Cell(tx, ty) = before[static_cast<std::size_t>(y * s_.width + x)];
      }
    return true;
  }
  bool SetCursorPosition(COORD at) override {
    s_.cursor = at;
    return true;
  }
  bool WriteText(const wchar_t* text, DWORD length) override {
    s_.echoed.append(text, length);
    return true;
  }
  bool CursorInfo(CONSOLE_CURSOR_INFO& info) override {
    info = s_.cursorInfo;
    return true;
  }
  bool SetCursorInfo(const CONSOLE_CURSOR_INFO& info) override {
    s_.cursorInfo = info;
    return true;
  }
  bool InputMode(DWORD& mode) override {
    mode = s_.inputMode;
    return true;
  }
  bool SetInputMode(DWORD mode) override {
    s_.inputMode = mode;
    return true;
  }
  bool PendingInput(DWORD& count) override {
    count = static_cast<DWORD>(s_.input.size());
    return true;
  }
  bool ReadInput(INPUT_RECORD* records, DWORD size, DWORD& read) override {
    read = 0;
    while (read < size && !s_.input.empty()) {
      records[read++] = s_.input.front();
      s_.input.pop_front();
    }
    return true;
  }
  bool FlushInput() override {
    s_.input.clear();
    return true;
  }
  // Nothing more will come: a wait with nothing queued fails, as on a console that has gone.
  bool WaitForInput() override {
    ++s_.waits;
    return !s_.input.empty() || s_.signals.interrupts + s_.signals.breaks > 0;
  }
  void InstallControlHandler(DWORD, CONSOLE_CURSOR_INFO) override { s_.handlerInstalled = true; }
  void RemoveControlHandler() override {
    s_.handlerInstalled = false;
    s_.catching = false;
  }
  void CatchBreaks(bool on) override { s_.catching = on; }
  bool TakeInterrupt() override {
    const bool taken = s_.interrupted;
    s_.interrupted = false;
    return taken;
  }
  bool WaitForInterrupt(DWORD) override { return TakeInterrupt(); }
  ConsoleSignals TakeSignals() override {
    const ConsoleSignals taken = s_.signals;
    s_.signals = {};
    return taken;
  }

  CHAR_INFO& Cell(int x, int y) { return s_.cells[static_cast<std::size_t>(y * s_.width + x)]; }

 private:
  FakeConsoleState& s_;
};

// The characters of a line of the fake's window (1-based), trailing blanks dropped, as UTF-16.
inline std::wstring WindowLine(const FakeConsoleState& s, int line) {
  std::wstring text;
  const int y = s.window.Top + line - 1;
  for (int x = s.window.Left; x <= s.window.Right; ++x)
    text += s.cells[static_cast<std::size_t>(y * s.width + x)].Char.UnicodeChar;
  text.erase(text.find_last_not_of(L' ') + 1);
  return text;
}

inline INPUT_RECORD KeyRecord(WORD vk, wchar_t c, DWORD state = 0, WORD repeat = 1) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = TRUE;
  r.Event.KeyEvent.wRepeatCount = repeat;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.uChar.UnicodeChar = c;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

inline INPUT_RECORD ResizeRecord(SHORT width, SHORT height) {
  INPUT_RECORD r{};
  r.EventType = WINDOW_BUFFER_SIZE_EVENT;
  r.Event.WindowBufferSizeEvent.dwSize = COORD{width, height};
  return r;
}

}  // namespace velmoras
