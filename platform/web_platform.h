// The machine of the WebAssembly build: its host's standard streams, and, in the page, the page's
// terminal as the console (driven by the same control sequences and key decoding as a real terminal).
// Under node there is no terminal: both streams are redirected, and the run is the stream run.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_screen.h"

namespace velmoras {

class WebPlatform final : public Platform, private ScreenWriter::Device, private KeySource {
 public:
  // setUpArithmetic puts the extended arithmetic's settings in force (the numeric model's own).
  explicit WebPlatform(bool (*setUpArithmetic)());
  ~WebPlatform() override;

  SystemVersion Version() override;
  std::optional<std::string> Environment(std::string_view name) override;
  bool SetUpFloatingPoint() override;
  MemoryReport ReserveMemory() override;
  void* AllocateBlock(std::size_t bytes) override;
  bool BreakChecking() override { return breakChecking_; }
  void SetBreakChecking(bool on) override { breakChecking_ = on; }

  bool StandardInputIsConsole() override { return terminal_; }
  bool StandardOutputIsConsole() override { return terminal_; }
  void WriteStandardOutput(std::string_view bytes) override;
  void FlushStandardOutput() override;
  std::string_view StandardInputAhead() override;
  void TakeStandardInput(std::size_t count) override;
  std::string_view LostOutput() override { return lostOutput_; }
  void WriteStandardError(std::string_view bytes) override;

  ScreenSize ScreenGeometry() override;
  ScreenPosition ScreenCursor() override;
  ScreenChange TakeScreenChange() override;
  void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) override;
  void ScrollUp(int top, int bottom, TextColour colour) override;
  void PlaceCursor(ScreenPosition at) override;
  void ShowCursor(CursorShape shape) override;
  void HideCursor() override;
  void TakeOverConsole(int windowBottom) override;
  void GiveBackConsole(ScreenPosition at) override;

  Key ReadKey() override;
  bool KeyWaiting() override { return keys_.KeyWaiting(); }
  void DiscardTypeAhead() override { keys_.DiscardTypeAhead(); }
  void Sleep(int milliseconds) override;

 private:
  // The page's terminal under the screen writer and the key reader.
  void Send(std::string_view bytes) override;
  void DisplayChanged() override {}
  bool Present() const override { return terminal_; }
  Filled Fill(std::string& to, int waitMilliseconds, bool wakeable) override;
  bool ScreenChangePending() const override;
  void Discard() override;

  bool (*setUpArithmetic_)();
  bool terminal_ = false;       // the page's terminal is the console
  bool breakChecking_ = false;  // nothing but the program reads the keys: only remembered
  bool taken_ = false;          // the terminal is taken over
  ScreenSize size_{};           // as of sizeCount_
  int sizeCount_ = 0;           // the host's resize count when size_ was read
  ScreenWriter screen_;
  KeyReader keys_;
  std::string output_;          // standard output not yet written
  std::string lostOutput_;      // the system's words for the first failed write to standard output
  static constexpr std::size_t kOutputChunk = 1 << 16;
  static constexpr std::size_t kInputChunk = 1 << 16;
  std::unique_ptr<char[]> input_;  // standard input read ahead
  std::size_t inputSize_ = 0;
  std::size_t inputNext_ = 0;
  bool inputEnded_ = false;
  HeapBlocks blocks_;   // every block AllocateBlock handed out; freed with the platform
};

}  // namespace velmoras
