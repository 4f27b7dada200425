// The Windows console as the program's text screen and keyboard: cells written through the console's
// cell interface in the 16 text colours, scrolling of a band of lines, the cursor with its shape, keys
// read as input records and decoded, Ctrl-C and Ctrl-Break from the console's control handler, and
// the console given back as found at every ending.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace velmoras {

// What the console's control handler saw since the last look.
struct ConsoleSignals {
  int interrupts = 0;  // Ctrl-C
  int breaks = 0;      // Ctrl-Break
};

// The console calls that the screen and keyboard make, one function each, so that a test can put a
// recording fake in the place of the real console (WindowsConsoleDevice). Each call returns false
// where the console call fails.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual bool ScreenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info) = 0;
  // The cells of a size.X by size.Y block, written over region (in buffer coordinates).
  virtual bool WriteCells(const CHAR_INFO* cells, COORD size, SMALL_RECT region) = 0;
  // Moves the cells of source to begin at to, within clip; what source leaves uncovered takes fill.
  virtual bool ScrollCells(SMALL_RECT source, SMALL_RECT clip, COORD to, CHAR_INFO fill) = 0;
  virtual bool SetCursorPosition(COORD at) = 0;
  // Characters written at the cursor as a console writes text: backspace, carriage return and line
  // feed move the cursor, and the line wraps at the buffer's edge.
  virtual bool WriteText(const wchar_t* text, DWORD length) = 0;
  virtual bool CursorInfo(CONSOLE_CURSOR_INFO& info) = 0;
  virtual bool SetCursorInfo(const CONSOLE_CURSOR_INFO& info) = 0;
  virtual bool InputMode(DWORD& mode) = 0;
  virtual bool SetInputMode(DWORD mode) = 0;
  // How many input records wait to be read.
  virtual bool PendingInput(DWORD& count) = 0;
  // Reads up to size records of those waiting (never waits when PendingInput said some are).
  virtual bool ReadInput(INPUT_RECORD* records, DWORD size, DWORD& read) = 0;
  virtual bool FlushInput() = 0;
  // Waits until an input record or a control signal comes; false when waiting failed.
  virtual bool WaitForInput() = 0;
  // Once installed (by the thread that reads standard input), Ctrl-C and Ctrl-Break never end the
  // process. While catching (the keyboard is read), they are counted for TakeSignals; while not
  // (standard input is redirected), either is an interrupt (TakeInterrupt) and breaks off a read of
  // standard input that waits. The console's other endings (its window closed, a log-off), and a
  // fault that ends the process, give the console back (to `found` mode and cursor) and end the
  // process as they would have.
  virtual void InstallControlHandler(DWORD foundMode, CONSOLE_CURSOR_INFO foundCursor) = 0;
  virtual void RemoveControlHandler() = 0;
  virtual void CatchBreaks(bool on) = 0;
  virtual ConsoleSignals TakeSignals() = 0;
  // Whether an interrupt came and was not yet taken; the next call gives false until another comes.
  virtual bool TakeInterrupt() = 0;
  // As TakeInterrupt, waiting up to milliseconds for one to come.
  virtual bool WaitForInterrupt(DWORD milliseconds) = 0;
};

// The real console of the process (CONIN$ and CONOUT$); absent when the process has none.
std::unique_ptr<ConsoleDevice> OpenProcessConsole();

// The cursor's size, in percent of a cell, for each shape.
inline constexpr DWORD kUnderlineCursorSize = 15;
inline constexpr DWORD kHalfBlockCursorSize = 50;

// The console attribute of a colour pair (the palette's indices as the terminal numbers them:
// 1 red, 2 green, 4 blue, 8 bright).
WORD ConsoleAttribute(TextColour colour);

class WindowsConsole {
 public:
  // device is nullptr when the process has no console: drawing then does nothing, the size is 80 by
  // 25 and reading a key gives the break key.
  explicit WindowsConsole(std::unique_ptr<ConsoleDevice> device);
  // Gives the console back if no ending did.
  ~WindowsConsole();
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  bool Present() const { return device_ != nullptr; }

