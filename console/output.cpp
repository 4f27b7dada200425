// Output onto the text screen (cell by cell, inside a scrolling window) or onto a redirected
// standard output (bytes, CR LF line ends).
#include <string>

#include "console/console.h"
#include "console/number_format.h"

namespace velmoras {

void OpenConsole(Console& console) {
  Platform& platform = console.platform;
  ConsoleState& state = console.state;
  state.toStandardOutput = !platform.StandardOutputIsConsole();
  state.fromStandardInput = !platform.StandardInputIsConsole();
  const ScreenSize size = platform.ScreenGeometry();
  state.lineWidth = size.columns;
  state.screenLines = size.lines;
  state.windowTop = 1;
  state.windowBottom = size.lines - 1;
  state.outputColumn = 1;
  state.textColour = TextColour{};
  state.cursorLine = state.windowTop;
  state.cursorColumn = 1;
  state.scrollPending = false;
  // The screen's cursor matters only when something is shown on the screen.
  if (state.toStandardOutput && state.fromStandardInput)
    return;
  const ScreenPosition at = platform.ScreenCursor();
  state.cursorColumn = at.column < 1 ? 1 : (at.column > state.lineWidth ? state.lineWidth : at.column);
  state.cursorLine = at.line < state.windowTop ? state.windowTop : at.line;
  if (state.cursorLine > state.windowBottom) {  // on the screen's last line
    state.cursorLine = state.windowBottom;
    state.scrollPending = true;
  }
}

int OutputColumnFromZero(const ConsoleState& state) {
  return (state.toStandardOutput ? state.outputColumn : state.cursorColumn) - 1;
}

void FitOnLine(Console& console, int length) {
  const int c = OutputColumnFromZero(console.state);
  const int w = console.state.lineWidth;
  const bool fits = length < 256 && c <= w && length <= w - c;
  if (!fits && c > 0)
    EndLine(console);
}

void ShowFirstOutput(Console& console) {
  ConsoleState& state = console.state;
  if (!state.scrollPending)
    return;
  state.scrollPending = false;
  console.platform.ScrollUp(state.windowTop, state.windowBottom, state.textColour);
}

void EndScreenLine(Console& console) {
  ConsoleState& state = console.state;
  state.cursorColumn = 1;
  if (state.cursorLine < state.windowBottom)
    ++state.cursorLine;
  else
    console.platform.ScrollUp(state.windowTop, state.windowBottom, state.textColour);
}

void WriteChar(Console& console, unsigned char character) {
  ConsoleState& state = console.state;
  if (state.toStandardOutput) {
    const char byte = static_cast<char>(character);
    console.platform.WriteStandardOutput(std::string_view(&byte, 1));
    ++state.outputColumn;
    return;
  }
  ShowFirstOutput(console);
  if (state.cursorColumn > state.lineWidth)  // the pending wrap
    EndScreenLine(console);
  console.platform.PutCell({state.cursorLine, state.cursorColumn}, character, state.textColour);
  ++state.cursorColumn;
}

void WriteText(Console& console, std::string_view text) {
  if (console.state.toStandardOutput) {  // one buffered write: the same bytes as char by char
    console.platform.WriteStandardOutput(text);
    console.state.outputColumn += static_cast<int>(text.size());
    return;
  }
  for (const char c : text)
    WriteChar(console, static_cast<unsigned char>(c));
}

void EndLine(Console& console) {
  ConsoleState& state = console.state;
  if (state.toStandardOutput) {
    console.platform.WriteStandardOutput("\r\n");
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
  std::string text = FormatReal(value);
  text += ' ';
  PrintText(console, text);
  EndLine(console);
}

}  // namespace velmoras
