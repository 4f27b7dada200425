// A scripted machine for unit tests: settable process facts, standard streams held in strings, and a
// text screen of cells with a queue of keys. Records what the run did to it.
#pragma once

#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velmoras::testing {

class FakePlatform : public Platform {
 public:
  // Process facts.
  SystemVersion version{7, 0};
  bool floatingPointWorks = true;
  std::map<std::string, std::string, std::less<>> environment;
  MemoryReport memory = MemoryReport::Granted;
  std::size_t memoryLeft = 1 << 20;  // bytes AllocateBlock may still hand out
  bool breakChecking = true;

  // Streams.
  bool inputIsConsole = false;
  bool outputIsConsole = false;
  bool outputIsPipe = false;
  bool plainTerminal = false;
  std::string input;         // standard input's bytes
  std::size_t inputRead = 0;
  std::string output;        // everything written to standard output

  // Screen and keyboard.
  ScreenSize size{80, 25};
  ScreenPosition startCursor{1, 1};
  std::deque<Key> keys;      // typed ahead; ReadKey with none left breaks the run off with Ctrl-C
  std::vector<std::string> screen = std::vector<std::string>(25, std::string(80, ' '));
  std::vector<std::string> log;  // TakeOver, GiveBack, Sleep, Discard and cursor events, in order
  ScreenPosition cursor{1, 1};
  bool cursorShown = false;
  CursorShape cursorShape = CursorShape::Underline;
  int scrolls = 0;
  std::string echoed;        // every byte of EchoOnTerminal, in order
  bool typedSlowly = false;  // KeyWaiting says no: each key comes after the program has waited

  ~FakePlatform() override {
    for (void* block : blocks_)
      std::free(block);
  }

  void SetSize(int columns, int lines) {
    size = {columns, lines};
    screen.assign(static_cast<std::size_t>(lines), std::string(static_cast<std::size_t>(columns), ' '));
  }

  SystemVersion Version() override { return version; }
  std::optional<std::string> Environment(std::string_view name) override {
    const auto found = environment.find(name);
    if (found == environment.end())
      return std::nullopt;
    return found->second;
  }
  bool SetUpFloatingPoint() override { return floatingPointWorks; }
  MemoryReport ReserveMemory() override { return memory; }
  void* AllocateBlock(std::size_t bytes) override {
    if (bytes > memoryLeft)
      return nullptr;
    memoryLeft -= bytes;
    blocks_.push_back(std::calloc(bytes, 1));
    return blocks_.back();
  }
  bool BreakChecking() override { return breakChecking; }
  void SetBreakChecking(bool on) override {
    breakChecking = on;
    log.push_back(on ? "break on" : "break off");
  }

  bool StandardInputIsConsole() override { return inputIsConsole; }
  bool StandardOutputIsConsole() override { return outputIsConsole; }
  bool StandardOutputIsPipe() override { return outputIsPipe; }
  bool PlainTerminal() override { return plainTerminal; }
  // A room of size bytes for output put straight into the buffer (none at first): what is put there
  // joins output at the next write through the platform, or at Output(). A byte stored past the
  // room's end shows in output as "<past the room>".
  void OfferRoom(std::size_t size) {
    roomSize_ = size;
    roomBuffer_.assign(size + kRoomGuard, kGuardByte);
    OpenFakeRoom();
  }
  // Everything written to standard output.
  const std::string& Output() {
    TakeRoom();
    return output;
  }
  void WriteStandardOutput(std::string_view bytes) override {
    TakeRoom();
    output.append(bytes);
  }
  void FlushStandardOutput() override {}
  std::string_view StandardInputAhead() override {
    return std::string_view(input).substr(inputRead);
  }
  void TakeStandardInput(std::size_t count) override { inputRead += count; }

  ScreenSize ScreenGeometry() override { return size; }
  ScreenPosition ScreenCursor() override { return startCursor; }
  void PutCell(ScreenPosition at, std::uint8_t character, TextColour) override {
    screen.at(static_cast<std::size_t>(at.line - 1)).at(static_cast<std::size_t>(at.column - 1)) =
        static_cast<char>(character);
  }
  void ScrollUp(int top, int bottom, TextColour) override {
    ++scrolls;
    for (int line = top; line < bottom; ++line)
      screen.at(static_cast<std::size_t>(line - 1)) = screen.at(static_cast<std::size_t>(line));
    screen.at(static_cast<std::size_t>(bottom - 1)).assign(static_cast<std::size_t>(size.columns), ' ');
  }
  void PlaceCursor(ScreenPosition at) override { cursor = at; }
  void ShowCursor(CursorShape shape) override {
    cursorShown = true;
    cursorShape = shape;
  }
  void HideCursor() override { cursorShown = false; }
  void TakeOverConsole(int windowBottom) override {
    log.push_back("take over " + std::to_string(windowBottom));
  }
  void TakeOverKeyboard() override { log.push_back("take over keys"); }
  void EchoOnTerminal(std::string_view bytes) override { echoed.append(bytes); }
  void GiveBackConsole(ScreenPosition at) override {
    log.push_back("give back " + std::to_string(at.line) + ";" + std::to_string(at.column));
  }

  Key ReadKey() override {
    log.push_back("key");
    if (keys.empty())
      return Key::Char(3);
    const Key key = keys.front();
    keys.pop_front();
    return key;
  }
  bool KeyWaiting() override { return !typedSlowly && !keys.empty(); }
  void DiscardTypeAhead() override {
    keys.clear();
    log.push_back("discard");
  }
  void Sleep(int milliseconds) override { log.push_back("sleep " + std::to_string(milliseconds)); }

  // Screen line n (from 1) without its trailing blanks.
  std::string Row(int line) const {
    std::string row = screen.at(static_cast<std::size_t>(line - 1));
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }

 private:
  static constexpr std::size_t kRoomGuard = 16;
  static constexpr char kGuardByte = '\x5a';
  void OpenFakeRoom() { outputRoom_ = {roomBuffer_.data(), roomBuffer_.data() + roomSize_}; }
  void TakeRoom() {
    if (roomBuffer_.empty())
      return;
    output.append(roomBuffer_.data(), outputRoom_.next);
    if (roomBuffer_.find_first_not_of(kGuardByte, roomSize_) != std::string::npos)
      output += "<past the room>";
    roomBuffer_.assign(roomSize_ + kRoomGuard, kGuardByte);
    OpenFakeRoom();
  }

  std::vector<void*> blocks_;
  std::string roomBuffer_;
  std::size_t roomSize_ = 0;
};

// Text typed on the keyboard, one key per character.
inline void Type(FakePlatform& platform, std::string_view text) {
  for (const char c : text)
    platform.keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
}

}  // namespace velmoras::testing
