// The real machine: a Linux process, its standard streams (buffered, failures ignored on output) and
// its controlling terminal as the console. Nothing here throws: memory that cannot be had makes
// ReserveMemory report NoRoomForDataArea, and the streams then work unbuffered.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/terminal.h"

namespace velmoras {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, before anything else opens a
// file: a closed standard input then reads as empty, a closed standard output takes what is written,
// and the terminal opened afterwards never becomes descriptor 0 or 1.
struct StandardStreamsOpen {
  StandardStreamsOpen();
};

class PosixPlatform final : public Platform {
 public:
  // setUpArithmetic puts the extended arithmetic's settings in force (the numeric model's own); the
  // platform only says when it is done.
  explicit PosixPlatform(bool (*setUpArithmetic)());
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
  bool ConsoleIsControlling() override;
  bool StandardOutputIsPipe() override;
  bool PlainTerminal() override;
  void WriteStandardOutput(std::string_view bytes) override;
  void FlushStandardOutput() override;
  std::string_view StandardInputAhead() override;
  void TakeStandardInput(std::size_t count) override;
  std::string_view LostOutput() override;
  void WriteStandardError(std::string_view bytes) override;

  ScreenSize ScreenGeometry() override;
  ScreenPosition ScreenCursor() override;
  ScreenChange TakeScreenChange() override;
  void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) override;
  void PutText(ScreenPosition at, std::string_view text, TextColour colour) override;
  void ScrollUp(int top, int bottom, TextColour colour) override;
  void PlaceCursor(ScreenPosition at) override;
  void ShowCursor(CursorShape shape) override;
  void HideCursor() override;
  void TakeOverConsole(int windowBottom) override;
  void GiveBackConsole(ScreenPosition at) override;
  void TakeOverKeyboard() override;
  void EchoOnTerminal(std::string_view bytes) override;

  Key ReadKey() override;
  bool KeyWaiting() override;
  void DiscardTypeAhead() override;
  void Sleep(int milliseconds) override;

 private:
  // Standard output and the terminal may be one device: each is flushed before the other is used.
  void BeforeDrawing();
  // WriteStandardOutput for everything but bytes that fit in the buffer with room to spare while
  // nothing drawn waits.
  void WriteStandardOutputSlowly(std::string_view bytes);
  // Writes bytes to standard output now, noting the first failure that is to be reported.
  void WriteOut(std::string_view bytes);
  // Bytes of output_ waiting: those before the room.
  std::size_t OutputSize() const { return output_ ? static_cast<std::size_t>(outputRoom_.next - output_.get()) : 0; }
  // The room is open, to one byte short of the buffer's end (a full buffer is written at once), only
  // while nothing drawn waits; it is closed before the terminal is handed anything, since whatever
  // the terminal is asked may leave drawing waiting.
  void OpenRoom();
  void CloseRoom() { outputRoom_.end = outputRoom_.next; }

  bool (*setUpArithmetic_)();    // the numeric model's set-up
  StandardStreamsOpen streams_;  // first: before the terminal is opened
  Terminal terminal_;
  static constexpr std::size_t kOutputChunk = 1 << 16;
  // Standard output not yet written, kOutputChunk bytes (ReserveMemory); without it every write
  // goes out at once. Its bytes up to outputRoom_.next wait to be written.
  std::unique_ptr<char[]> output_;
  int outputError_ = 0;         // errno of the first reported failure of a write; 0: none
  bool outputTerminal_ = false; // standard output was a terminal at start: its hang-up is no failure
  static constexpr std::size_t kInputChunk = 1 << 16;
  std::unique_ptr<char[]> input_;  // standard input read ahead, kInputChunk bytes (ReserveMemory)
  char inputByte_ = 0;          // the read-ahead of one byte while input_ could not be had
  std::size_t inputSize_ = 0;   // bytes of input_ that hold standard input
  std::size_t inputNext_ = 0;   // next unread byte of input_
  bool inputEnded_ = false;
  HeapBlocks blocks_;   // every block AllocateBlock handed out; freed with the platform
};

}  // namespace velmoras
