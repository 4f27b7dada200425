// The real machine: a Linux process, its standard streams (buffered, failures ignored on output) and
// its controlling terminal as the console.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal.h"

namespace velmoras {

class PosixPlatform final : public Platform {
 public:
  PosixPlatform();
  ~PosixPlatform() override;

  SystemVersion Version() override;
  std::optional<std::string> Environment(std::string_view name) override;
  bool SetUpFloatingPoint() override;
  MemoryReport ReserveMemory() override;
  void* AllocateBlock(std::size_t bytes) override;
  bool BreakChecking() override;
  void SetBreakChecking(bool on) override;

  bool StandardInputIsConsole() override;
  bool StandardOutputIsConsole() override;
  void WriteStandardOutput(std::string_view bytes) override;
  void FlushStandardOutput() override;
  std::optional<std::uint8_t> ReadStandardInput() override;

  ScreenSize ScreenGeometry() override;
  ScreenPosition ScreenCursor() override;
  void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) override;
  void ScrollUp(int top, int bottom, TextColour colour) override;
  void PlaceCursor(ScreenPosition at) override;
  void ShowCursor(CursorShape shape) override;
  void HideCursor() override;
  void TakeOverConsole(int windowBottom) override;
  void GiveBackConsole(ScreenPosition at) override;

  Key ReadKey() override;
  bool KeyWaiting() override;
  void DiscardTypeAhead() override;
  void Sleep(int milliseconds) override;

 private:
  // Standard output and the terminal may be one device: each is flushed before the other is used.
  void BeforeDrawing();

  Terminal terminal_;
  std::string output_;          // standard output not yet written
  static constexpr std::size_t kInputChunk = 1 << 16;
  std::unique_ptr<char[]> input_ = std::make_unique_for_overwrite<char[]>(kInputChunk);  // read ahead
  std::size_t inputSize_ = 0;   // bytes of input_ that hold standard input
  std::size_t inputNext_ = 0;   // next unread byte of input_
  bool inputEnded_ = false;
  std::vector<void*> blocks_;   // every block AllocateBlock handed out; freed with the platform
};

}  // namespace velmoras
