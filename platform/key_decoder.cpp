// Bytes to keys. Modifiers in CSI parameters follow xterm: 1 + Shift 1 + Alt 2 + Ctrl 4.
#include "platform/key_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/glyphs.h"

namespace velmoras {
namespace {

constexpr char kEsc = '\x1b';
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

using Status = DecodedKey::Status;

DecodedKey Make(Key key, std::size_t length) { return {Status::Key, key, length}; }
DecodedKey Id(KeyId id, std::size_t length) { return Make(Key{id, 0}, length); }
DecodedKey Skip(std::size_t length) { return {Status::Skip, Key{}, length}; }
constexpr DecodedKey kPartial{Status::Partial, Key{}, 0};

// Length of the UTF-8 sequence that lead starts; 0 for a byte that starts none.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A character of 128 and above at the start of bytes.
DecodedKey DecodeHighCharacter(std::string_view bytes, bool utf8, bool complete) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (!utf8)
    return Make(Key::Char(lead), 1);
  const std::size_t length = Utf8Length(lead);
  if (length == 0)
    return Skip(1);
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size())
      return complete ? Skip(i) : kPartial;
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80)
      return Skip(i);
    c = (c << 6) | (next & 0x3F);
  }
  const std::optional<std::uint8_t> code = CodeOfGlyph(c);
  return code ? Make(Key::Char(*code), length) : Id(KeyId::Ignored, length);
}

// The navigation keys with their Ctrl forms; Shift alone changes nothing, Alt makes another key.
KeyId Navigation(KeyId plain, KeyId withCtrl, int modifiers) {
  if (modifiers & kCtrl) return withCtrl;
  if (modifiers & kAlt) return KeyId::Ignored;
  return plain;
}

// A function key F1 to F12: alone it has no effect; with any modifier it is refused.
KeyId FunctionKey(int modifiers) { return modifiers == 0 ? KeyId::Function : KeyId::Refused; }

// The key of a cursor or function key named by its final letter (CSI or SS3), or Ignored.
std::optional<KeyId> LetterKey(char final, int modifiers) {
  switch (final) {
    case 'A': return KeyId::Up;
    case 'B': return KeyId::Down;
    case 'C': return Navigation(KeyId::Right, KeyId::CtrlRight, modifiers);
    case 'D': return Navigation(KeyId::Left, KeyId::CtrlLeft, modifiers);
    case 'H': return Navigation(KeyId::Home, KeyId::CtrlHome, modifiers);
    case 'F': return Navigation(KeyId::End, KeyId::CtrlEnd, modifiers);
    case 'P': case 'Q': case 'R': case 'S': return FunctionKey(modifiers);
    case 'Z': return KeyId::ShiftTab;
    case 'c': return KeyId::CtrlRight;  // rxvt's Ctrl-Right, SS3 c
    case 'd': return KeyId::CtrlLeft;   // rxvt's Ctrl-Left, SS3 d
    case 'E': return KeyId::Ignored;    // the keypad's middle key
    default: return std::nullopt;
  }
}

// The key of "CSI n ~" (and rxvt's ^ $ @ forms, which carry the modifier in the final byte).
std::optional<KeyId> TildeKey(int n, int modifiers) {
  switch (n) {
    case 1: case 7: return Navigation(KeyId::Home, KeyId::CtrlHome, modifiers);
    case 4: case 8: return Navigation(KeyId::End, KeyId::CtrlEnd, modifiers);
    case 2: return modifiers == 0 ? KeyId::Insert : KeyId::Ignored;
    case 3: return modifiers == 0 ? KeyId::Delete : KeyId::Ignored;
    case 5: return Navigation(KeyId::PageUp, KeyId::CtrlPageUp, modifiers);
    case 6: return Navigation(KeyId::PageDown, KeyId::CtrlPageDown, modifiers);
    case 11: case 12: case 13: case 14: case 15:  // F1 to F5
    case 17: case 18: case 19: case 20: case 21:  // F6 to F10
    case 23: case 24:                             // F11, F12
      return FunctionKey(modifiers);
    case 25: case 26: case 28: case 29: case 31: case 32: case 33: case 34:
      return KeyId::Refused;  // F13 to F20: the Linux console's Shift-F3 to Shift-F10
    default: return std::nullopt;
  }
}

struct Parameters {
  std::vector<int> values;  // empty parameters count as 0
  bool plain = true;        // digits and semicolons only: no private marker, no sub-parameters
};

