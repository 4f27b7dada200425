// Windows process, standard streams and console.
#include "platform/windows_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "errors/messages.h"
#include "errors/run_time_error.h"
#include "platform/native_platform.h"

namespace velmoras {
namespace {

// A failed read of a redirected standard input, as the run reports it.
MessageId ReadFailure(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return errors::kPermissionDenied;
    case ERROR_BAD_UNIT: case ERROR_DEV_NOT_EXIST: case ERROR_DEVICE_NOT_CONNECTED:
      return errors::kDeviceUnavailable;
    case ERROR_OUT_OF_PAPER: return errors::kOutOfPaper;
    case ERROR_WRITE_FAULT: return errors::kDeviceFault;
    case ERROR_SEM_TIMEOUT: return errors::kDeviceTimeout;
    case ERROR_NOT_READY: return errors::kDiskNotReady;
    case ERROR_UNRECOGNIZED_MEDIA: return errors::kDiskMediaError;
    default: return errors::kDeviceIoError;
  }
}

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A standard handle the process was started without: none at all, or one that names nothing
// (GetFileType fails on it). Such a stream is taken as closed: it reads as empty, and what is
// written to it goes nowhere, unreported, as a closed stream on Linux does.
HANDLE StandardHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (!Usable(handle))
    return INVALID_HANDLE_VALUE;
  ::SetLastError(NO_ERROR);
  if (::GetFileType(handle) == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
    return INVALID_HANDLE_VALUE;
  return handle;
}

bool IsPipe(HANDLE handle) { return Usable(handle) && ::GetFileType(handle) == FILE_TYPE_PIPE; }

// How often a pipe is looked at while an interrupt would break the wait, and how long an interrupt
// is waited for after the stream ended.
constexpr int kPipeWatchMilliseconds = 20;
constexpr int kLateInterruptMilliseconds = 100;

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return Usable(handle) && ::GetConsoleMode(handle, &mode) != 0;
}

// Writes every byte; a failure (a closed pipe, a full disk) drops the rest. Returns the system's
// error code of the failure, 0 when every byte went.
DWORD WriteAll(HANDLE handle, std::string_view bytes) {
  if (!Usable(handle))
    return 0;  // a closed standard output takes everything
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr))
      return ::GetLastError() != 0 ? ::GetLastError() : ERROR_WRITE_FAULT;
    if (written == 0)
      return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

// The system's words for an error code, on one line.
std::string ErrorText(DWORD error) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words = length > 0 && text != nullptr ? std::string(text, length)
                                                     : "error " + std::to_string(error);
  ::LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.'))
    words.pop_back();
  return words;
}

// Reads up to size bytes, waiting for the first one: the count, 0 at the end of the stream (a
// closed pipe's writer counts as its end), -1 with the error in `error`.
long ReadSome(HANDLE handle, char* buffer, std::size_t size, DWORD& error) {
  if (!Usable(handle))
    return 0;  // a closed standard input reads as empty
  DWORD read = 0;
  if (::ReadFile(handle, buffer, static_cast<DWORD>(size), &read, nullptr))
    return static_cast<long>(read);
  error = ::GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_NO_DATA)
    return 0;
  return -1;
}

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

int RunOnNativePlatform(bool (*setUpArithmetic)(), int (*run)(Platform& platform)) {
  WindowsPlatform platform(setUpArithmetic);
  return run(platform);
}

WindowsPlatform::WindowsPlatform(bool (*setUpArithmetic)())
    : setUpArithmetic_(setUpArithmetic),
      input_(StandardHandle(STD_INPUT_HANDLE)),
      output_(StandardHandle(STD_OUTPUT_HANDLE)),
      console_(OpenProcessConsole()) {
  // No message box from the system for a drive without its medium: the read fails instead.
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS);
}

WindowsPlatform::~WindowsPlatform() {
  FlushStandardOutput();
}

// The version the system states of itself (RtlGetVersion, which no compatibility setting changes);
// every Windows that runs the program is far above 2.10.
SystemVersion WindowsPlatform::Version() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto get = ntdll ? reinterpret_cast<RtlGetVersionFunction>(
                               reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
                         : nullptr;
  if (get == nullptr || get(&info) != 0)
    return SystemVersion{6, 0};
  return SystemVersion{static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion)};
}

