// The key table, the line editor and InputReal.
#include "console/line_input.h"

#include <optional>

#include "console/console.h"
#include "console/entry_display.h"
#include "console/scan_number.h"
#include "lifecycle/run.h"
#include "lifecycle/run_time_error.h"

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

// The keys that act by character code, typed with Ctrl or read from standard input.
Edit ApplyControl(EntryLine& line, std::uint8_t code) {
  switch (code) {
    case 13: line.insertMode = false; return Edit{EditResult::Enter, 0};
    case 3: line.insertMode = false; return Edit{EditResult::Break, 0};
    case 8:  // Backspace: the character before the cursor; at the start, the one under it
      if (line.cursor > 0)
        return DeleteAt(line, --line.cursor);
      return line.text.empty() ? kNothing : DeleteAt(line, 0);
    case 29: return ApplyKey(line, Key{KeyId::Left});
    case 28: return ApplyKey(line, Key{KeyId::Right});
    case 2: return ApplyKey(line, Key{KeyId::CtrlLeft});
    case 6: return ApplyKey(line, Key{KeyId::CtrlRight});
    case 11: return ApplyKey(line, Key{KeyId::Home});
    case 14: return ApplyKey(line, Key{KeyId::End});
    case 5: return ApplyKey(line, Key{KeyId::CtrlEnd});
    case 27:
    case 21:  // Esc: the whole text goes
      line.insertMode = false;
      line.text.clear();
      line.cursor = 0;
      return Changed(0);
    case 18: return ApplyKey(line, Key{KeyId::Insert});
    case 9: {  // spaces up to the next multiple of 8, entered as characters
      const std::size_t spaces = kTabWidth - line.cursor % kTabWidth;
      return EnterCharacters(line, std::string(spaces, ' '));
    }
    case 10: line.insertMode = false; return kNothing;
    case 20: return kNothing;
    case 0: case 7: case 12: case 30: case 31: return kBell;
    default: return kNothing;
  }
}

}  // namespace

bool IsEnteredCharacter(Key key) {
  if (key.id != KeyId::Character)
    return false;
  switch (key.code) {
    case 1: case 4: case 15: case 16: case 17: case 19:
    case 22: case 23: case 24: case 25: case 26:
      return true;
    default:
      return key.code >= 32;
  }
}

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
  switch (key.id) {
    case KeyId::Character:
      if (IsEnteredCharacter(key))
        return EnterCharacters(line, std::string_view(reinterpret_cast<const char*>(&key.code), 1));
      return ApplyControl(line, key.code);
    case KeyId::Left:
      line.insertMode = false;
      if (line.cursor > 0)
        --line.cursor;
      return kMoved;
    case KeyId::Right:
      line.insertMode = false;
      if (line.cursor == text.size())
        return EnterCharacters(line, " ");
      ++line.cursor;
      return kMoved;
    case KeyId::CtrlLeft: {
      line.insertMode = false;
      std::size_t i = line.cursor;
      while (i > 0 && !StartsWord(text, --i)) {}
      line.cursor = i;
      return kMoved;
    }
    case KeyId::CtrlRight: {
      line.insertMode = false;
      std::size_t i = line.cursor;
      while (i < text.size() && !StartsWord(text, ++i)) {}
      line.cursor = std::min(i, text.size());
      return kMoved;
    }
    case KeyId::Home: line.insertMode = false; line.cursor = 0; return kMoved;
    case KeyId::End: line.insertMode = false; line.cursor = text.size(); return kMoved;
    case KeyId::CtrlEnd:
      line.insertMode = false;
      text.erase(line.cursor);
      return Changed(line.cursor);
    case KeyId::Insert: line.insertMode = !line.insertMode; return kMoved;
    case KeyId::Delete:
      return line.cursor < text.size() ? DeleteAt(line, line.cursor) : kNothing;
    case KeyId::Break: line.insertMode = false; return Edit{EditResult::Break, 0};
    case KeyId::Function: return kNothing;
    case KeyId::Up: case KeyId::Down: case KeyId::PageUp: case KeyId::PageDown:
    case KeyId::CtrlHome: case KeyId::CtrlPageUp: case KeyId::CtrlPageDown:
    case KeyId::ShiftTab: case KeyId::Refused:
      return kBell;
    case KeyId::Ignored: case KeyId::ScreenChanged: return kNothing;
  }
  return kNothing;
}

