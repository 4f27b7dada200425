// The console's one record for the run (ConsoleState) and the output operations that write texts,
// numbers and line ends onto the text screen or, when standard output is redirected, as bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "numeric/real.h"
#include "platform/platform.h"

namespace velmoras {

// Filled once by OpenConsole. Invariants: windowTop <= cursorLine <= windowBottom;
// 1 <= cursorColumn <= lineWidth + 1.
struct ConsoleState {
  bool open = false;                // OpenConsole has filled the record from the machine
  bool toStandardOutput = false;    // standard output is not the console: bytes go to the stream
  bool fromStandardInput = false;   // standard input is not the console: keys are its bytes
  bool controllingTerminal = true;  // the console is the process's controlling terminal (not one
                                    // that another session, a shell, reads too)
  bool plainTerminal = false;       // the terminal takes no control sequences: output goes to
                                    // standard output as bytes (toStandardOutput), onto it
  bool outputOnTerminal = false;    // toStandardOutput, and its bytes are likely on the terminal: it is
                                    // the terminal itself, or a pipe (to tee)
  int lineWidth = 80;               // characters per line, from the screen found at start
  int screenLines = 25;             // lines of that screen
  int windowTop = 1;                // first line of the output window
  int windowBottom = 24;            // last line of the window: the screen's last line is never used,
                                    // but on a screen of one line, which is the window itself
  int cursorLine = 1;               // screen line of the next character
  int cursorColumn = 1;             // its column; lineWidth + 1 while a wrap is pending
  int outputColumn = 1;             // standard output only: 1 + characters since the last line end
  TextColour textColour{};          // light grey on black, for every character and scrolled-in line
  bool scrollPending = false;       // the window owes one scroll before the first character shown
  std::size_t inputLeft = 0;        // without a terminal: bytes of standard input's read-ahead left
                                    // after the last answer taken whole, so that looking at it
                                    // reads nothing and flushes nothing; 0 when not known
};

// Nothing of the run is on the terminal: both streams are redirected, and the output is a transcript.
inline bool WithoutTerminal(const ConsoleState& state) {
  return state.toStandardOutput && state.fromStandardInput;
}
// Output goes into the screen's cells and answers are typed on the keyboard: the terminal is wholly
// the run's.
inline bool ScreenAndKeyboard(const ConsoleState& state) {
  return !state.toStandardOutput && !state.fromStandardInput;
}
// Answers are typed on the keyboard while output goes to standard output: what is typed is echoed on
// the terminal's current line, and nothing is drawn at a place of the screen.
inline bool EchoesTyping(const ConsoleState& state) {
  return state.toStandardOutput && !state.fromStandardInput;
}

// The console as the operations use it: the record and the machine it drives.
struct Console {
  Platform& platform;
  ConsoleState state{};
  // Told of each line that an answer reads, as read, before it is scanned (the page keeps them for
  // its transcript); may be empty.
  std::function<void(std::string_view line)> lineRead{};
};

// Fills the state from the machine: the two redirection flags, the screen's geometry and cursor.
// Writes nothing and does not clear the screen.
void OpenConsole(Console& console);

// A text with the line left open.
void PrintText(Console& console, std::string_view text);
// A text, then a line end.
void PrintTextLine(Console& console, std::string_view text);
// A number in the program's format, one blank, then a line end.
void PrintReal(Console& console, Real value);

// Ends the current line first when an item of length characters does not fit in the rest of it.
void FitOnLine(Console& console, int length);
// Whether FitOnLine would end the line for an item of length characters.
bool EndsLineToFit(const ConsoleState& state, int length);
// Bytes to a redirected standard output: put straight into its buffer's room when they fit there,
// else written through the platform (the same bytes either way).
void PutOut(Console& console, std::string_view bytes);
// Each character in order, with no fit test and no line end.
void WriteText(Console& console, std::string_view text);
void WriteChar(Console& console, unsigned char character);
void EndLine(Console& console);
// The line end on the screen alone, also while standard output is redirected: column 1 of the next
// line of the window, which scrolls at its bottom.
void EndScreenLine(Console& console);

// The current output column counted from 0, as FitOnLine measures it.
int OutputColumnFromZero(const ConsoleState& state);

// Writes bytes as failure reports are written: straight to standard output (character by character on
// the screen, CR and LF acting as on a teletype), outside the fit rule of ordinary output. Before
// OpenConsole the bytes go to standard output as they are.
void WriteDirect(Console& console, std::string_view bytes);

// Before the first character of the run goes onto the screen: the owed scroll, once.
void ShowFirstOutput(Console& console);

// After the terminal was resized, or the run resumed after a stop, the console takes the terminal as it
// now is: its size, the window for it (taken over again), and the cursor where the terminal says it
// now stands. Done before the next output or key wait; the change taken (None when nothing was).
//
// lineWidth follows the new width while output goes onto the screen, so that no line is drawn past
// the screen's edge and over another. While standard output is redirected it keeps the width found at
// start: the file's lines never depend on what happened to the terminal during the run.
ScreenChange FollowScreen(Console& console);

}  // namespace velmoras
