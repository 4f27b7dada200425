// The machine velmoras-draw runs the program's routine on: standard input is a script of answers held
// in memory, standard output is collected into a string, and neither stream is the console, so the
// routine writes its transcript and nothing ever reaches the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace velmoras::draw {

class ScriptedPlatform : public Platform {
 public:
  // The next line of a script of lines, without its end; nothing at the script's end.
  using LineSource = std::function<std::optional<std::string>()>;

  // input is standard input's bytes; the screen found at start is columns wide.
  explicit ScriptedPlatform(std::string input, int columns = 80) : input_(std::move(input)), columns_(columns) {}
  // Standard input offers the source's lines, each ended by CR, only as AllowLine takes them from
  // it, so that a line refused and asked again meets the end of the input.
  explicit ScriptedPlatform(LineSource lines) : lines_(std::move(lines)), allowed_(0) {}
  ~ScriptedPlatform() override = default;
  ScriptedPlatform(const ScriptedPlatform&) = delete;
  ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

  // Everything the run wrote to standard output.
  const std::string& Output() const { return output_; }
  // Lets one more line of the source through; gives false when the source has ended.
  bool AllowLine();
  // How many lines (CRs) the run has taken from standard input.
  std::size_t LinesTaken() const { return linesTaken_; }

  SystemVersion Version() override { return SystemVersion{7, 0}; }
  // The run sees no environment: NO87 is never set, so the transcript starts with the title.
  std::optional<std::string> Environment(std::string_view) override { return std::nullopt; }
  bool SetUpFloatingPoint() override;  // the real settings: the run computes what the program does
  MemoryReport ReserveMemory() override { return MemoryReport::Granted; }
  void* AllocateBlock(std::size_t bytes) override;
  bool BreakChecking() override { return false; }
  void SetBreakChecking(bool) override {}

  bool StandardInputIsConsole() override { return false; }
  bool StandardOutputIsConsole() override { return false; }
  void WriteStandardOutput(std::string_view bytes) override { output_.append(bytes); }
  void FlushStandardOutput() override {}
  std::string_view StandardInputAhead() override;
  void TakeStandardInput(std::size_t count) override;

  // There is no terminal: its size is the one reported without a terminal, and nothing is drawn.
  ScreenSize ScreenGeometry() override { return ScreenSize{columns_, 25}; }
  ScreenPosition ScreenCursor() override { return ScreenPosition{}; }
  void PutCell(ScreenPosition, std::uint8_t, TextColour) override {}
  void ScrollUp(int, int, TextColour) override {}
  void PlaceCursor(ScreenPosition) override {}
  void ShowCursor(CursorShape) override {}
  void HideCursor() override {}
  void TakeOverConsole(int) override {}
  void GiveBackConsole(ScreenPosition) override {}

  // With standard input redirected no key is ever read; a key asked for anyway breaks the run off.
  Key ReadKey() override { return Key::Char(3); }
  bool KeyWaiting() override { return false; }
  void DiscardTypeAhead() override {}
  void Sleep(int) override {}

 private:
  std::string input_;          // the script of answers, byte by byte
  LineSource lines_;           // where AllowLine takes lines from, or empty
  int columns_ = 80;
  std::size_t inputRead_ = 0;  // bytes of input_ already read
  std::size_t allowed_ = std::string::npos;  // bytes of input_ the run may read
  std::size_t linesTaken_ = 0;               // CRs among the bytes read
  std::string output_;         // standard output's bytes
  HeapBlocks blocks_;  // AllocateBlock's blocks, freed with the machine
};

}  // namespace velmoras::draw