namespace {

// Where the keys of one line come from: the keyboard, or the bytes of a redirected standard input.
// One key read too far while gathering a group is held back for the next turn.
struct KeySource {
  Run& run;
  bool fromStandardInput;
  std::optional<Key> held;
  bool ended = false;  // standard input has ended

  std::optional<Key> Next() {
    if (held) {
      const Key key = *held;
      held.reset();
      return key;
    }
    if (!fromStandardInput)
      return run.platform.ReadKey();
    if (ended)
      return std::nullopt;
    const std::optional<std::uint8_t> byte = run.platform.ReadStandardInput();
    if (!byte) {
      ended = true;
      return std::nullopt;
    }
    return Key::Char(*byte);
  }

  // Whether gathering may take one more key without waiting for the user.
  bool MoreWaiting() const {
    return held.has_value() || (fromStandardInput ? !ended : run.platform.KeyWaiting());
  }
};

}  // namespace

std::string EditLine(Run& run) {
  Console& console = run.console;
  const ConsoleState& state = console.state;
  const bool keyboard = !state.fromStandardInput;
  EntryLine line;
  EntryScreen screen = BeginEntryScreen(console, !(state.toStandardOutput && state.fromStandardInput));
  KeySource keys{run, state.fromStandardInput, std::nullopt};
  for (;;) {
    // A resize or a resume noticed before the wait, or one that ended the wait (ScreenChanged).
    const int linesBelow = EntryLinesBelowCursor(console, screen, line);
    if (FollowScreen(console))
      ShowEntryAgain(console, screen, line, linesBelow, kPrompt);
    if (keyboard)
      ShowEntryCursor(console, screen, line);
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
      std::string group(1, static_cast<char>(key->code));
      while (group.size() < kLargestKeyGroup && keys.MoreWaiting()) {
        const std::optional<Key> next = keys.Next();
        if (!next)
          break;
        if (!IsEnteredCharacter(*next)) {
          keys.held = next;
          break;
        }
        group += static_cast<char>(next->code);
      }
      edit = EnterCharacters(line, group);
    } else {
      edit = ApplyKey(line, *key);
    }
    switch (edit.result) {
      case EditResult::Changed:
        ShowEntryText(console, screen, line, edit.changedFrom);
        break;
      case EditResult::Bell:
        run.platform.WriteStandardOutput("\a");
        break;
      case EditResult::Enter:
        line.cursor = line.text.size();
        EndEntryScreen(console, screen, line);
        if (state.toStandardOutput)
          WriteText(console, line.text);
        return line.text;
      case EditResult::Break:
        line.cursor = line.text.size();
        EndEntryScreen(console, screen, line);
        BreakProgram(run);
      case EditResult::Moved:
      case EditResult::Nothing:
        break;
    }
  }
}

void InputReal(Run& run, Real& target) {
  Console& console = run.console;
  for (;;) {
    WriteText(console, kPrompt);
    const std::string text = EditLine(run);
    EndLine(console);
    if (console.state.toStandardOutput && !console.state.fromStandardInput)
      EndScreenLine(console);
    ScannedNumber scanned;
    const std::optional<MessageId> failure = Intercept([&] { scanned = ScanNumber(text, 0); });
    if (failure) {
      EndLine(console);
      WriteText(console, MessageText(*failure));
    } else {
      const std::size_t rest = text.find_first_not_of(' ', scanned.end);
      if (rest == std::string::npos) {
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
