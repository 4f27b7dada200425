// Showing the line being typed on the text screen: where it stands, redrawing it after a change, and
// the text cursor with its shape for the mode.
#pragma once

#include <cstddef>

#include "console/console.h"
#include "console/line_input.h"

namespace velmoras {

// Where the line stands on the screen. The text begins at the console's cursor; it may run over several
// screen lines, and the window scrolling under it moves originLine up (even above the window).
struct EntryScreen {
  bool visible = false;        // the line is shown on the screen at all
  int originLine = 1;          // screen line of the text's first character's slot
  int originColumn = 1;        // its column; lineWidth + 1 when the prompt filled its line
  std::size_t shownLength = 0; // characters now drawn, so a shorter text can be blanked out
};

// Starts showing a line at the console's cursor (nothing is drawn yet).
EntryScreen BeginEntryScreen(Console& console, bool visible);

// Redraws the text from position `from` on, and blanks what it no longer covers.
void ShowEntryText(Console& console, EntryScreen& screen, const EntryLine& line, std::size_t from);

// Shows the text cursor at the line's cursor, shaped for its mode, while a key is awaited.
void ShowEntryCursor(Console& console, EntryScreen& screen, const EntryLine& line);

// The line is done: the console's cursor goes right after its last character (a wrap left pending when
// that is the last column) and the text cursor is hidden.
void EndEntryScreen(Console& console, EntryScreen& screen, const EntryLine& line);

}  // namespace velmoras
