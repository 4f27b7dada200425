// The program's whole view of the machine: process facts, the two standard streams, and the text
// screen and keyboard of the controlling terminal. PosixPlatform is the real one; tests use fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key.h"
#include "platform/memory.h"
#include "platform/output_room.h"

namespace velmoras {

struct SystemVersion {
  int major = 0;
  int minor = 0;
};

// What the system says when the run reserves its memory at start.
enum class MemoryReport { Granted, NoRoomForDataArea, ArenaDamaged, Refused };

// A character cell position, counted from 1.
struct ScreenPosition {
  int line = 1;
  int column = 1;
};

struct ScreenSize {
  int columns = 80;
  int lines = 25;
};

// A colour pair of the 16-colour text palette.
struct TextColour {
  std::uint8_t foreground = 7;  // light grey
  std::uint8_t background = 0;  // black
  friend constexpr bool operator==(TextColour, TextColour) = default;
};

enum class CursorShape { Underline, HalfBlock };

// What happened to the terminal behind the program's back.
enum class ScreenChange {
  None,
  Resized,  // the terminal has a new size; its contents and cursor may have moved
  Resumed,  // the run was stopped and continued: the shell has had the terminal meanwhile
};

class Platform : public BlockAllocator {
 public:
  ~Platform() override = default;

  // --- Process ---
  virtual SystemVersion Version() = 0;
  virtual std::optional<std::string> Environment(std::string_view name) = 0;
  // Puts the extended arithmetic's settings in force; false when the unit cannot hold them.
  virtual bool SetUpFloatingPoint() = 0;
  // Reserves what the run needs for its own data (buffers for the streams and the terminal).
  virtual MemoryReport ReserveMemory() = 0;
  // The system's own break checking (the terminal's signal keys): read, and set for the run.
  virtual bool BreakChecking() = 0;
  virtual void SetBreakChecking(bool on) = 0;

  // --- Standard streams ---
  // Whether each stream is the console: the process's controlling terminal, or a terminal that is
  // the standard input (a keyboard, controlling or not).
  virtual bool StandardInputIsConsole() = 0;
  virtual bool StandardOutputIsConsole() = 0;
  // Standard output is a pipe or a socket: its reader (tee) may well show it on the terminal.
  virtual bool StandardOutputIsPipe() { return false; }
  // The console's terminal takes no control sequences (TERM=dumb, or no TERM and no answer to the
  // cursor question): nothing but text, backspace, carriage return and line feed may go to it.
  virtual bool PlainTerminal() { return false; }
  // The console is the process's controlling terminal. A terminal of another session (a shell's)
  // is read by that session too: once the run has ended it must not be read or its keys discarded.
  virtual bool ConsoleIsControlling() { return true; }
  // Buffered; a failed write is ignored. Flushed before every read and at the end of the run.
  virtual void WriteStandardOutput(std::string_view bytes) = 0;
  // The room left in standard output's buffer, for bytes put straight into it (OutputRoom): always
  // empty on a platform that offers none.
  OutputRoom& StandardOutputRoom() { return outputRoom_; }
  virtual void FlushStandardOutput() = 0;
  // The bytes of standard input read ahead and not yet taken, at least one while the stream goes
  // on: when none are left, standard output is flushed and more is read, waiting as long as needed.
  // Empty once standard input has ended; a failed read is a run-time error. The bytes stay valid
  // and in place until the next call of StandardInputAhead.
  virtual std::string_view StandardInputAhead() = 0;
  // Takes the first count bytes of the last StandardInputAhead (count <= its size); the bytes
  // taken are not moved.
  virtual void TakeStandardInput(std::size_t count) = 0;
  // Why output to standard output was lost: the system's words for the first write that failed for
  // any reason but a reader that went away (a broken pipe is silent, as for `| head`); empty while
  // every write has gone through. The run does not look at it until its end.
  virtual std::string_view LostOutput() { return {}; }
  // A line for the user outside the run's own output (standard error, unbuffered).
  virtual void WriteStandardError(std::string_view) {}

  // --- Text screen: the controlling terminal ---
  // Size found at start, or at the last ScreenChange; 80 by 25 when there is no terminal.
  virtual ScreenSize ScreenGeometry() = 0;
  // Where the cursor stands now, asked of the terminal; keys typed meanwhile are kept for ReadKey.
  virtual ScreenPosition ScreenCursor() = 0;
  // A resize or a resume since the last call (ReadKey gives KeyId::ScreenChanged when one comes
  // during a key wait). After Resumed, TakeOverConsole takes the terminal over again.
  virtual ScreenChange TakeScreenChange() { return ScreenChange::None; }
  virtual void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) = 0;
  // The characters of text in the cells from at rightwards, on at's line: the same as a PutCell for
  // each, one column after the other.
  virtual void PutText(ScreenPosition at, std::string_view text, TextColour colour) {
    for (const char c : text) {
      PutCell(at, static_cast<std::uint8_t>(c), colour);
      ++at.column;
    }
  }
  // Lines top..bottom scroll up by one; the bottom line comes in blank in colour.
  virtual void ScrollUp(int top, int bottom, TextColour colour) = 0;
  virtual void PlaceCursor(ScreenPosition at) = 0;
  virtual void ShowCursor(CursorShape shape) = 0;
  virtual void HideCursor() = 0;
  // Takes the terminal over for the run (modes, scrolling region, colours), recording what it finds;
  // called again after a ScreenChange for the window as it now is. GiveBackConsole restores all of it
  // and leaves the cursor at `at`. Only what was taken is given back.
  virtual void TakeOverConsole(int windowBottom) = 0;
  virtual void GiveBackConsole(ScreenPosition at) = 0;
  // The terminal taken over as the keyboard alone, for a run whose output is not on the screen:
  // its modes, and nothing of its display (no window, no colours, no cursor moves). Called again
  // after a ScreenChange; GiveBackConsole gives it back.
  virtual void TakeOverKeyboard() {}
  // Bytes shown where the terminal's cursor stands, with no cursor addressing: backspace, carriage
  // return and line feed move it as on a teletype, every other byte is one character cell.
  virtual void EchoOnTerminal(std::string_view) {}

  // --- Keyboard ---
  virtual Key ReadKey() = 0;         // waits as long as needed
  virtual bool KeyWaiting() = 0;     // a key was typed and not yet read
  virtual void DiscardTypeAhead() = 0;
  virtual void Sleep(int milliseconds) = 0;

 protected:
  OutputRoom outputRoom_;  // what StandardOutputRoom gives; the platform keeps it
};

}  // namespace velmoras
