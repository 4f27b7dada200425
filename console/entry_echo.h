// The line being typed echoed on the terminal's current line, while output goes to standard output:
// characters and backspaces from where the terminal's cursor stands, with no cursor addressing, as a
// shell's line editor draws. Whatever else writes to the terminal (tee showing the dialogue) stays
// readable, and a terminal that takes no control sequences shows it as well.
#pragma once

#include <cstddef>
#include <string>

#include "console/console.h"
#include "console/line_input.h"

namespace velmoras {

// What the echo has put on the terminal. The echo stays on the terminal's line it began on: a text
// longer than the room left there is shown through a window that follows the cursor. Invariants:
// shownCursor <= shown.size() <= room, and shownCursor < room.
struct EntryEcho {
  bool active = false;          // the line is echoed at all
  std::size_t room = 1;         // cells the echo may use on the terminal's line, from its first
  std::size_t windowStart = 0;  // text position shown in the first cell
  std::string shown;            // the characters now on the terminal, from the first cell
  std::size_t shownCursor = 0;  // cell, from the first, where the terminal's cursor stands
};

// Starts an echo where the terminal's cursor stands: right after the prompt that standard output has
// just written (nothing is drawn yet).
EntryEcho BeginEntryEcho(Console& console, bool active);

// Brings the terminal to the line as it now is: the changed characters rewritten, what the text no
// longer covers blanked, the cursor at the line's cursor, all in one write. Nothing is written when
// nothing changed.
void ShowEntryEcho(Console& console, EntryEcho& echo, const EntryLine& line);

// The line is done (Enter, or the break). When standard output's bytes are likely shown on the
// terminal (outputOnTerminal), the echo is erased and the cursor left where it began, so that the
// answer written there with the dialogue stands once; otherwise the echo stays, whole when it fits,
// and the terminal's line is ended.
void EndEntryEcho(Console& console, EntryEcho& echo, const EntryLine& line);

}  // namespace velmoras
