// Showing the line being typed on the text screen: where it stands, redrawing it after a change, and
// the text cursor with its shape for the mode.
#pragma once

#include <cstddef>
#include <string_view>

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

// Screen lines of the shown text below, and above, the one that holds the line's cursor, as the
// screen now is.
int EntryLinesBelowCursor(const Console& console, const EntryScreen& screen, const EntryLine& line);
int EntryLinesAboveCursor(const Console& console, const EntryScreen& screen, const EntryLine& line);

// Where the line was before a change (FollowScreen) while it is typed, counted before the change.
struct EntryLayout {
  int linesBelow = 0;  // screen lines of the shown text below the cursor's
  int linesAbove = 0;  // ... and above it, the prompt's line included
};

// After FollowScreen while the line is typed: the terminal's cursor stood at the line's cursor, and the
// console's cursor is where the terminal now says that is. When that moved the line neither sideways
// nor past the screen's edge, the line is shown again where it now stands. Otherwise it is shown
// afresh at the start of a line, after prompt, so that editing goes on: after a resize, where the
// prompt stood (the lines of the old copy, which a narrower terminal cut at its edge, blanked first);
// after a resume (the shell may have written meanwhile), below what is left of it.
void ShowEntryAgain(Console& console, EntryScreen& screen, const EntryLine& line, EntryLayout before,
                    ScreenChange change, std::string_view prompt);

// The line is done: the console's cursor goes right after its last character (a wrap left pending when
// that is the last column) and the text cursor is hidden.
void EndEntryScreen(Console& console, EntryScreen& screen, const EntryLine& line);

}  // namespace velmoras