// The variable whose name is exactly `name` (Windows itself matches names without regard to case),
// its value in the system's OEM code page, the console's own.
std::optional<std::string> WindowsPlatform::Environment(std::string_view name) {
  wchar_t* const block = ::GetEnvironmentStringsW();
  if (block == nullptr)
    return std::nullopt;
  std::optional<std::string> found;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::size_t length = std::wcslen(entry);
    if (length <= name.size() || entry[name.size()] != L'=')
      continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = entry[i] == static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    if (!same)
      continue;
    const wchar_t* value = entry + name.size() + 1;
    const int wide = static_cast<int>(length - name.size() - 1);
    std::string bytes;
    if (wide > 0) {
      const int size = ::WideCharToMultiByte(CP_OEMCP, 0, value, wide, nullptr, 0, nullptr, nullptr);
      bytes.resize(static_cast<std::size_t>(size));
      ::WideCharToMultiByte(CP_OEMCP, 0, value, wide, bytes.data(), size, nullptr, nullptr);
    }
    found = std::move(bytes);
    break;
  }
  ::FreeEnvironmentStringsW(block);
  return found;
}

bool WindowsPlatform::SetUpFloatingPoint() { return setUpArithmetic_(); }

// The run's own data: the stream buffers and the console's, reserved once so that nothing grows
// them later.
MemoryReport WindowsPlatform::ReserveMemory() {
  if (!inputBuffer_)
    inputBuffer_.reset(new (std::nothrow) char[kInputChunk]);
  if (!outputBuffer_)
    outputBuffer_.reset(new (std::nothrow) char[kOutputChunk]);
  if (!outputBuffer_ || !inputBuffer_ || !console_.Reserve())
    return MemoryReport::NoRoomForDataArea;
  return MemoryReport::Granted;
}

void* WindowsPlatform::AllocateBlock(std::size_t bytes) { return blocks_.Allocate(bytes); }

bool WindowsPlatform::BreakChecking() { return console_.BreakChecking(); }

void WindowsPlatform::SetBreakChecking(bool on) { console_.SetBreakChecking(on); }

bool WindowsPlatform::StandardInputIsConsole() { return IsConsole(input_); }

bool WindowsPlatform::StandardOutputIsConsole() { return IsConsole(output_); }

bool WindowsPlatform::StandardOutputIsPipe() { return IsPipe(output_); }

void WindowsPlatform::WriteStandardOutput(std::string_view bytes) {
  console_.Flush();  // what was drawn comes before what follows it on the same console
  const std::size_t capacity = outputBuffer_ ? kOutputChunk : 0;
  if (outputSize_ + bytes.size() > capacity)
    FlushStandardOutput();
  if (bytes.size() > capacity) {  // larger than the buffer (or no buffer): written at once
    WriteOut(bytes);
    return;
  }
  std::memcpy(outputBuffer_.get() + outputSize_, bytes.data(), bytes.size());
  outputSize_ += bytes.size();
}

void WindowsPlatform::FlushStandardOutput() {
  if (outputSize_ != 0)
    WriteOut(std::string_view(outputBuffer_.get(), outputSize_));  // on a failure the rest is dropped
  outputSize_ = 0;
  console_.Flush();
}

// A reader that went away (a pipe closed, as for `| more` left early) is no loss to tell of.
void WindowsPlatform::WriteOut(std::string_view bytes) {
  const DWORD error = WriteAll(output_, bytes);
  const bool readerGone =
      error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
  if (error != 0 && outputError_ == 0 && !readerGone)
    outputError_ = error;
}

std::string_view WindowsPlatform::LostOutput() {
  if (outputError_ != 0 && lostOutput_.empty())
    lostOutput_ = ErrorText(outputError_);
  return lostOutput_;
}

void WindowsPlatform::WriteStandardError(std::string_view bytes) {
  (void)WriteAll(::GetStdHandle(STD_ERROR_HANDLE), bytes);  // nowhere left to tell of this failing
}

