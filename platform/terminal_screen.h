// The text screen written as ECMA-48 / xterm control sequences: cells in colour, the pen, cursor
// moves, the scrolling region, the cursor's shape and visibility, and the sequence that undoes all of
// it. Drawing is gathered and handed to the writer's device in one piece; the device's real cursor is
// tracked so that consecutive cells on a line need no cursor movement between them. Any device that
// reads these sequences can be driven by it: a terminal, or a terminal emulator in a page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/platform.h"

namespace velmoras {

// What the drawing has put on the screen and must be undone at the end. Fields that are unset or
// false were never changed and are left alone. The keypad's mode is not among them: a terminal cannot
// be asked which mode its keypad is in, so it is left as found and both of its forms are decoded (SS3
// keys in application mode).
struct DisplayState {
  enum class Visibility { AsFound, Shown, Hidden };
  int regionBottom = 0;              // scrolling region 1..regionBottom set; 0: none (a 1-line window)
  bool altAsEscape = false;          // xterm: Alt with a key sends ESC and the key (saved, then set)
  std::optional<TextColour> pen;     // colours set
  std::optional<CursorShape> shape;  // cursor shape set
  Visibility visibility = Visibility::AsFound;
};

class ScreenWriter {
 public:
  // Where the sequences go. Send takes everything gathered, in one piece; DisplayChanged is told
  // whenever the DisplayState changes (never on a plain cell).
  class Device {
   public:
    virtual void Send(std::string_view bytes) = 0;
    virtual void DisplayChanged() = 0;

   protected:
    ~Device() = default;
  };

  // linuxConsole: the Linux console's own cursor shapes and no DCS or DECRQM questions. utf8: the
  // device shows UTF-8 (the code page 437 pictures); otherwise only ASCII.
  ScreenWriter(Device& device, bool linuxConsole, bool utf8)
      : device_(device), linuxConsole_(linuxConsole), utf8_(utf8) {}

  const DisplayState& State() const { return state_; }
  // A cell has been put or the window scrolled since the last Forget.
  bool Drawn() const { return drawn_; }

  // Cells outside size are not drawn.
  void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour, ScreenSize size);
  // The cells of text from at rightwards on at's line, as a PutCell for each: one pen and one move
  // for the whole run.
  void PutText(ScreenPosition at, std::string_view text, TextColour colour, ScreenSize size);
  // Lines top..bottom scroll up by one; the line that comes in is blank in colour. A band of one line
  // is blanked: terminals ignore a scrolling region of one line.
  void ScrollUp(int top, int bottom, TextColour colour);
  // The cursor to at, kept within size.
  void PlaceCursor(ScreenPosition at, ScreenSize size);
  void ShowCursor(CursorShape shape);
  void HideCursor();

  // The scrolling region 1..windowBottom (none for a window of one line) and, once, Alt as ESC.
  void SetWindow(int windowBottom);
  // xterm's Alt with a key sending ESC and the key, once (its mode saved first).
  void SetAltAsEscape();
  // Bytes where the device's cursor stands, with no move before them: text as glyphs, backspace,
  // carriage return and line feed as they are. Where the cursor then is, is not tracked.
  void Echo(std::string_view bytes);
  // After the device was given back and taken again: the changed state put on it again.
  void Reapply();
  // The sequence that gives the device's display back as found.
  std::string UndoSequence() const;
  // The move that leaves the cursor at `at` once given back (a pending wrap puts it at the start of
  // the next line); empty when nothing was drawn.
  std::string FinalMove(ScreenPosition at, int width) const;
  // The device was given back: nothing is set on it any more and nothing is drawn.
  void Forget();
  // The device's cursor may have moved: the next cell moves it explicitly.
  void LoseCursor() { cursorKnown_ = false; }
  // The questions for the cursor's position (and, the first time, for its shape and visibility);
  // Answered takes the replies of the first asking.
  std::string CursorQuestion() const;
  void Answered(const TerminalReplies& replies);
  // The cursor's position as last tracked (for a give-back with no position of its own).
  ScreenPosition TrackedCursor() const { return cursor_; }

  // Nothing drawn waits to be sent.
  bool Idle() const { return out_.empty(); }
  // Sends what has been drawn, in one piece.
  void Flush() {
    if (!out_.empty())
      Send();
  }
  // Reserves the drawing buffer, so that the run never grows it; false when the memory cannot be had.
  bool Reserve();

 private:
  void Send();
  void Pen(TextColour colour);
  void Move(ScreenPosition at);
  void AppendGlyph(std::uint8_t character);
  void Hide();

  Device& device_;
  bool linuxConsole_ = false;
  bool utf8_ = false;
  DisplayState state_;
  bool drawn_ = false;
  bool asked_ = false;              // the cursor's shape and visibility were asked at start
  std::optional<int> startShape_;   // DECSCUSR value the device reported at start
  bool startHidden_ = false;        // the cursor was hidden at start (as the device reported)
  bool cursorKnown_ = false;        // the device's cursor is at cursor_, with no wrap pending
  ScreenPosition cursor_{};
  std::string out_;                 // drawing not yet sent
};

}  // namespace velmoras