Parameters Parse(std::string_view text) {
  Parameters p;
  if (text.empty())
    return p;
  p.values.push_back(0);
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (p.values.back() < 100000)
        p.values.back() = p.values.back() * 10 + (c - '0');
    } else if (c == ';') {
      p.values.push_back(0);
    } else {
      p.plain = false;
    }
  }
  return p;
}

// Modifier bits from the second parameter (xterm's 1 + bits); 0 when absent.
int Modifiers(const Parameters& p) {
  if (p.values.size() < 2 || p.values[1] < 1)
    return 0;
  return (p.values[1] - 1) & (kShift | kAlt | kCtrl);
}

// A complete CSI sequence of `length` bytes: parameters, intermediates and the final byte.
DecodedKey CsiKey(std::string_view parameters, std::string_view intermediates, char final,
                  std::size_t length) {
  const Parameters p = Parse(parameters);
  if (!p.plain || !intermediates.empty())
    return Skip(length);  // replies to queries (DA, DECRQM), mouse reports, kitty forms
  const int modifiers = Modifiers(p);
  const int first = p.values.empty() ? 0 : p.values[0];
  if (p.values.size() > 2)
    return Skip(length);
  std::optional<KeyId> id;
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    const int extra = final == '^' ? kCtrl : final == '$' ? kShift : final == '@' ? kCtrl | kShift : 0;
    id = TildeKey(first, modifiers | extra);
  } else if (final == 'R' && p.values.size() == 2) {
    // A cursor position report that came late looks like F3 with a modifier: only row 1 with a
    // modifier in the second place is taken as a key.
    if (first == 1 && modifiers != 0)
      id = KeyId::Refused;
  } else if (p.values.empty() || first == 1) {
    id = LetterKey(final, modifiers);
  }
  if (id)
    return Id(*id, length);
  return Skip(length);
}

// ESC [ ...: a CSI sequence, or the Linux console's ESC [ [ A to E for F1 to F5.
DecodedKey DecodeCsi(std::string_view bytes, bool complete) {
  if (bytes.size() < 3)
    return complete ? Id(KeyId::Ignored, bytes.size()) : kPartial;  // Alt-[ alone
  if (bytes[2] == 'M') {  // an X10 mouse report: button, column and line as one byte each
    constexpr std::size_t kReport = 6;
    if (bytes.size() < kReport && !complete)
      return kPartial;
    return Skip(std::min(bytes.size(), kReport));
  }
  if (bytes[2] == '[') {
    if (bytes.size() < 4)
      return complete ? Skip(3) : kPartial;
    return bytes[3] >= 'A' && bytes[3] <= 'E' ? Id(KeyId::Function, 4) : Skip(4);
  }
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F)
    ++i;
  const std::size_t parametersEnd = i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F)
    ++i;
  if (i == bytes.size())
    return complete ? Skip(i) : kPartial;
  const auto final = static_cast<unsigned char>(bytes[i]);
  if (final < 0x40 || final > 0x7E)
    return Skip(i);  // broken off: the byte that broke it is decoded on its own
  return CsiKey(bytes.substr(2, parametersEnd - 2), bytes.substr(parametersEnd, i - parametersEnd),
                static_cast<char>(final), i + 1);
}

// The keypad in application mode (DECKPAM, left on by another program or set by the terminal):
// SS3 and a letter for each key, which counts as the key it is labelled with.
std::optional<Key> KeypadKey(char final) {
  if (final >= 'p' && final <= 'y')
    return Key::Char(static_cast<std::uint8_t>('0' + (final - 'p')));
  switch (final) {
    case 'M': return Key::Char(13);  // Enter
    case 'n': return Key::Char('.');
    case 'l': return Key::Char(',');
    case 'j': return Key::Char('*');
    case 'k': return Key::Char('+');
    case 'm': return Key::Char('-');
    case 'o': return Key::Char('/');
    case 'X': return Key::Char('=');
    case 'I': return Key::Char(9);  // Tab
    case ' ': return Key::Char(' ');
    default: return std::nullopt;
  }
}

// ESC O x: SS3 cursor, function and keypad keys; a modifier may stand before x (ESC O 5 D).
DecodedKey DecodeSs3(std::string_view bytes, bool complete) {
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9')
    ++i;
  if (i == bytes.size()) {
    if (!complete)
      return kPartial;
    return i == 2 ? Id(KeyId::Refused, 2) : Skip(i);  // ESC O alone: Alt-O
  }
  if (const std::optional<Key> keypad = KeypadKey(bytes[i]))
    return Make(*keypad, i + 1);
  const int modifiers = i > 2 ? Modifiers(Parse("1;" + std::string(bytes.substr(2, i - 2)))) : 0;
  if (const std::optional<KeyId> id = LetterKey(bytes[i], modifiers))
    return Id(*id, i + 1);
  return Skip(i + 1);
}

