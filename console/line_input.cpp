// The key table, the line editor and InputReal.
#include "console/line_input.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/entry_display.h"
#include "console/entry_echo.h"
#include "console/scan_number.h"
#include "errors/run_time_error.h"

namespace velmoras {
namespace {

constexpr std::uint8_t kTabWidth = 8;
constexpr std::string_view kPrompt = "? ";

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool StartsWord(const std::string& text, std::size_t i) {
  return IsWordCharacter(text[i]) && (i == 0 || !IsWordCharacter(text[i - 1]));
}

Edit Changed(std::size_t from) { return Edit{EditResult::Changed, from}; }
constexpr Edit kMoved{EditResult::Moved, 0};
constexpr Edit kNothing{EditResult::Nothing, 0};
constexpr Edit kBell{EditResult::Bell, 0};

Edit DeleteAt(EntryLine& line, std::size_t i) {
  line.text.erase(i, 1);
  return Changed(i);
}

// What a key does to the line being typed.
enum class KeyAction : std::uint8_t {
  Character,   // enters itself at the cursor, by the rules for characters
  EndLine,     // ends the line
  Break,       // breaks off the run
  Backspace,   // deletes the character before the cursor; at the start, the one under it
  Delete,      // deletes the character under the cursor
  Left,        // cursor one character left
  Right,       // cursor one character right; at the end of the text, enters a space
  WordLeft,    // cursor to the start of the nearest word before it, or of the text
  WordRight,   // cursor to the start of the nearest word after it, or to the end of the text
  Home,        // cursor to the start of the text
  End,         // cursor to the end of the text
  EraseToEnd,  // deletes from the cursor to the end of the text
  EraseAll,    // erases the whole text
  SwitchMode,  // switches between overwrite and insert mode
  Tab,         // enters spaces up to the next multiple of 8 from the start of the text
  LineFeed,    // switches insert mode off, nothing else
  NoEffect,    // nothing, insert mode kept
  Bell,        // refused: the bell sounds
  Ignored,     // nothing
};

// One row of the key table for a control code, typed with Ctrl or read from standard input.
struct ControlKey {
  std::uint8_t code;
  KeyAction action;
  const char* note;  // how the key is typed, and the key it stands for
};

// The key table for the codes 0 to 31, one row a code in code order. Codes 32 to 255 enter
// themselves; the keys that have no code are mapped in ActionOf.
constexpr ControlKey kControlKeys[] = {
    {0, KeyAction::Bell, "Ctrl-2"},
    {1, KeyAction::Character, "Ctrl-A"},
    {2, KeyAction::WordLeft, "Ctrl-B, as Ctrl-Left"},
    {3, KeyAction::Break, "Ctrl-C"},
    {4, KeyAction::Character, "Ctrl-D"},
    {5, KeyAction::EraseToEnd, "Ctrl-E, as Ctrl-End"},
    {6, KeyAction::WordRight, "Ctrl-F, as Ctrl-Right"},
    {7, KeyAction::Bell, "Ctrl-G"},
    {8, KeyAction::Backspace, "Backspace, Ctrl-H"},
    {9, KeyAction::Tab, "Tab, Ctrl-I"},
    {10, KeyAction::LineFeed, "Ctrl-J, line feed: a line ends only at a carriage return"},
    {11, KeyAction::Home, "Ctrl-K, as Home"},
    {12, KeyAction::Bell, "Ctrl-L"},
    {13, KeyAction::EndLine, "Enter, Ctrl-M, carriage return"},
    {14, KeyAction::End, "Ctrl-N, as End"},
    {15, KeyAction::Character, "Ctrl-O"},
    {16, KeyAction::Character, "Ctrl-P"},
    {17, KeyAction::Character, "Ctrl-Q"},
    {18, KeyAction::SwitchMode, "Ctrl-R, as Ins"},
    {19, KeyAction::Character, "Ctrl-S"},
    {20, KeyAction::NoEffect, "Ctrl-T"},
    {21, KeyAction::EraseAll, "Ctrl-U, as Esc"},
    {22, KeyAction::Character, "Ctrl-V"},
    {23, KeyAction::Character, "Ctrl-W"},
    {24, KeyAction::Character, "Ctrl-X"},
    {25, KeyAction::Character, "Ctrl-Y"},
    {26, KeyAction::Character, "Ctrl-Z"},
    {27, KeyAction::EraseAll, "Esc"},
    {28, KeyAction::Right, "Ctrl-\\, as Right"},
    {29, KeyAction::Left, "Ctrl-], as Left"},
    {30, KeyAction::Bell, "Ctrl-^"},
    {31, KeyAction::Bell, "Ctrl-_"},
};

constexpr bool InCodeOrder() {
  for (std::size_t i = 0; i < std::size(kControlKeys); ++i)
    if (kControlKeys[i].code != i)
      return false;
  return std::size(kControlKeys) == 32;
}
static_assert(InCodeOrder(), "one row for each control code, in code order");

// The control codes that enter themselves, one bit a code: the table's Character rows.
constexpr std::uint32_t kEnteredControlCodes = [] {
  std::uint32_t mask = 0;
  for (const ControlKey& key : kControlKeys)
    if (key.action == KeyAction::Character)
      mask |= std::uint32_t{1} << key.code;
  return mask;
}();

// Whether the character with this code enters itself, as ActionOf says for it.
constexpr bool EntersItself(std::uint8_t code) {
  return code >= std::size(kControlKeys) || ((kEnteredControlCodes >> code) & 1) != 0;
}

// The rest of the key table: the keys that have no character code.
KeyAction ActionOf(Key key) {
  switch (key.id) {
    case KeyId::Character:
      return key.code < std::size(kControlKeys) ? kControlKeys[key.code].action
                                                : KeyAction::Character;
    case KeyId::Left: return KeyAction::Left;
    case KeyId::Right: return KeyAction::Right;
    case KeyId::CtrlLeft: return KeyAction::WordLeft;
    case KeyId::CtrlRight: return KeyAction::WordRight;
    case KeyId::Home: return KeyAction::Home;
    case KeyId::End: return KeyAction::End;
    case KeyId::CtrlEnd: return KeyAction::EraseToEnd;
    case KeyId::Insert: return KeyAction::SwitchMode;
    case KeyId::Delete: return KeyAction::Delete;
    case KeyId::Break: return KeyAction::Break;  // Ctrl-Break, as Ctrl-C
    case KeyId::Function: return KeyAction::NoEffect;  // F1 to F12
    case KeyId::Up: case KeyId::Down: case KeyId::PageUp: case KeyId::PageDown:
    case KeyId::CtrlHome: case KeyId::CtrlPageUp: case KeyId::CtrlPageDown:
    case KeyId::ShiftTab: case KeyId::Refused:
      return KeyAction::Bell;
    case KeyId::Ignored: case KeyId::ScreenChanged: return KeyAction::Ignored;
  }
  return KeyAction::Ignored;
}

}  // namespace

bool IsEnteredCharacter(Key key) { return key.id == KeyId::Character && EntersItself(key.code); }

Edit EnterCharacters(EntryLine& line, std::string_view group) {
  const std::size_t length = line.text.size();
  const std::size_t newLength =
      line.insertMode ? length + group.size() : std::max(length, line.cursor + group.size());
  if (newLength > kLongestEntry)
    return kBell;
  const std::size_t from = line.cursor;
  if (line.insertMode)
    line.text.insert(line.cursor, group);
  else
    line.text.replace(line.cursor, std::min(group.size(), length - line.cursor), group);
  line.cursor += group.size();
  return Changed(from);
}

Edit ApplyKey(EntryLine& line, Key key) {
  std::string& text = line.text;
  const KeyAction action = ActionOf(key);
  switch (action) {  // the moves, the erasures, Enter and the break switch insert mode off first
    case KeyAction::EndLine: case KeyAction::Break: case KeyAction::Left: case KeyAction::Right:
    case KeyAction::WordLeft: case KeyAction::WordRight: case KeyAction::Home: case KeyAction::End:
    case KeyAction::EraseToEnd: case KeyAction::EraseAll: case KeyAction::LineFeed:
      line.insertMode = false;
      break;
    default:
      break;
  }
  switch (action) {
    case KeyAction::Character:
      return EnterCharacters(line, std::string_view(reinterpret_cast<const char*>(&key.code), 1));
    case KeyAction::EndLine: return Edit{EditResult::Enter, 0};
    case KeyAction::Break: return Edit{EditResult::Break, 0};
    case KeyAction::Backspace:
      if (line.cursor > 0)
        return DeleteAt(line, --line.cursor);
      return text.empty() ? kNothing : DeleteAt(line, 0);
    case KeyAction::Delete:
      return line.cursor < text.size() ? DeleteAt(line, line.cursor) : kNothing;
    case KeyAction::Left:
      if (line.cursor > 0)
        --line.cursor;
      return kMoved;
    case KeyAction::Right:
      if (line.cursor == text.size())
        return EnterCharacters(line, " ");
      ++line.cursor;
      return kMoved;
    case KeyAction::WordLeft: {
      std::size_t i = line.cursor;
      while (i > 0 && !StartsWord(text, --i)) {}
      line.cursor = i;
      return kMoved;
    }
    case KeyAction::WordRight: {
      std::size_t i = line.cursor;
      while (i < text.size() && !StartsWord(text, ++i)) {}
      line.cursor = std::min(i, text.size());
      return kMoved;
    }
    case KeyAction::Home: line.cursor = 0; return kMoved;
    case KeyAction::End: line.cursor = text.size(); return kMoved;
    case KeyAction::EraseToEnd:
      text.erase(line.cursor);
      return Changed(line.cursor);
    case KeyAction::EraseAll:
      text.clear();
      line.cursor = 0;
      return Changed(0);
    case KeyAction::SwitchMode: line.insertMode = !line.insertMode; return kMoved;
    case KeyAction::Tab:  // entered as characters, so in overwrite mode they replace
      return EnterCharacters(line, std::string(kTabWidth - line.cursor % kTabWidth, ' '));
    case KeyAction::Bell: return kBell;
    case KeyAction::LineFeed: case KeyAction::NoEffect: case KeyAction::Ignored: return kNothing;
  }
  return kNothing;
}

namespace {

// The length of the whole line that input begins with, when it is plain: at most 255 bytes, each 32
// or more, then the carriage return (not counted). Nothing for any other input, a line cut off by the
// end of input among them.
std::optional<std::size_t> PlainLineLength(std::string_view input) {
  const std::size_t most = std::min(input.size(), kLongestEntry + 1);
  for (std::size_t i = 0; i < most; ++i) {
    const auto byte = static_cast<std::uint8_t>(input[i]);
    if (byte >= 32)
      continue;
    if (byte != '\r')
      return std::nullopt;
    return i;
  }
  return std::nullopt;
}

// Where the keys of one line come from: the keyboard, or the bytes of a redirected standard input.
// The bytes are taken from the platform's read-ahead a run at a time, and given back as taken when
// the line is done, however it ends. One key read too far while gathering a group is held back for
// the next turn.
class KeySource {
 public:
  KeySource(Platform& platform, bool fromStandardInput)
      : platform_(platform), fromStandardInput_(fromStandardInput) {}
  KeySource(const KeySource&) = delete;
  KeySource& operator=(const KeySource&) = delete;
  ~KeySource() {
    if (used_ > 0)
      platform_.TakeStandardInput(used_);
  }

