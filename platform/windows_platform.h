// The real machine on Windows: the process, its standard streams as byte streams (ReadFile and
// WriteFile on the handles, so that nothing turns CR LF into LF or stops at a Ctrl-Z), and the
// process's console as the text screen and keyboard. A stream is the console when GetConsoleMode
// accepts its handle; a file, a pipe or the null device is redirected. Nothing here throws: memory
// that cannot be had makes ReserveMemory report NoRoomForDataArea, and the streams then work
// unbuffered.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/windows_console.h"

namespace velmoras {

class WindowsPlatform final : public Platform {
 public:
  // setUpArithmetic puts the extended arithmetic's settings in force (the numeric model's own); the
  // platform only says when it is done.
  explicit WindowsPlatform(bool (*setUpArithmetic)());
  ~WindowsPlatform() override;

  SystemVersion Version() override;
  std::optional<std::string> Environment(std::string_view name) override;
  bool SetUpFloatingPoint() override;
  MemoryReport ReserveMemory() override;
  void* AllocateBlock(std::size_t bytes) override;
  bool BreakChecking() override;
  void SetBreakChecking(bool on) override;

  bool StandardInputIsConsole() override;
  bool StandardOutputIsConsole() override;
  bool StandardOutputIsPipe() override;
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
  // Standard output and the console may be one device: what was written goes out before drawing.
  void BeforeDrawing();
  void WriteOut(std::string_view bytes);  // to standard output now, keeping the first failure
  bool InterruptedWhileWaiting();          // a pipe watched for bytes or an interrupt

  bool (*setUpArithmetic_)();    // the numeric model's set-up
  HANDLE input_;                 // standard input; INVALID_HANDLE_VALUE or null when closed
  HANDLE output_;                // standard output, likewise
  WindowsConsole console_;
  static constexpr std::size_t kOutputChunk = 1 << 16;
  // Standard output not yet written, kOutputChunk bytes (ReserveMemory); without it every write
  // goes out at once.
  std::unique_ptr<char[]> outputBuffer_;
  std::size_t outputSize_ = 0;   // bytes of outputBuffer_ waiting
  DWORD outputError_ = 0;        // the first failure of a write to standard output; 0 while none
  std::string lostOutput_;       // its words, once asked for
  static constexpr std::size_t kInputChunk = 1 << 16;
  std::unique_ptr<char[]> inputBuffer_;  // standard input read ahead (ReserveMemory)
  char inputByte_ = 0;           // the read-ahead of one byte while inputBuffer_ could not be had
  std::size_t inputSize_ = 0;    // bytes of the read-ahead that hold standard input
  std::size_t inputNext_ = 0;    // next unread byte of the read-ahead
  bool inputEnded_ = false;
  HeapBlocks blocks_;    // every block AllocateBlock handed out; freed with the platform
};

}  // namespace velmoras
