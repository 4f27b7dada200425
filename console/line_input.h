// Reading a typed answer: the line being typed (EntryLine), the key table that edits it, the line
// editor EditLine (keyboard or redirected standard input) and InputReal with its retry dialogue.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "numeric/real.h"
#include "platform/key.h"

namespace velmoras {

inline constexpr std::size_t kLongestEntry = 255;  // characters a typed line may hold
inline constexpr std::size_t kLargestKeyGroup = 16;  // characters typed ahead are entered this many at once

// The line being typed, made afresh for each entry. Invariant: cursor <= text.size() <= 255.
struct EntryLine {
  std::string text;          // the typed characters, 8-bit codes
  std::size_t cursor = 0;    // position of the cursor in text
  bool insertMode = false;   // false: a character replaces the one under the cursor
};

// What a key did to the line, for the editor to act on.
enum class EditResult {
  Changed,   // the text changed from changedFrom on (it may also have become shorter)
  Moved,     // only the cursor or the mode changed
  Nothing,   // no effect
  Bell,      // refused: the bell sounds and nothing changed
  Enter,     // the line is finished
  Break,     // Ctrl-C or Ctrl-Break: the run is broken off
};

struct Edit {
  EditResult result = EditResult::Nothing;
  std::size_t changedFrom = 0;  // for Changed: first position whose character may differ
};

// True for the keys that enter themselves as characters: codes 32 to 255 and the control codes
// 1, 4, 15, 16, 17, 19 and 22 to 26. Such keys typed ahead are gathered into groups.
bool IsEnteredCharacter(Key key);

// Enters a group of characters at the cursor, in overwrite or insert mode; a group that would make the
// text longer than 255 characters is refused whole (Bell).
Edit EnterCharacters(EntryLine& line, std::string_view group);

// Acts on one key as the key table says. Character keys may also come here, as a group of one.
Edit ApplyKey(EntryLine& line, Key key);

// Reads one line from the keyboard or, when standard input is redirected, from its bytes, and shows
// it where the console's flags say. Returns the text at Enter. Ctrl-C ends the run (RaiseBreak); the
// end of standard input before a carriage return is "Input past end of file" (error 62).
std::string EditLine(Console& console);

// "? ", a line, one number from it into target. A line that is not exactly one number is refused with
// "Redo from start" (after "Overflow" or "Type mismatch" when the conversion failed) and asked again.
// target changes only when a line is accepted.
void InputReal(Console& console, Real& target);

}  // namespace velmoras