  std::optional<Key> Next() {
    if (held_) {
      const Key key = *held_;
      held_.reset();
      return key;
    }
    if (!fromStandardInput_)
      return platform_.ReadKey();
    if (used_ == ahead_.size() && !ReadAhead())
      return std::nullopt;
    return Key::Char(static_cast<std::uint8_t>(ahead_[used_++]));
  }

  void Hold(Key key) { held_ = key; }

  // A whole line waiting in standard input's read-ahead, taken with its carriage return: at most
  // 255 bytes, each 32 or more, then the carriage return. Nothing is taken when the read-ahead
  // does not begin with such a line (it is read first if nothing is left of it, as the first key
  // would be).
  std::optional<std::string_view> PlainLine() {
    if (!fromStandardInput_ || held_ || (used_ == ahead_.size() && !ReadAhead()))
      return std::nullopt;
    const std::string_view rest = ahead_.substr(used_);
    const std::optional<std::size_t> length = PlainLineLength(rest);
    if (!length)
      return std::nullopt;
    used_ += *length + 1;
    return rest.substr(0, *length);
  }

  // Whether gathering may take one more key without waiting for the user.
  bool MoreWaiting() const {
    return held_.has_value() || (fromStandardInput_ ? !ended_ : platform_.KeyWaiting());
  }