std::string_view WindowsPlatform::StandardInputAhead() {
  char* buffer = inputBuffer_ ? inputBuffer_.get() : &inputByte_;
  if (inputNext_ == inputSize_ && !inputEnded_) {
    FlushStandardOutput();
    // Ctrl-C or Ctrl-Break on the console, before the read or while it waits, is the break; and so
    // is one that comes just after the stream ended or failed, which it may have caused by ending
    // the program that wrote into the pipe (the handler runs on a thread of its own, later).
    if (console_.TakeInterrupt() || (IsPipe(input_) && InterruptedWhileWaiting()))
      RaiseBreak();
    DWORD error = 0;
    const long n = ReadSome(input_, buffer, inputBuffer_ ? kInputChunk : 1, error);
    if (n > 0 ? console_.TakeInterrupt() : console_.WaitForInterrupt(kLateInterruptMilliseconds)) {
      inputSize_ = inputNext_ = 0;
      RaiseBreak();
    }
    if (n < 0) {
      inputSize_ = inputNext_ = 0;
      RunTimeError(ReadFailure(error));
    }
    inputSize_ = static_cast<std::size_t>(n);
    inputNext_ = 0;
    inputEnded_ = n == 0;
  }
  return std::string_view(buffer + inputNext_, inputSize_ - inputNext_);
}

// A read of a pipe cannot be broken off (CancelSynchronousIo does not reach every pipe): while an
// interrupt would be the break, the pipe is watched until it has bytes or has ended.
bool WindowsPlatform::InterruptedWhileWaiting() {
  while (console_.InterruptIsBreak()) {
    DWORD available = 0;
    if (!::PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) || available > 0)
      return false;  // bytes to read, or the pipe's end
    if (console_.WaitForInterrupt(kPipeWatchMilliseconds))
      return true;
  }
  return false;
}

void WindowsPlatform::TakeStandardInput(std::size_t count) { inputNext_ += count; }

ScreenSize WindowsPlatform::ScreenGeometry() { return console_.Size(); }
ScreenChange WindowsPlatform::TakeScreenChange() { return console_.TakeScreenChange(); }
ScreenPosition WindowsPlatform::ScreenCursor() {
  FlushStandardOutput();  // the answer must count what start-up has already written
  return console_.Cursor();
}
void WindowsPlatform::PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) {
  BeforeDrawing();
  console_.PutCell(at, character, colour);
}
void WindowsPlatform::ScrollUp(int top, int bottom, TextColour colour) {
  BeforeDrawing();
  console_.ScrollUp(top, bottom, colour);
}
void WindowsPlatform::PlaceCursor(ScreenPosition at) {
  BeforeDrawing();
  console_.PlaceCursor(at);
}
void WindowsPlatform::ShowCursor(CursorShape shape) {
  BeforeDrawing();
  console_.ShowCursor(shape);
}
void WindowsPlatform::HideCursor() {
  BeforeDrawing();
  console_.HideCursor();
}
// The console is taken over only when it is one of the program's streams. Its window needs no
// scrolling region: the band is scrolled cell by cell.
void WindowsPlatform::TakeOverConsole(int /*windowBottom*/) {
  if (console_.Present() && (StandardInputIsConsole() || StandardOutputIsConsole())) {
    FlushStandardOutput();
    console_.TakeOver();
  }
}
// The console as the keyboard alone (output goes to standard output): its input mode and handler.
void WindowsPlatform::TakeOverKeyboard() {
  if (console_.Present() && StandardInputIsConsole()) {
    FlushStandardOutput();
    console_.TakeOver();
  }
}
void WindowsPlatform::EchoOnTerminal(std::string_view bytes) {
  BeforeDrawing();
  console_.Echo(bytes);
}
void WindowsPlatform::GiveBackConsole(ScreenPosition at) {
  FlushStandardOutput();
  console_.GiveBack(at);
}

void WindowsPlatform::BeforeDrawing() {
  if (outputSize_ != 0)  // what went to standard output comes before what is drawn after it
    FlushStandardOutput();
}

Key WindowsPlatform::ReadKey() {
  FlushStandardOutput();
  return console_.ReadKey();
}
bool WindowsPlatform::KeyWaiting() { return console_.KeyWaiting(); }
void WindowsPlatform::DiscardTypeAhead() { console_.DiscardTypeAhead(); }

void WindowsPlatform::Sleep(int milliseconds) {
  FlushStandardOutput();
  ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace velmoras
