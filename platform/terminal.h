// The controlling terminal as the program's text screen and keyboard: raw mode, the scrolling window,
// cells in colour, the cursor with its shape, keys read and decoded, and the terminal given back as
// found at every ending, also when the process is ended or stopped by a signal.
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
// How long the terminal is given to say where its cursor stands.
inline constexpr int kCursorReportWaitMilliseconds = 500;

// What the run has put on the terminal: everything that the take-over changes, in one record. One
// function gives all of it back (the end, the ending signals, a stop) and one puts all of it on again
// (a resume). Fields that are unset or false were never changed and are left alone. The keypad's
// mode is not among them: a terminal cannot be asked which mode its keypad is in, so it is left as
// found and both of its forms are decoded (SS3 keys in application mode).
struct TakenState {
  enum class Visibility { AsFound, Shown, Hidden };
  bool raw = false;                  // the run's modes (raw, signal keys as set) are in force
  int regionBottom = 0;              // scrolling region 1..regionBottom set; 0: none (a 1-line window)
  bool altAsEscape = false;          // xterm: Alt with a key sends ESC and the key (saved, then set)
  std::optional<TextColour> pen;     // colours set
  std::optional<CursorShape> shape;  // cursor shape set
  Visibility visibility = Visibility::AsFound;
};

class Terminal {
 public:
  // Opens the controlling terminal (/dev/tty); without one, drawing does nothing, the size is 80 by 25
  // and reading a key gives the break key.
  Terminal();
  // Gives the terminal back if no ending did.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Present() const { return fd_ >= 0; }
  // Whether fd is this terminal (a character device that is the controlling terminal).
  bool Is(int fd) const;

  // The terminal's size now (as found at start until a resize is taken by TakeScreenChange); 80 by 25
  // when the terminal has none.
  ScreenSize Size();
  // Where the cursor stands now, asked of the terminal; the first call puts the terminal into raw mode
  // and also asks for the cursor's shape and visibility. Bytes typed before and after the answer are
  // kept in order as keys. No answer within kCursorReportWaitMilliseconds: column 1 of the last line.
  ScreenPosition Cursor();
  // A resize or a resume since the last call; takes the new size. After a resume the terminal is
  // taken over again at the next TakeOver.
  ScreenChange TakeScreenChange();

  void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour);
  // Lines top..bottom scroll up by one; the line that comes in is blank in colour. A band of one line
  // is blanked: terminals ignore a scrolling region of one line.
  void ScrollUp(int top, int bottom, TextColour colour);
  void PlaceCursor(ScreenPosition at);
  void ShowCursor(CursorShape shape);
  void HideCursor();

  // Raw mode for the run (the signal keys as found) and the scrolling region 1..windowBottom; after a
  // resume, everything the run had put on the terminal again. Called again after a resize for the new
  // region.
  void TakeOver(int windowBottom);
  // Everything taken given back (modes, region, colours, cursor shape and visibility); the cursor is
  // left at `at` when anything was drawn (a pending wrap puts it at the start of the next line).
  void GiveBack(ScreenPosition at);
  // The terminal's signal keys (ISIG): the system's break checking. Only while the terminal is the
  // program's console; otherwise off and left alone.
  bool SignalKeys();
  void SetSignalKeys(bool on);

  // The next key, waiting as long as needed; the break key once the terminal has gone; ScreenChanged
  // when a resize or a resume came during the wait.
  Key ReadKey();
  // A key (or the start of one) has been typed and not yet read.
  bool KeyWaiting();
  void DiscardTypeAhead();
  // Nothing drawn waits to be sent.
  bool Idle() const { return out_.empty(); }
  // Sends what has been drawn, in one write.
  void Flush() {
    if (!out_.empty())
      Send();
  }
  // Reserves the buffers for drawing and keys, so that the run never grows them; false when the
  // memory cannot be had.
  bool Reserve();

 private:
  void Send();              // writes out_ and empties it
  void Remember();          // saves the modes and puts the signal handlers in place, once
  void EnterRawMode();
  void Publish();           // the signal handlers' copy of the give-back, after state_ changed
  void ApplyAll();          // puts state_ on the terminal again (after a stop)
  bool Fill(int waitMilliseconds);  // false when nothing came
  void Pen(TextColour colour);
  void Move(ScreenPosition at);
  void AppendGlyph(std::uint8_t character);
  void Hide();

  int fd_ = -1;
  bool linuxConsole_ = false;       // TERM=linux: its own cursor shapes, no DCS queries
  bool utf8_ = false;               // the locale's characters are UTF-8
  std::optional<ScreenSize> size_;  // found at the first Size(), and after each resize
  bool remembered_ = false;         // the modes found are saved (for the signal handlers too)
  bool asked_ = false;              // the cursor's shape and visibility were asked at start
  TakenState state_;                // what the run has put on the terminal
  bool reapply_ = false;            // resumed after a stop: state_ must be put on again
  bool drawn_ = false;              // a cell has been put or the window scrolled
  std::optional<int> startShape_;   // DECSCUSR value the terminal reported at start
  bool startHidden_ = false;        // the cursor was hidden at start (as the terminal reported)
  bool cursorKnown_ = false;        // the terminal's cursor is at cursor_, with no wrap pending
  ScreenPosition cursor_{};
  bool gone_ = false;               // reading the terminal failed for good
  std::string out_;                 // drawing not yet sent
  std::string in_;                  // bytes read from the terminal, not yet decoded
};

}  // namespace velmoras