 private:
  // Gives back what was used of the read-ahead and takes the next run; false once input has ended.
  bool ReadAhead() {
    if (ended_)
      return false;
    if (used_ > 0)
      platform_.TakeStandardInput(used_);
    used_ = 0;
    ahead_ = platform_.StandardInputAhead();
    ended_ = ahead_.empty();
    return !ended_;
  }

  Platform& platform_;
  bool fromStandardInput_;
  std::optional<Key> held_;
  std::string_view ahead_;  // standard input read ahead; its first used_ bytes are keys given out
  std::size_t used_ = 0;
  bool ended_ = false;      // standard input has ended
};

// EditLine's work, with the text given as a view: of standard input's read-ahead for a plain line
// read without a screen (the bytes stay in place until standard input is read again), otherwise
// of storage, which receives the edited line.
std::string_view ReadEntry(Console& console, std::string& storage) {
  console.state.inputLeft = 0;  // the keys below take standard input their own way
  const ConsoleState& state = console.state;
  const bool keyboard = !state.fromStandardInput;
  EntryLine line;
  // Drawn in the screen's cells while output goes onto the screen; echoed on the terminal's line
  // while output goes to standard output and the keys are typed; not shown without a terminal.
  EntryScreen screen = BeginEntryScreen(console, !state.toStandardOutput);
  EntryEcho echo = BeginEntryEcho(console, EchoesTyping(state));
  KeySource keys(console.platform, state.fromStandardInput);
  if (WithoutTerminal(state)) {
    // A line of characters that enter themselves, ended by the carriage return and short enough
    // that no group of it is refused, is its own text: every group goes on at the end in overwrite
    // mode and nothing is shown. The loop below would give the same text and the same echo.
    if (const std::optional<std::string_view> plain = keys.PlainLine()) {
      WriteText(console, *plain);
      return *plain;
    }
  }
  for (;;) {
    // A resize or a resume noticed before the wait, or one that ended the wait (ScreenChanged).
    // Without a screen (both streams redirected) FollowScreen would drop the change and do
    // nothing else, now and at every later call (the terminal is never taken over then, so what
    // taking a change resets there is never used): it is not asked at all.
    if (screen.visible) {
      const EntryLayout before{EntryLinesBelowCursor(console, screen, line),
                               EntryLinesAboveCursor(console, screen, line)};
      if (const ScreenChange change = FollowScreen(console); change != ScreenChange::None)
        ShowEntryAgain(console, screen, line, before, change, kPrompt);
      if (keyboard)
        ShowEntryCursor(console, screen, line);
    } else if (echo.active) {
      FollowScreen(console);  // the keyboard's modes again after a resume; nothing to redraw
      // Keys typed ahead are taken before the line is shown: a line typed whole is never drawn.
      if (!console.platform.KeyWaiting())
        ShowEntryEcho(console, echo, line);
      console.platform.ShowCursor(line.insertMode ? CursorShape::HalfBlock : CursorShape::Underline);
    }
    std::optional<Key> key = keys.Next();
    if (key && key->id == KeyId::ScreenChanged)
      continue;
    if (!key) {  // standard input ended before the carriage return
      line.cursor = line.text.size();
      EndEntryScreen(console, screen, line);
      RunTimeError(errors::kInputPastEndOfFile);
    }
    Edit edit;
    if (IsEnteredCharacter(*key)) {
      char group[kLargestKeyGroup];
      std::size_t size = 0;
      group[size++] = static_cast<char>(key->code);
      while (size < kLargestKeyGroup && keys.MoreWaiting()) {
        const std::optional<Key> next = keys.Next();
        if (!next)
          break;
        if (!IsEnteredCharacter(*next)) {
          keys.Hold(*next);
          break;
        }
        group[size++] = static_cast<char>(next->code);
      }
      edit = EnterCharacters(line, std::string_view(group, size));
    } else {
      edit = ApplyKey(line, *key);
    }
    switch (edit.result) {
      case EditResult::Changed:
        ShowEntryText(console, screen, line, edit.changedFrom);
        break;
      case EditResult::Bell:
        console.platform.WriteStandardOutput("\a");
        break;
      case EditResult::Enter:
        line.cursor = line.text.size();
        EndEntryScreen(console, screen, line);
        EndEntryEcho(console, echo, line);
        if (state.toStandardOutput)
          WriteText(console, line.text);
        storage = std::move(line.text);
        return storage;
      case EditResult::Break:
        line.cursor = line.text.size();
        EndEntryScreen(console, screen, line);
        EndEntryEcho(console, echo, line);
        RaiseBreak();
      case EditResult::Moved:
      case EditResult::Nothing:
        break;
    }
  }
}

}  // namespace

std::string EditLine(Console& console) {
  std::string storage;
  const std::string_view text = ReadEntry(console, storage);
  if (text.data() != storage.data())
    storage.assign(text);
  return storage;
}

namespace {

// InputReal's usual answer without a terminal, taken whole: a plain line (PlainLineLength) at the
// start of standard input's read-ahead whose text is a plain decimal number with blanks at most
// around it (ScanPlainAnswer; ScanPlainLine reads the commonest of them, with no blank, in one pass
// to the carriage return: at most 17 bytes of 32 or more, a plain line). The general way would write the same bytes and store the same value:
// ReadEntry takes such a line as its own text and writes it as the echo (the whole line, blanks
// included), no watcher is told of it, EndLine writes the CR LF, and ScanNumber gives the value and
// leaves nothing but blanks after the number, so the answer is accepted. Here the prompt, the echo
// and the line end go out in one write, and nothing can fail.
//
// The prompt must be on its way before standard input is read (a reader of the output may be the
// one who answers it), and looking at the read-ahead reads when nothing is left of it: the prompt
// goes out first then. When the last answer taken here left bytes behind (inputLeft), the look
// reads nothing and the prompt can wait for the echo.
//
// Returns false, with the prompt written and nothing of standard input taken, for every other line:
// the general way then reads it.
bool TakePlainAnswer(Console& console, Real& target) {
  ConsoleState& state = console.state;
  const bool known = state.inputLeft > 0;
  state.inputLeft = 0;
  if (!known)
    WriteText(console, kPrompt);
  const std::string_view input = console.platform.StandardInputAhead();
  std::optional<std::size_t> length;
  std::optional<Real> value;
  if (const std::optional<PlainLine> line = ScanPlainLine(input)) {
    length = line->length;
    value = line->value;
  } else if ((length = PlainLineLength(input))) {
    value = ScanPlainAnswer(input.substr(0, *length));
  }
  if (!value) {
    if (known)
      WriteText(console, kPrompt);
    return false;
  }
  // The prompt when it waited, the line with its carriage return as they stand in the read-ahead,
  // the line feed: straight into standard output's room when they fit there.
  const std::size_t size = (known ? kPrompt.size() : 0) + *length + 2;
  OutputRoom& room = console.platform.StandardOutputRoom();
  char text[kPrompt.size() + kLongestEntry + 2];
  char* const to = RoomLeft(room) >= size ? room.next : text;
  const std::size_t at = known ? kPrompt.size() : 0;
  if (known)
    CopyShort(to, kPrompt.data(), kPrompt.size());
  CopyBytes(to + at, input.substr(0, *length + 1));
  to[size - 1] = '\n';
  if (to == room.next)
    room.next += size;
  else
    console.platform.WriteStandardOutput(std::string_view(text, size));
  state.outputColumn = 1;
  console.platform.TakeStandardInput(*length + 1);
  state.inputLeft = input.size() - (*length + 1);
  target = *value;
  return true;
}

}  // namespace

void InputReal(Console& console, Real& target) {
  bool prompted = false;
  if (WithoutTerminal(console.state) && !console.lineRead) {
    if (TakePlainAnswer(console, target))
      return;
    prompted = true;
  }
  std::string storage;
  for (;; prompted = false) {
    if (!prompted)
      WriteText(console, kPrompt);
    const std::string_view text = ReadEntry(console, storage);
    if (console.lineRead)
      console.lineRead(text);
    EndLine(console);
    ScannedNumber scanned;
    const std::optional<MessageId> failure = Intercept([&] { scanned = ScanNumber(text, 0); });
    if (failure) {
      EndLine(console);
      WriteText(console, MessageText(*failure));
    } else {
      const std::size_t rest = text.find_first_not_of(' ', scanned.end);
      if (rest == std::string_view::npos) {
        target = scanned.value;
        return;
      }
    }
    EndLine(console);
    WriteText(console, MessageText(messages::kRedoFromStart));
    EndLine(console);
  }
}

}  // namespace velmoras
