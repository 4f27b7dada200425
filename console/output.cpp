// Output onto the text screen (cell by cell, inside a scrolling window) or onto a redirected
// standard output (bytes, CR LF line ends).
#include <algorithm>
#include <string>

#include "console/console.h"
#include "console/number_format.h"

namespace velmoras {
namespace {

// The window for a screen of size: all lines but the last. A screen of one line is its own window
// (there is no other line to write on), which scrolls by being blanked.
void TakeGeometry(ConsoleState& state, ScreenSize size, bool width) {
  if (width)
    state.lineWidth = size.columns;
  state.screenLines = size.lines;
  state.windowTop = 1;
  state.windowBottom = std::max(1, size.lines - 1);
}

// The console's cursor from the screen's. wrapPending: a character was written in the last column at
// the terminal's cursor, so output goes on right after it.
void TakeCursor(ConsoleState& state, ScreenPosition at, bool wrapPending) {
  const int column = std::clamp(at.column, 1, state.lineWidth);
  state.cursorColumn = wrapPending ? std::min(at.column, state.lineWidth) + 1 : column;
  state.cursorLine = std::max(at.line, state.windowTop);
  if (state.cursorLine > state.windowBottom || state.screenLines == 1) {  // on the screen's last line
    state.cursorLine = state.windowBottom;
    state.scrollPending = true;
  }
}

}  // namespace

void OpenConsole(Console& console) {
  Platform& platform = console.platform;
  ConsoleState& state = console.state;
  const bool outputIsConsole = platform.StandardOutputIsConsole();
  state.toStandardOutput = !outputIsConsole;
  state.fromStandardInput = !platform.StandardInputIsConsole();
  state.controllingTerminal = platform.ConsoleIsControlling();
  // A terminal that takes no control sequences is written as standard output is.
  state.plainTerminal = !WithoutTerminal(state) && platform.PlainTerminal();
  state.toStandardOutput = state.toStandardOutput || state.plainTerminal;
  state.outputOnTerminal = state.toStandardOutput && (outputIsConsole || platform.StandardOutputIsPipe());
  TakeGeometry(state, platform.ScreenGeometry(), true);
  state.outputColumn = 1;
  state.textColour = TextColour{};
  state.cursorLine = state.windowTop;
  state.cursorColumn = 1;
  state.scrollPending = false;
  // The screen's cursor matters only when output goes onto the screen.
  if (!state.toStandardOutput)
    TakeCursor(state, platform.ScreenCursor(), false);
  state.open = true;
}

ScreenChange FollowScreen(Console& console) {
  Platform& platform = console.platform;
  ConsoleState& state = console.state;
  const ScreenChange change = platform.TakeScreenChange();
  if (change == ScreenChange::None || WithoutTerminal(state))
    return ScreenChange::None;  // nothing changed, or the screen is not used
  if (EchoesTyping(state)) {  // nothing stands at a place of the screen: only the modes are owed
    platform.TakeOverKeyboard();
    return change;
  }
  const bool wrapPending = state.cursorColumn > state.lineWidth;
  TakeGeometry(state, platform.ScreenGeometry(), !state.toStandardOutput);
  platform.TakeOverConsole(state.windowBottom);
  ScreenPosition at = platform.ScreenCursor();
  if (at.line > state.windowBottom && state.screenLines > 1) {
    // On the screen's last line (a smaller terminal pushed the text up, or the shell wrote there while
    // the run was stopped): the whole screen scrolls one line, so that what stands there, the line
    // being typed included, goes on in the window's last line.
    platform.ScrollUp(1, state.screenLines, state.textColour);
    at.line = state.windowBottom;
  }
  TakeCursor(state, at, wrapPending);
  // Output goes on onto blank lines: what a terminal left below the cursor (lines it brought back
  // when it grew, or drawn for a size that changed again meanwhile) is blanked.
  for (int line = state.cursorLine + 1; line <= state.windowBottom; ++line)
    platform.ScrollUp(line, line, state.textColour);
  // The blanking moved the terminal's cursor: it goes back to the console's, so that whatever asks
  // the terminal next (another resize, the end of the run) finds it where output goes on.
  platform.PlaceCursor({state.cursorLine, state.cursorColumn});
  return change;
}

int OutputColumnFromZero(const ConsoleState& state) {
  return (state.toStandardOutput ? state.outputColumn : state.cursorColumn) - 1;
}

bool EndsLineToFit(const ConsoleState& state, int length) {
  const int c = OutputColumnFromZero(state);
  const int w = state.lineWidth;
  const bool fits = length < 256 && c <= w && length <= w - c;
  return !fits && c > 0;
}

void FitOnLine(Console& console, int length) {
  if (EndsLineToFit(console.state, length))
    EndLine(console);
}

void PutOut(Console& console, std::string_view bytes) {
  if (!PutInRoom(console.platform.StandardOutputRoom(), bytes))
    console.platform.WriteStandardOutput(bytes);
}

void ShowFirstOutput(Console& console) {
  ConsoleState& state = console.state;
  if (!state.scrollPending)
    return;
  state.scrollPending = false;
  console.platform.ScrollUp(state.windowTop, state.windowBottom, state.textColour);
}

void EndScreenLine(Console& console) {
  FollowScreen(console);
  ConsoleState& state = console.state;
  state.cursorColumn = 1;
  if (state.cursorLine < state.windowBottom)
    ++state.cursorLine;
  else
    console.platform.ScrollUp(state.windowTop, state.windowBottom, state.textColour);
  // The terminal's cursor follows the console's, so that after a resize the terminal can say where
  // output goes on.
  console.platform.PlaceCursor({state.cursorLine, state.cursorColumn});
}

void WriteChar(Console& console, unsigned char character) {
  ConsoleState& state = console.state;
  if (state.toStandardOutput) {
    const char byte = static_cast<char>(character);
    PutOut(console, std::string_view(&byte, 1));
    ++state.outputColumn;
    return;
  }
  FollowScreen(console);
  ShowFirstOutput(console);
  if (state.cursorColumn > state.lineWidth)  // the pending wrap
    EndScreenLine(console);
  console.platform.PutCell({state.cursorLine, state.cursorColumn}, character, state.textColour);
  ++state.cursorColumn;
}

void WriteText(Console& console, std::string_view text) {
  if (console.state.toStandardOutput) {  // one buffered write: the same bytes as char by char
    PutOut(console, text);
    console.state.outputColumn += static_cast<int>(text.size());
    return;
  }
  if (text.empty())
    return;
  // On the screen as WriteChar would put each character, a line's part at a time.
  ConsoleState& state = console.state;
  FollowScreen(console);
  ShowFirstOutput(console);
  while (!text.empty()) {
    if (state.cursorColumn > state.lineWidth)  // the pending wrap
      EndScreenLine(console);
    const std::size_t room = static_cast<std::size_t>(std::max(1, state.lineWidth - state.cursorColumn + 1));
    const std::string_view part = text.substr(0, room);
    console.platform.PutText({state.cursorLine, state.cursorColumn}, part, state.textColour);
    state.cursorColumn += static_cast<int>(part.size());
    text.remove_prefix(part.size());
  }
}

void EndLine(Console& console) {
  ConsoleState& state = console.state;
  if (state.toStandardOutput) {
    PutOut(console, "\r\n");
    state.outputColumn = 1;
    return;
  }
  EndScreenLine(console);  // a cursor move, not a character: the owed scroll still waits
}

void PrintText(Console& console, std::string_view text) {
  FitOnLine(console, static_cast<int>(text.size()));
  WriteText(console, text);
}

void PrintTextLine(Console& console, std::string_view text) {
  PrintText(console, text);
  EndLine(console);
}

void PrintReal(Console& console, Real value) {
  ConsoleState& state = console.state;
  OutputRoom& room = console.platform.StandardOutputRoom();
  if (state.toStandardOutput && RoomLeft(room) >= kLongestRealText + 3) {
    // The number and its blank formatted straight into standard output's room, and there taken
    // with the line end when it fits on the line as it stands: the bytes of the way below. Bytes
    // past the room's next are not output, so a number that does not fit is left there unused.
    std::size_t length = FormatRealInto(value, room.next);
    room.next[length++] = ' ';
    if (!EndsLineToFit(state, static_cast<int>(length))) {
      room.next[length++] = '\r';
      room.next[length++] = '\n';
      room.next += length;
      state.outputColumn = 1;
      return;
    }
  }
  char text[kLongestRealText + 3];  // the number, its blank and room for the line end
  std::size_t length = FormatRealInto(value, text);
  text[length++] = ' ';
  FitOnLine(console, static_cast<int>(length));
  if (console.state.toStandardOutput) {  // the number, its blank and the line end in one write
    text[length++] = '\r';
    text[length++] = '\n';
    console.platform.WriteStandardOutput(std::string_view(text, length));
    console.state.outputColumn = 1;
    return;
  }
  WriteText(console, std::string_view(text, length));
  EndLine(console);
}

void WriteDirect(Console& console, std::string_view bytes) {
  if (!console.state.open) {
    console.platform.WriteStandardOutput(bytes);
    return;
  }
  ConsoleState& state = console.state;
  for (const char c : bytes) {
    if (state.toStandardOutput) {
      console.platform.WriteStandardOutput(std::string_view(&c, 1));
      state.outputColumn = c == '\r' ? 1 : (c == '\n' ? state.outputColumn : state.outputColumn + 1);
    } else if (c == '\r') {
      state.cursorColumn = 1;
    } else if (c == '\n') {
      const int column = state.cursorColumn;
      EndLine(console);
      state.cursorColumn = column;
    } else {
      WriteChar(console, static_cast<unsigned char>(c));
    }
  }
}

}  // namespace velmoras
