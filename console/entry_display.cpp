// The line being typed, drawn cell by cell on the screen.
#include "console/entry_display.h"

#include <algorithm>

namespace velmoras {
namespace {

// Draws the line being typed by turning each text position into a screen cell, counted from the
// origin that BeginEntryScreen takes from the console's cursor. ShowEntryText and ShowEntryCursor
// scroll the window when a cell lies below it, which lowers originLine, so a cell worked out
// before a scroll is stale. ShowEntryAgain finds a new origin after the terminal changed and
// redraws everything. EndEntryScreen finally sets the console's cursor behind the text, so that
// later output continues there.
struct Cell {
  int line;
  int column;
};

// Screen position of text position i.
Cell PositionOf(const Console& console, const EntryScreen& screen, std::size_t i) {
  const int width = console.state.lineWidth;
  // Counts cells from column 1 of the origin's line. With width 80 and originColumn 81 (the prompt
  // filled its line), position 0 gives 80, which is column 1 of the next line.
  const long linear = static_cast<long>(screen.originColumn - 1) + static_cast<long>(i);
  return {screen.originLine + static_cast<int>(linear / width), static_cast<int>(linear % width) + 1};
}

// Scrolls the window until line is inside it; the text moves up with it.
void ScrollIntoWindow(Console& console, EntryScreen& screen, int line) {
  ConsoleState& state = console.state;
  for (; line > state.windowBottom; --line) {
    console.platform.ScrollUp(state.windowTop, state.windowBottom, state.textColour);
    --screen.originLine;
  }
}

}  // namespace

EntryScreen BeginEntryScreen(Console& console, bool visible) {
  EntryScreen screen;
  screen.visible = visible;
  screen.originLine = console.state.cursorLine;
  screen.originColumn = console.state.cursorColumn;
  return screen;
}

void ShowEntryText(Console& console, EntryScreen& screen, const EntryLine& line, std::size_t from) {
  if (!screen.visible)
    return;
  // Covers the old text too: deleting at position 1 of a shown "12345" redraws "345" from there
  // and blanks position 4.
  const std::size_t end = std::max(line.text.size(), screen.shownLength);
  if (from < end)
    ShowFirstOutput(console);
  // A screen line's part at a time: the text's characters, then blanks where the text no longer
  // reaches.
  static constexpr std::string_view kBlanks = "                                                                ";
  const std::string_view text = line.text;
  for (std::size_t i = from; i < end;) {
    Cell at = PositionOf(console, screen, i);
    if (at.line > console.state.windowBottom) {
      ScrollIntoWindow(console, screen, at.line);
      at = PositionOf(console, screen, i);
    }
    // Cells left up to the screen's edge: at column 78 of 80 there are 3. At least 1, so that the
    // loop always advances.
    const std::size_t onLine = static_cast<std::size_t>(std::max(1, console.state.lineWidth - at.column + 1));
    const std::size_t partEnd = std::min(end, i + onLine);
    if (at.line < console.state.windowTop) {  // scrolled away above the window
      i = partEnd;
      continue;
    }
    if (i < text.size()) {
      const std::string_view characters = text.substr(i, partEnd - i);
      console.platform.PutText({at.line, at.column}, characters, console.state.textColour);
      at.column += static_cast<int>(characters.size());
      i += characters.size();
    }
    // Repeated because one part may need more blanks than kBlanks holds.
    while (i < partEnd) {
      const std::string_view blanks = kBlanks.substr(0, partEnd - i);
      console.platform.PutText({at.line, at.column}, blanks, console.state.textColour);
      at.column += static_cast<int>(blanks.size());
      i += blanks.size();
    }
  }
  screen.shownLength = line.text.size();
}

void ShowEntryCursor(Console& console, EntryScreen& screen, const EntryLine& line) {
  if (!screen.visible)
    return;
  // The cursor may stand one past the last character, on a line the text has not reached yet, so
  // this can need a scroll of its own.
  Cell at = PositionOf(console, screen, line.cursor);
  if (at.line > console.state.windowBottom) {
    ShowFirstOutput(console);
    ScrollIntoWindow(console, screen, at.line);
    at = PositionOf(console, screen, line.cursor);
  }
  at.line = std::max(at.line, console.state.windowTop);
  console.platform.PlaceCursor({at.line, at.column});
  console.platform.ShowCursor(line.insertMode ? CursorShape::HalfBlock : CursorShape::Underline);
}

int EntryLinesBelowCursor(const Console& console, const EntryScreen& screen, const EntryLine& line) {
  // Without the test for 0, shownLength - 1 would wrap around to a huge position.
  if (!screen.visible || screen.shownLength == 0)
    return 0;
  const int last = PositionOf(console, screen, screen.shownLength - 1).line;
  // Negative when the text ends exactly at the edge and the cursor waits on the next line; that
  // counts as 0.
  return std::max(0, last - PositionOf(console, screen, line.cursor).line);
}

int EntryLinesAboveCursor(const Console& console, const EntryScreen& screen, const EntryLine& line) {
  if (!screen.visible)
    return 0;
  return std::max(0, PositionOf(console, screen, line.cursor).line - screen.originLine);
}

void ShowEntryAgain(Console& console, EntryScreen& screen, const EntryLine& line, EntryLayout before,
                    ScreenChange change, std::string_view prompt) {
  if (!screen.visible)
    return;
  ConsoleState& state = console.state;
  // The column where the text would begin if the cursor were on its first line: cursor column 8
  // with 5 characters before it gives 3. On a wrapped line the result differs from originColumn,
  // so the line is not taken as in place.
  const long originColumn = static_cast<long>(state.cursorColumn) - static_cast<long>(line.cursor);
  const bool inPlace = !state.scrollPending && originColumn == screen.originColumn &&
                       originColumn - 1 + static_cast<long>(line.text.size()) <= state.lineWidth;
  // The prompt's line as a terminal that cuts its lines at a new width leaves it: as many lines above
  // the cursor as before. The prompt always begins a line.
  const int promptLine = state.cursorLine - before.linesAbove;
  if (inPlace) {
    screen.originLine = state.cursorLine;
  } else if (change == ScreenChange::Resized && !state.scrollPending && promptLine >= state.windowTop &&
             screen.originColumn == static_cast<int>(prompt.size()) + 1) {
    // Scrolling a region of a single line blanks that line and moves no other.
    for (int l = promptLine; l <= state.windowBottom; ++l)
      console.platform.ScrollUp(l, l, state.textColour);
    state.cursorLine = promptLine;
    state.cursorColumn = 1;
    for (const char c : prompt)
      WriteChar(console, static_cast<unsigned char>(c));
    // BeginEntryScreen returns a whole new record, and it must run after the prompt is written,
    // since it takes the origin from the cursor.
    const bool shown = screen.visible;
    screen = BeginEntryScreen(console, shown);
  } else {
    // Steps over the old copy's lower lines first, so that the new prompt does not overwrite them.
    for (int i = 0; i < before.linesBelow; ++i)
      EndScreenLine(console);
    if (state.cursorColumn > 1)
      EndScreenLine(console);
    for (const char c : prompt)
      WriteChar(console, static_cast<unsigned char>(c));
    const bool shown = screen.visible;
    screen = BeginEntryScreen(console, shown);
  }
  // Back to the text's start: EndEntryScreen leaves the cursor untouched for an empty text and
  // relies on it standing here.
  state.cursorLine = std::max(screen.originLine, state.windowTop);
  state.cursorColumn = screen.originColumn;
  screen.shownLength = 0;
  ShowEntryText(console, screen, line, 0);
}

void EndEntryScreen(Console& console, EntryScreen& screen, const EntryLine& line) {
  if (!screen.visible)
    return;
  console.platform.HideCursor();
  if (line.text.empty())
    return;
  // Measured from the last character, not the position after it, which at the edge would already
  // be column 1 of the next line instead of lineWidth + 1.
  const Cell last = PositionOf(console, screen, line.text.size() - 1);
  console.state.cursorLine = std::clamp(last.line, console.state.windowTop, console.state.windowBottom);
  console.state.cursorColumn = last.column + 1;
}

}  // namespace velmoras
