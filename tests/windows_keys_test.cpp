// The Windows console's key events, as the console records them, and the keys they decode to: each
// key a terminal can also send decodes to the key of the terminal's bytes for it.
#include "platform/windows_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/key_decoder.h"

namespace velmoras {
namespace {

using namespace std::literals;

constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kEnhanced = ENHANCED_KEY;  // the keys of the separate cursor and editing blocks

KEY_EVENT_RECORD Event(WORD vk, wchar_t c, DWORD state = 0, bool down = true) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = down;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = vk;
  event.wVirtualScanCode = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  event.uChar.UnicodeChar = c;
  event.dwControlKeyState = state;
  return event;
}

struct Pair {
  KEY_EVENT_RECORD event;
  std::string_view bytes;  // what a terminal (xterm, tmux) sends for the same key
};

// One key a line: the console's record and the terminal's bytes for it.
const Pair kSameAsTerminal[] = {
    // Characters and the control codes typed with Ctrl.
    {Event('A', L'a'), "a"}, {Event('A', L'A', kShift), "A"}, {Event(VK_RETURN, L'\r'), "\r"},
    {Event(VK_RETURN, L'\n', kCtrl), "\r"}, {Event(VK_TAB, L'\t'), "\t"},
    {Event(VK_TAB, L'\t', kShift), "\x1b[Z"}, {Event(VK_BACK, L'\b'), "\x7f"},
    {Event(VK_BACK, 0x7F, kCtrl), "\x08"}, {Event(VK_ESCAPE, 0x1B), "\x1b"},
    {Event('C', 3, kCtrl), "\x03"}, {Event('Z', 26, kCtrl), "\x1a"},
    {Event(VK_OEM_5, 0x1C, kCtrl), "\x1c"}, {Event(VK_OEM_6, 0x1D, kCtrl), "\x1d"},
    {Event('2', 0, kCtrl), "\0"sv}, {Event('6', 0x1E, kCtrl | kShift), "\x1e"},
    {Event(VK_OEM_MINUS, 0x1F, kCtrl | kShift), "\x1f"}, {Event(VK_NUMPAD4, L'4'), "4"},
    {Event(VK_SPACE, L' '), " "},
    // Characters above 127: the code page 437 code of their glyph, or none.
    {Event(VK_OEM_7, L'\u00e9'), "\xc3\xa9"}, {Event('E', L'\u20ac', kCtrl | RIGHT_ALT_PRESSED),
                                               "\xe2\x82\xac"},
    {Event('Q', L'@', kCtrl | RIGHT_ALT_PRESSED), "@"},  // AltGr on a German keyboard
    // The cursor block: Ctrl makes the Ctrl keys, Shift changes nothing, Alt makes another key.
    {Event(VK_LEFT, 0, kEnhanced), "\x1b[D"}, {Event(VK_LEFT, 0, kEnhanced | kCtrl), "\x1b[1;5D"},
    {Event(VK_LEFT, 0, kEnhanced | kShift), "\x1b[1;2D"}, {Event(VK_LEFT, 0, kEnhanced | kAlt), "\x1b[1;3D"},
    {Event(VK_RIGHT, 0, kEnhanced), "\x1b[C"}, {Event(VK_RIGHT, 0, kEnhanced | kCtrl), "\x1b[1;5C"},
    {Event(VK_UP, 0, kEnhanced), "\x1b[A"}, {Event(VK_UP, 0, kEnhanced | kCtrl), "\x1b[1;5A"},
    {Event(VK_DOWN, 0, kEnhanced), "\x1b[B"}, {Event(VK_LEFT, 0), "\x1b[D"},  // the keypad's 4
    {Event(VK_HOME, 0, kEnhanced), "\x1b[H"}, {Event(VK_HOME, 0, kEnhanced | kCtrl), "\x1b[1;5H"},
    {Event(VK_END, 0, kEnhanced), "\x1b[F"}, {Event(VK_END, 0, kEnhanced | kCtrl), "\x1b[1;5F"},
    {Event(VK_PRIOR, 0, kEnhanced), "\x1b[5~"}, {Event(VK_PRIOR, 0, kEnhanced | kCtrl), "\x1b[5;5~"},
    {Event(VK_NEXT, 0, kEnhanced), "\x1b[6~"}, {Event(VK_NEXT, 0, kEnhanced | kCtrl), "\x1b[6;5~"},
    {Event(VK_INSERT, 0, kEnhanced), "\x1b[2~"}, {Event(VK_DELETE, 0, kEnhanced), "\x1b[3~"},
    {Event(VK_DELETE, 0, kEnhanced | kCtrl), "\x1b[3;5~"},
    // Function keys: alone no effect, with any modifier refused.
    {Event(VK_F1, 0), "\x1bOP"}, {Event(VK_F5, 0), "\x1b[15~"}, {Event(VK_F12, 0), "\x1b[24~"},
    {Event(VK_F1, 0, kShift), "\x1b[1;2P"}, {Event(VK_F1, 0, kAlt), "\x1b[1;3P"},
    {Event(VK_F5, 0, kCtrl), "\x1b[15;5~"}, {Event(VK_F13, 0), "\x1b[25~"},
    // Alt with a letter, a digit, minus or equals is refused; with another key it is no key.
    {Event('A', L'a', kAlt), "\x1b" "a"}, {Event('1', L'1', kAlt), "\x1b" "1"},
    {Event(VK_OEM_MINUS, L'-', kAlt), "\x1b-"}, {Event(VK_OEM_PLUS, L'=', kAlt), "\x1b="},
    {Event(VK_OEM_PERIOD, L'.', kAlt), "\x1b."},
};

TEST(WindowsKeys, EachKeyDecodesAsTheTerminalsBytesForIt) {
  for (const Pair& p : kSameAsTerminal) {
    const DecodedKey terminal = DecodeKey(p.bytes, true, true);
    ASSERT_EQ(terminal.status, DecodedKey::Status::Key) << testing::PrintToString(p.bytes);
    const std::optional<Key> key = DecodeKeyEvent(p.event);
    ASSERT_TRUE(key.has_value()) << testing::PrintToString(p.bytes);
    EXPECT_EQ(*key, terminal.key) << "vk " << p.event.wVirtualKeyCode << " for "
                                  << testing::PrintToString(p.bytes);
  }
}

constexpr Key Id(KeyId id) { return Key{id, 0}; }

struct Case {
  KEY_EVENT_RECORD event;
  std::optional<Key> key;
  const char* what;
};

// Keys and events that only the console has.
const Case kConsoleOnly[] = {
    {Event(VK_CANCEL, 3, kCtrl | kEnhanced), Id(KeyId::Break), "Ctrl-Break"},
    {Event(VK_SNAPSHOT, 0, kCtrl | kEnhanced), Id(KeyId::Refused), "Ctrl-PrtSc"},
    {Event(VK_SNAPSHOT, 0, kEnhanced), Id(KeyId::Ignored), "PrtSc"},
    {Event('A', 0, kCtrl), Key::Char(1), "Ctrl-A from a layout that gives no character"},
    {Event(VK_CLEAR, 0), Id(KeyId::Ignored), "the keypad's 5 without Num Lock"},
    {Event('A', L'a', 0, false), std::nullopt, "a key let go"},
    {Event(VK_SHIFT, 0, kShift), std::nullopt, "Shift alone"},
    {Event(VK_CONTROL, 0, kCtrl), std::nullopt, "Ctrl alone"},
    {Event(VK_MENU, 0, kAlt), std::nullopt, "Alt alone"},
    {Event(VK_NUMPAD1, 0, kAlt), std::nullopt, "a digit of an Alt-and-keypad code"},
    {Event(VK_MENU, L'\u00e9', 0, false), Key::Char(0x82), "Alt let go after Alt-0233"},
    {Event(VK_VOLUME_UP, 0, kEnhanced), Id(KeyId::Ignored), "a media key"},
};

TEST(WindowsKeys, KeysAndEventsOfTheConsoleAlone) {
  for (const Case& c : kConsoleOnly)
    EXPECT_EQ(DecodeKeyEvent(c.event), c.key) << c.what;
}

}  // namespace
}  // namespace velmoras