  // The window's size (as found at start until a resize is taken by TakeScreenChange); 80 by 25
  // when there is no console.
  ScreenSize Size();
  // Where the cursor stands in the window now; column 1 of the last line when it cannot be told.
  ScreenPosition Cursor();
  // A resize since the last call (a window-size event, or a window found at another size); takes
  // the new size.
  ScreenChange TakeScreenChange();

  void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour);
  // Lines top..bottom scroll up by one; the line that comes in is blank in colour.
  void ScrollUp(int top, int bottom, TextColour colour);
  void PlaceCursor(ScreenPosition at);
  void ShowCursor(CursorShape shape);
  void HideCursor();
  // Bytes shown where the console's cursor stands, as a teletype would: backspace, carriage return
  // and line feed move it, every other byte is the glyph of its code.
  void Echo(std::string_view bytes);

  // Key events without line input or echo, window-size events on; the mode and the cursor found
  // are recorded (once). Colours need no giving back: every cell is written with its own.
  void TakeOver();
  // The input mode and the cursor's shape and visibility as found; the cursor left at `at` when
  // anything was drawn (a pending wrap puts it at the start of the next line).
  void GiveBack(ScreenPosition at);
  // Processed input (Ctrl-C as a signal): the system's break checking, while the console is taken
  // over; otherwise off and left alone. Off, Ctrl-C comes as a key event and Ctrl-Break from the
  // control handler; both reach the line editor.
  bool BreakChecking();
  void SetBreakChecking(bool on);
  // Ctrl-C or Ctrl-Break typed while the run does not read the keyboard (standard input redirected,
  // the console taken over for the screen): the run's break, taken by the next read of standard
  // input. The next call gives false until another one comes.
  bool TakeInterrupt();
  // Whether Ctrl-C and Ctrl-Break are interrupts now (the console taken over, the keyboard not read).
  bool InterruptIsBreak() const { return taken_ && !breaksAsKeys_; }
  // As TakeInterrupt, waiting up to milliseconds for one to come.
  bool WaitForInterrupt(int milliseconds);

  // The next key, waiting as long as needed; the break key once the console has gone;
  // ScreenChanged when a resize came during the wait.
  Key ReadKey();
  bool KeyWaiting();
  void DiscardTypeAhead();
  // Writes the cells put and not yet written.
  void Flush();
  // Reserves the buffers for cells and keys, so that the run never grows them; false when the
  // memory cannot be had.
  bool Reserve();

 private:
  bool ReadWindow();                 // origin_ and size_ from the console; false when it fails
  void Fill(bool wait);              // takes input records and signals into keys_
  void Take(const INPUT_RECORD& record);
  COORD At(ScreenPosition at) const; // a window position in buffer coordinates

  std::unique_ptr<ConsoleDevice> device_;
  std::optional<ScreenSize> size_;   // the window's size, found at the first Size() and at resizes
  COORD origin_{0, 0};               // the window's top left cell in the screen buffer
  bool taken_ = false;               // the input mode was changed (and the handler put in place)
  DWORD foundMode_ = 0;              // the console's input mode when the run took it over
  bool breaksAsKeys_ = false;        // Ctrl-C and Ctrl-Break reach the keyboard's keys
  bool cursorChanged_ = false;       // the cursor's shape or visibility was changed
  CONSOLE_CURSOR_INFO foundCursor_{25, TRUE};
  CONSOLE_CURSOR_INFO cursor_{25, TRUE};  // the shape and visibility set now
  bool drawn_ = false;               // a cell was written or the window scrolled
  bool resized_ = false;             // a window-size event was read and not yet taken
  bool announced_ = false;           // ReadKey has given ScreenChanged for that resize
  bool gone_ = false;                // reading the console failed for good
  ScreenPosition runStart_{};        // the first cell of the run of cells in run_
  std::vector<CHAR_INFO> run_;       // cells put on one line, one after another, not yet written
  std::deque<Key> keys_;             // keys read and not yet taken, in the order typed
};

}  // namespace velmoras