bool IsAltRefused(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '=';
}

// ESC and the byte that opens a control string: OSC ], DCS P, SOS X, PM ^, APC _.
bool OpensString(unsigned char c) { return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_'; }

// A control string from its opening ESC to its terminator (ST = ESC \, or BEL), skipped whole. Not
// terminated when no more bytes follow: it was Alt with the opening key, typed.
std::optional<DecodedKey> DecodeString(std::string_view bytes, bool complete) {
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] == '\a')
      return Skip(i + 1);
    if (bytes[i] == kEsc) {
      if (i + 1 == bytes.size())
        break;
      if (bytes[i + 1] == '\\')
        return Skip(i + 2);
    }
  }
  if (!complete)
    return kPartial;
  return std::nullopt;
}

DecodedKey DecodeEscape(std::string_view bytes, bool utf8, bool complete) {
  if (bytes.size() == 1)
    return complete ? Make(Key::Char(27), 1) : kPartial;
  const auto next = static_cast<unsigned char>(bytes[1]);
  if (OpensString(next) && bytes.size() > 2)
    if (const std::optional<DecodedKey> string = DecodeString(bytes, complete))
      return *string;
  if (next == '[')
    return DecodeCsi(bytes, complete);
  if (next == 'O')
    return DecodeSs3(bytes, complete);
  if (next == 0x1B)
    return Make(Key::Char(27), 1);  // Esc typed twice, or an Alt form that follows
  if (IsAltRefused(next))
    return Id(KeyId::Refused, 2);
  if (next >= 0x80 && utf8) {  // Alt with a non-ASCII character: one key, no effect
    const DecodedKey character = DecodeHighCharacter(bytes.substr(1), utf8, complete);
    if (character.status == Status::Partial)
      return kPartial;
    return Id(KeyId::Ignored, 1 + character.length);
  }
  return Id(KeyId::Ignored, 2);  // Alt with any other key
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes, bool utf8, bool complete) {
  if (bytes.empty())
    return kPartial;
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 0x1B)
    return DecodeEscape(bytes, utf8, complete);
  if (first == 0x7F)
    return Make(Key::Char(8), 1);  // Backspace as most terminals send it
  if (first >= 0x80)
    return DecodeHighCharacter(bytes, utf8, complete);
  return Make(Key::Char(first), 1);
}

namespace {

bool IsDigits(std::string_view s) {
  if (s.empty())
    return false;
  for (const char c : s)
    if (c < '0' || c > '9')
      return false;
  return true;
}

int Number(std::string_view digits) { return std::atoi(std::string(digits).c_str()); }

}  // namespace

std::size_t TakeReplies(std::string_view bytes, TerminalReplies& replies, std::string& keys) {
  std::size_t i = 0;
  while (i < bytes.size() && !replies.cursorLine) {
    if (bytes[i] != kEsc) {
      keys += bytes[i++];
      continue;
    }
    if (i + 1 == bytes.size())
      return i;
    if (bytes[i + 1] == 'P') {  // DCS ... ST
      const std::size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string_view::npos)
        return i;
      const std::string_view body = bytes.substr(i + 2, end - i - 2);
      if (body.starts_with("1$r") && body.ends_with(" q") && IsDigits(body.substr(3, body.size() - 5)))
        replies.shape = Number(body.substr(3, body.size() - 5));
      else
        keys.append(bytes.substr(i, end + 2 - i));  // no reply of ours: the key decoder skips it
      i = end + 2;
      continue;
    }
    if (bytes[i + 1] != '[') {
      keys += bytes[i++];
      continue;
    }
    std::size_t j = i + 2;
    while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x3F)
      ++j;
    if (j == bytes.size())
      return i;
    const std::string_view body = bytes.substr(i + 2, j - i - 2);
    const char final = bytes[j];
    const std::size_t semicolon = body.find(';');
    if (final == 'R' && semicolon != std::string_view::npos && IsDigits(body.substr(0, semicolon)) &&
        IsDigits(body.substr(semicolon + 1))) {
      replies.cursorLine = Number(body.substr(0, semicolon));
      replies.cursorColumn = Number(body.substr(semicolon + 1));
    } else if (final == 'y' && body.starts_with("?25;") && body.ends_with("$")) {
      replies.hidden = body == "?25;2$";
    } else {
      keys.append(bytes.substr(i, j + 1 - i));
    }
    i = j + 1;
  }
  keys.append(bytes.substr(i));
  return bytes.size();
}

}  // namespace velmoras
