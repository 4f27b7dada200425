// The controlling terminal as the program's text screen and keyboard: /dev/tty in raw mode, its size,
// the run's state on it given back as found at every ending, also when the process is ended or
// stopped by a signal (platform/terminal_signals.h). What is drawn is written by a ScreenWriter and
// the keys are read by a KeyReader, both on this terminal's device.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_screen.h"

namespace velmoras {

// The least time between two resizes taken while output runs (see TakeScreenChange).
inline constexpr int kResizeSpacingMilliseconds = 50;

class Terminal final : private ScreenWriter::Device, private KeySource {
 public:
  // Opens the controlling terminal (/dev/tty); without one, a standard input that is a terminal (a
  // run started by setsid from a shell's prompt: a terminal that belongs to another session); without
  // either, drawing does nothing, the size is 80 by 25 and reading a key gives the break key.
  Terminal();
  // Gives the terminal back if no ending did.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Present() const override { return fd_ >= 0; }
  // Whether fd is this terminal: the controlling terminal, or the standard input's terminal that
  // stands in for it.
  bool Is(int fd) const;
  // The terminal is the process's controlling terminal, whose session the run belongs to. Otherwise
  // the terminal's own session (a shell) reads it too: nothing of its input is discarded, and a
  // hang-up reaches the run only as the end of its keys.
  bool Controlling() const { return controlling_; }

  // The terminal's size now (as found at start until a resize is taken by TakeScreenChange); 80 by 25
  // when the terminal has none.
  ScreenSize Size();
  // Where the cursor stands now, asked of the terminal; the first call puts the terminal into raw mode
  // and also asks for the cursor's shape and visibility. Bytes typed before and after the answer are
  // kept in order as keys. No answer within kCursorReportWaitMilliseconds: column 1 of the last line.
  ScreenPosition Cursor();
  // A resize or a resume since the last call; takes the new size. After a resume the terminal is
  // taken over again at the next TakeOver. A resize that comes within kResizeSpacingMilliseconds of
  // the last one taken, with no key read since, waits (None) until that much time has passed.
  ScreenChange TakeScreenChange();

  void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour);
  void PutText(ScreenPosition at, std::string_view text, TextColour colour);
  // Lines top..bottom scroll up by one; the line that comes in is blank in colour.
  void ScrollUp(int top, int bottom, TextColour colour);
  void PlaceCursor(ScreenPosition at);
  void ShowCursor(CursorShape shape);
  void HideCursor();

  // The terminal takes no control sequences: TERM=dumb, or TERM unset and no answer to the cursor
  // question (asked once, the first time). Such a terminal is never asked anything else, and nothing
  // but text, backspace, carriage return and line feed is sent to it.
  bool Plain();
  // Raw mode for the run (the signal keys as found) and, but on a plain terminal, Alt as ESC: the
  // keyboard alone, nothing of the display. After a resume, the modes put on again.
  void TakeOverKeys();
  // Bytes at the terminal's cursor: text as cells, backspace, CR and LF as they are.
  void Echo(std::string_view bytes);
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
  // Whether an interrupt came while the signal keys were on for the run (so that Ctrl-C is the run's
  // break, not an ending), and has not yet been taken. Safe to ask at any time.
  static bool Interrupted();
  // As Interrupted, and taken: the next call gives false until another one comes.
  bool TakeInterrupt();

  // The next key, waiting as long as needed; the break key once the terminal has gone; ScreenChanged
  // when a resize or a resume came during the wait.
  Key ReadKey();
  // A key (or the start of one) has been typed and not yet read.
  bool KeyWaiting() { return keys_.KeyWaiting(); }
  void DiscardTypeAhead() { keys_.DiscardTypeAhead(); }
  // Nothing drawn waits to be sent.
  bool Idle() const { return screen_.Idle(); }
  // Sends what has been drawn, in one write.
  void Flush() { screen_.Flush(); }
  // Reserves the buffers for drawing and keys, so that the run never grows them; false when the
  // memory cannot be had.
  bool Reserve() { return screen_.Reserve() && keys_.Reserve(); }

 private:
  // The device under the writer and the reader.
  void Send(std::string_view bytes) override;
  void DisplayChanged() override { Publish(); }
  Filled Fill(std::string& to, int waitMilliseconds, bool wakeable) override;
  bool ScreenChangePending() const override;
  void Discard() override;

  void Remember();          // saves the modes and puts the signal handlers in place, once
  void EnterRawMode();
  void Publish();           // the signal handlers' copy of the give-back, after the state changed
  std::optional<ScreenPosition> AskCursor();  // the terminal's answer, if any
  void ApplyAll();          // puts the run's state on the terminal again (after a stop)
  void NoteSignalKeys();    // the handlers told whether SIGINT is now the run's break

  bool controlling_ = false;        // fd_ is /dev/tty, not the standard input's terminal (set with fd_)
  int fd_ = -1;
  bool linuxConsole_ = false;       // TERM=linux: its own cursor shapes, no DCS queries
  std::optional<bool> plain_;       // Plain(), once found
  bool utf8_ = false;               // the locale's characters are UTF-8
  std::optional<ScreenSize> size_;  // found at the first Size(), and after each resize
  bool remembered_ = false;         // the modes found are saved (for the signal handlers too)
  bool raw_ = false;                // the run's modes (raw, signal keys as set) are in force
  bool reapply_ = false;            // resumed after a stop: the run's state must be put on again
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> lastChangeTaken_;  // when TakeScreenChange last took one, since
                                                      // the last key read
  ScreenWriter screen_;
  KeyReader keys_;
};

}  // namespace velmoras
