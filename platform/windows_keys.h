// Turning the Windows console's key events into keys: virtual-key codes, the characters the keyboard
// layout gives them, and the state of Shift, Ctrl and Alt, decoded to the same keys as a terminal's
// bytes give (platform/key_decoder.h).
#pragma once

#include <windows.h>

#include <optional>

#include "platform/key.h"

namespace velmoras {

// The key of one key event; nullopt for an event that is no key (a key let go, Shift or another
// modifier pressed alone, a digit of an Alt-and-keypad code still being typed). The event stands for
// wRepeatCount presses of that key (at least one): the caller takes the key that many times.
// The Unicode character of a key of 128 and above becomes the code page 437 code that shows it,
// Ignored when there is none. Never fails.
std::optional<Key> DecodeKeyEvent(const KEY_EVENT_RECORD& event);

}  // namespace velmoras
