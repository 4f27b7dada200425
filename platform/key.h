// A key as the keyboard delivers it: a character code, or the identity of a key that has none.
// Bytes from a redirected standard input are keys too, each the character with that code.
#pragma once

#include <cstdint>

namespace velmoras {

enum class KeyId : std::uint8_t {
  Character,        // code holds the character code, 0 to 255 (control characters included)
  Left, Right, Up, Down, Home, End, Insert, Delete, PageUp, PageDown,
  CtrlLeft, CtrlRight, CtrlHome, CtrlEnd, CtrlPageUp, CtrlPageDown,
  ShiftTab,
  Break,            // Ctrl-Break: acts like Ctrl-C
  Function,         // F1 to F12 without a modifier: no effect
  Refused,          // the refused group: F-keys with Shift/Ctrl/Alt, Alt with a letter, digit, - or =,
                    // Ctrl-PrtSc, Ctrl-2 and the like
  Ignored,          // any other key
  ScreenChanged,    // no key: the terminal was resized, or the run resumed after a stop, while a key
                    // was awaited; the console looks at the screen again (FollowScreen)
};

struct Key {
  KeyId id = KeyId::Ignored;
  std::uint8_t code = 0;  // for KeyId::Character only

  static constexpr Key Char(std::uint8_t c) { return Key{KeyId::Character, c}; }
  friend constexpr bool operator==(Key, Key) = default;
};

}  // namespace velmoras
