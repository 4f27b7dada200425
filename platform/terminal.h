// The controlling terminal as the program's text screen and keyboard: raw mode, the scrolling window,
// cells in colour, the cursor with its shape, keys read and decoded, and the terminal given back as
// found at every ending, also when the process is ended by a signal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace velmoras {

// How long an ESC waits for the rest of an escape sequence before it counts as the Esc key alone.
// Terminals send a sequence in one write; 75 ms is far above a local terminal's gap and well below
// what a typist notices.
inline constexpr int kEscapeWaitMilliseconds = 75;
// How long start-up waits for the terminal to say where its cursor stands.
inline constexpr int kCursorReportWaitMilliseconds = 500;

class Terminal {
 public:
  // Opens the controlling terminal (/dev/tty); without one, drawing does nothing, the size is 80 by 25
  // and reading a key gives the break key.
  Terminal();
  // Gives the terminal modes back if no ending did.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Present() const { return fd_ >= 0; }
  // Whether fd is this terminal (a character device that is the controlling terminal).
  bool Is(int fd) const;

  // The size found at the first call; 80 by 25 when the terminal has none.
  ScreenSize Size();
  // Where the cursor stands, asked once at start; puts the terminal into raw mode for the question.
  // Bytes typed before and after the answer are kept in order as keys. No answer within
  // kCursorReportWaitMilliseconds: column 1 of the last line. Also records the cursor's shape and
  // visibility where the terminal can tell them.
  ScreenPosition Cursor();

  void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour);
  // Lines top..bottom scroll up by one; the line that comes in is blank in colour.
  void ScrollUp(int top, int bottom, TextColour colour);
  void PlaceCursor(ScreenPosition at);
  void ShowCursor(CursorShape shape);
  void HideCursor();

  // Raw mode for the run (the signal keys as found) and the scrolling region 1..windowBottom.
  void TakeOver(int windowBottom);
  // Everything taken given back (modes, region, colours, cursor shape and visibility); the cursor is
  // left at `at` when anything was drawn (a pending wrap puts it at the start of the next line).
  void GiveBack(ScreenPosition at);
  // The terminal's signal keys (ISIG): the system's break checking. Only while the terminal is the
  // program's console; otherwise off and left alone.
  bool SignalKeys();
  void SetSignalKeys(bool on);

  // The next key, waiting as long as needed; the break key once the terminal has gone.
  Key ReadKey();
  // A key (or the start of one) has been typed and not yet read.
  bool KeyWaiting();
  void DiscardTypeAhead();
  // Sends what has been drawn, in one write.
  void Flush();

 private:
  enum class Visibility { AsFound, Shown, Hidden };

  void Remember();          // saves the modes and puts the signal handlers in place, once
  void EnterRawMode();
  void UpdateSignalRestore();
  std::string GiveBackSequence() const;
  bool Fill(int waitMilliseconds);  // false when nothing came
  void Pen(TextColour colour);
  void Move(ScreenPosition at);
  void AppendGlyph(std::uint8_t character);
  void Hide();

  int fd_ = -1;
  bool linuxConsole_ = false;       // TERM=linux: its own cursor shapes, no DCS queries
  bool utf8_ = false;               // the locale's characters are UTF-8
  std::optional<ScreenSize> size_;  // found at the first Size()
  bool remembered_ = false;         // the modes found are saved (for the signal handlers too)
  bool raw_ = false;                // raw mode is on
  bool taken_ = false;              // scrolling region set (and Alt as ESC)
  bool drawn_ = false;              // a cell has been put or the window scrolled
  int windowBottom_ = 24;
  std::optional<int> startShape_;   // DECSCUSR value the terminal reported at start
  bool startHidden_ = false;        // the cursor was hidden at start (as the terminal reported)
  bool shapeChanged_ = false;
  std::optional<CursorShape> shape_;
  Visibility visibility_ = Visibility::AsFound;
  std::optional<TextColour> pen_;   // colours in force on the terminal
  bool cursorKnown_ = false;        // the terminal's cursor is at cursor_, with no wrap pending
  ScreenPosition cursor_{};
  bool gone_ = false;               // reading the terminal failed for good
  std::string out_;                 // drawing not yet sent
  std::string in_;                  // bytes read from the terminal, not yet decoded
};

}  // namespace velmoras
