// Key events to keys. The rules are those of the terminal's sequences: the navigation keys take Ctrl
// and lose their meaning with Alt, Up and Down ignore every modifier, Insert and Delete are ignored
// with one, a function key with any modifier is refused, and so is Alt with a letter, a digit, minus
// or equals.
#include "platform/windows_keys.h"

#include <cstdint>

#include "platform/glyphs.h"

namespace velmoras {
namespace {

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

Modifiers ModifiersOf(DWORD state) {
  Modifiers m;
  m.shift = (state & SHIFT_PRESSED) != 0;
  m.ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  m.alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  return m;
}

constexpr Key Id(KeyId id) { return Key{id, 0}; }

// Keys that only change the others, and the keys of the system: never a key of their own.
bool IsModifierOnly(WORD vk) {
  switch (vk) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT:
    case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_CAPITAL:
    case VK_NUMLOCK: case VK_SCROLL: case VK_LWIN: case VK_RWIN:
      return true;
    default:
      return false;
  }
}

// The navigation keys with their Ctrl forms; Shift alone changes nothing, Alt makes another key.
Key Navigation(KeyId plain, KeyId withCtrl, Modifiers m) {
  if (m.ctrl) return Id(withCtrl);
  if (m.alt) return Id(KeyId::Ignored);
  return Id(plain);
}

// The code of a typed character: its own below 128, the code page 437 code that shows it above.
Key CharacterKey(wchar_t c) {
  if (c < 128)
    return Key::Char(static_cast<std::uint8_t>(c));
  if (c >= 0xD800 && c <= 0xDFFF)
    return Id(KeyId::Ignored);  // half of a character outside the code page's reach
  const std::optional<std::uint8_t> code = CodeOfGlyph(static_cast<char32_t>(c));
  return code ? Key::Char(*code) : Id(KeyId::Ignored);
}

bool IsAltRefused(wchar_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '=';
}

// The control code of Ctrl with a key whose layout gave no character (the codes a terminal sends
// for them); nullopt when Ctrl with that key has none.
std::optional<std::uint8_t> ControlCodeOf(WORD vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<std::uint8_t>(vk - 'A' + 1);
  switch (vk) {
    case '2': case VK_SPACE: return 0;  // Ctrl-2, Ctrl-@, Ctrl-Space
    case '6': return 30;                // Ctrl-^
    case VK_OEM_MINUS: return 31;       // Ctrl-_
    case VK_OEM_4: return 27;           // Ctrl-[
    case VK_OEM_5: return 28;           // Ctrl-backslash
    case VK_OEM_6: return 29;           // Ctrl-]
    default: return std::nullopt;
  }
}

// A key with a meaning of its own whatever character the layout gives it.
std::optional<Key> NamedKey(WORD vk, Modifiers m) {
  switch (vk) {
    case VK_LEFT: return Navigation(KeyId::Left, KeyId::CtrlLeft, m);
    case VK_RIGHT: return Navigation(KeyId::Right, KeyId::CtrlRight, m);
    case VK_HOME: return Navigation(KeyId::Home, KeyId::CtrlHome, m);
    case VK_END: return Navigation(KeyId::End, KeyId::CtrlEnd, m);
    case VK_PRIOR: return Navigation(KeyId::PageUp, KeyId::CtrlPageUp, m);
    case VK_NEXT: return Navigation(KeyId::PageDown, KeyId::CtrlPageDown, m);
    case VK_UP: return Id(KeyId::Up);
    case VK_DOWN: return Id(KeyId::Down);
    case VK_INSERT: return Id(m.shift || m.ctrl || m.alt ? KeyId::Ignored : KeyId::Insert);
    case VK_DELETE: return Id(m.shift || m.ctrl || m.alt ? KeyId::Ignored : KeyId::Delete);
    case VK_CANCEL: return Id(KeyId::Break);  // Ctrl-Break
    case VK_SNAPSHOT: return Id(m.ctrl ? KeyId::Refused : KeyId::Ignored);  // Ctrl-PrtSc
    case VK_CLEAR: return Id(KeyId::Ignored);  // the keypad's middle key
    case VK_TAB:
      if (m.alt || m.ctrl) return Id(KeyId::Ignored);
      return m.shift ? Id(KeyId::ShiftTab) : Key::Char(9);
    case VK_RETURN: return m.alt ? Id(KeyId::Ignored) : Key::Char(13);
    case VK_BACK: return m.alt ? Id(KeyId::Ignored) : Key::Char(8);
    case VK_ESCAPE: return m.alt ? Id(KeyId::Ignored) : Key::Char(27);
    default: break;
  }
  if (vk >= VK_F1 && vk <= VK_F12)
    return Id(m.shift || m.ctrl || m.alt ? KeyId::Refused : KeyId::Function);
  if (vk >= VK_F13 && vk <= VK_F24)
    return Id(KeyId::Refused);
  return std::nullopt;
}

}  // namespace

std::optional<Key> DecodeKeyEvent(const KEY_EVENT_RECORD& event) {
  const WORD vk = event.wVirtualKeyCode;
  const wchar_t c = event.uChar.UnicodeChar;
  if (!event.bKeyDown) {
    // Alt let go after a code typed on the keypad: the character of that code comes with it.
    if (vk == VK_MENU && c != 0)
      return CharacterKey(c);
    return std::nullopt;
  }
  if (IsModifierOnly(vk))
    return std::nullopt;
  const Modifiers m = ModifiersOf(event.dwControlKeyState);
  if (const std::optional<Key> named = NamedKey(vk, m))
    return named;
  // Ctrl with Alt that gives a character is AltGr: the character as typed.
  if (m.alt && !(m.ctrl && c != 0)) {
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
      return std::nullopt;  // a digit of an Alt-and-keypad code: the character comes when Alt is let go
    const bool refused = c != 0 ? IsAltRefused(c)
                                : (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') ||
                                      vk == VK_OEM_MINUS || vk == VK_OEM_PLUS;
    return Id(refused ? KeyId::Refused : KeyId::Ignored);
  }
  if (c != 0)
    return CharacterKey(c);
  if (m.ctrl)
    if (const std::optional<std::uint8_t> code = ControlCodeOf(vk))
      return Key::Char(*code);
  return Id(KeyId::Ignored);
}

}  // namespace velmoras
