// Linux process, standard streams and terminal.
#include "platform/posix_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "errors/messages.h"
#include "errors/run_time_error.h"
#include "platform/native_platform.h"
#include "platform/stream_io.h"

namespace velmoras {
namespace {

// A failed read of a redirected standard input, as the run reports it.
MessageId ReadFailure(int error) {
  switch (error) {
    case EACCES: case EPERM: return errors::kPermissionDenied;
    case ENXIO: case ENODEV: return errors::kDeviceUnavailable;
    case ETIMEDOUT: return errors::kDeviceTimeout;
    case ENOMEDIUM: return errors::kDiskNotReady;
    case EMEDIUMTYPE: return errors::kDiskMediaError;
    default: return errors::kDeviceIoError;
  }
}

}  // namespace

int RunOnNativePlatform(bool (*setUpArithmetic)(), int (*run)(Platform& platform)) {
  PosixPlatform platform(setUpArithmetic);
  return run(platform);
}

StandardStreamsOpen::StandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    const int opened = ::open("/dev/null", O_RDWR);  // the lowest free descriptor: fd itself
    if (opened > 2)
      ::close(opened);  // cannot happen while fd is free; never leave a stray descriptor
  }
}

PosixPlatform::PosixPlatform(bool (*setUpArithmetic)()) : setUpArithmetic_(setUpArithmetic) {
  // A failed write does not affect the run: a closed pipe (SIGPIPE) and a file over its size limit
  // (SIGXFSZ) are failed writes like any other, told of at the end (LostOutput).
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  outputTerminal_ = ::isatty(STDOUT_FILENO) == 1;
  // The C library grows the heap by 128 kB and more at a time, and falls back on a mapping of 1 MB:
  // a process started this short of room may still have the page that the raise's block needs.
  if (!KeepRoomForARaise()) {
    ::mallopt(M_TOP_PAD, 0);
    KeepRoomForARaise();
  }
}

PosixPlatform::~PosixPlatform() {
  FlushStandardOutput();
}

// Linux is taken as a system that meets every version requirement.
SystemVersion PosixPlatform::Version() { return SystemVersion{7, 0}; }

std::optional<std::string> PosixPlatform::Environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

bool PosixPlatform::SetUpFloatingPoint() {
  return setUpArithmetic_();
}

// The run's own data: the stream buffers, reserved once so that nothing grows them later. Without
// them the run could still go on unbuffered, but the data area is reported missing as start-up says.
MemoryReport PosixPlatform::ReserveMemory() {
  if (!input_)
    input_.reset(new (std::nothrow) char[kInputChunk]);
  if (!output_) {
    output_.reset(new (std::nothrow) char[kOutputChunk]);
    outputRoom_.next = output_.get();
    OpenRoom();
  }
  if (!output_)
    return MemoryReport::NoRoomForDataArea;
  if (!input_ || !terminal_.Reserve())
    return MemoryReport::NoRoomForDataArea;
  return MemoryReport::Granted;
}

void* PosixPlatform::AllocateBlock(std::size_t bytes) { return blocks_.Allocate(bytes); }

bool PosixPlatform::BreakChecking() { return terminal_.SignalKeys(); }

void PosixPlatform::SetBreakChecking(bool on) { terminal_.SetSignalKeys(on); }

bool PosixPlatform::StandardInputIsConsole() { return terminal_.Is(STDIN_FILENO); }

bool PosixPlatform::StandardOutputIsConsole() { return terminal_.Is(STDOUT_FILENO); }

bool PosixPlatform::ConsoleIsControlling() { return terminal_.Controlling(); }

bool PosixPlatform::StandardOutputIsPipe() {
  struct stat out {};
  return ::fstat(STDOUT_FILENO, &out) == 0 && (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode));
}

bool PosixPlatform::PlainTerminal() {
  FlushStandardOutput();  // a question asked must follow what start-up has written
  CloseRoom();
  return terminal_.Plain();
}

void PosixPlatform::WriteStandardOutput(std::string_view bytes) {
  // The usual case: nothing drawn to flush first, and the buffer neither flushed before nor full
  // after, so the bytes are only copied.
  if (!PutInRoom(outputRoom_, bytes))
    WriteStandardOutputSlowly(bytes);
}

[[gnu::noinline]] void PosixPlatform::WriteStandardOutputSlowly(std::string_view bytes) {
  terminal_.Flush();  // what was drawn comes before what follows it on the same terminal
  const std::size_t capacity = output_ ? kOutputChunk : 0;
  if (OutputSize() + bytes.size() > capacity)
    FlushStandardOutput();
  if (bytes.size() > capacity) {  // larger than the buffer (or no buffer): written at once
    WriteOut(bytes);
  } else {
    outputRoom_.next = std::copy(bytes.begin(), bytes.end(), outputRoom_.next);
  }
  if (OutputSize() == kOutputChunk)
    FlushStandardOutput();
  OpenRoom();
}

void PosixPlatform::FlushStandardOutput() {
  WriteOut(std::string_view(output_.get(), OutputSize()));  // on a failure the rest is dropped
  outputRoom_.next = output_.get();
  terminal_.Flush();
  OpenRoom();
}

void PosixPlatform::OpenRoom() {
  outputRoom_.end = output_ && terminal_.Idle() ? output_.get() + kOutputChunk - 1 : outputRoom_.next;
}

void PosixPlatform::WriteOut(std::string_view bytes) {
  if (WriteAll(STDOUT_FILENO, bytes) || outputError_ != 0)
    return;
  // A reader that went away is no failure: a closed pipe, or a terminal that was hung up.
  const int error = errno != 0 ? errno : EIO;
  if (error != EPIPE && !(error == EIO && outputTerminal_))
    outputError_ = error;
}

std::string_view PosixPlatform::LostOutput() {
  return outputError_ == 0 ? std::string_view() : std::string_view(std::strerror(outputError_));
}

void PosixPlatform::WriteStandardError(std::string_view bytes) {
  (void)WriteAll(STDERR_FILENO, bytes);  // nowhere left to tell of this one failing
}

std::string_view PosixPlatform::StandardInputAhead() {
  char* buffer = input_ ? input_.get() : &inputByte_;
  if (inputNext_ == inputSize_ && !inputEnded_) {
    FlushStandardOutput();
    // An interrupt from the terminal's signal keys, before the read or while it waits (or at the end
    // it may have caused, of a pipe whose writer it ended), is the break.
    if (terminal_.TakeInterrupt())
      RaiseBreak();
    const ssize_t n = ReadWaiting(STDIN_FILENO, buffer, input_ ? kInputChunk : 1, &Terminal::Interrupted);
    if (terminal_.TakeInterrupt()) {
      inputSize_ = inputNext_ = 0;
      RaiseBreak();
    }
    if (n < 0) {
      inputSize_ = inputNext_ = 0;
      RunTimeError(ReadFailure(errno));
    }
    inputSize_ = static_cast<std::size_t>(n);
    inputNext_ = 0;
    inputEnded_ = n == 0;
  }
  return std::string_view(buffer + inputNext_, inputSize_ - inputNext_);
}

void PosixPlatform::TakeStandardInput(std::size_t count) { inputNext_ += count; }

ScreenSize PosixPlatform::ScreenGeometry() { return terminal_.Size(); }
ScreenChange PosixPlatform::TakeScreenChange() { return terminal_.TakeScreenChange(); }
ScreenPosition PosixPlatform::ScreenCursor() {
  FlushStandardOutput();  // the answer must count what start-up has already written
  CloseRoom();
  return terminal_.Cursor();
}
void PosixPlatform::PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) {
  BeforeDrawing();
  terminal_.PutCell(at, character, colour);
}
void PosixPlatform::PutText(ScreenPosition at, std::string_view text, TextColour colour) {
  BeforeDrawing();
  terminal_.PutText(at, text, colour);
}
void PosixPlatform::ScrollUp(int top, int bottom, TextColour colour) {
  BeforeDrawing();
  terminal_.ScrollUp(top, bottom, colour);
}
void PosixPlatform::PlaceCursor(ScreenPosition at) {
  BeforeDrawing();
  terminal_.PlaceCursor(at);
}
void PosixPlatform::ShowCursor(CursorShape shape) {
  BeforeDrawing();
  terminal_.ShowCursor(shape);
}
void PosixPlatform::HideCursor() {
  BeforeDrawing();
  terminal_.HideCursor();
}
void PosixPlatform::TakeOverConsole(int windowBottom) {
  if (terminal_.Present() && (StandardInputIsConsole() || StandardOutputIsConsole())) {
    FlushStandardOutput();
    CloseRoom();
    terminal_.TakeOver(windowBottom);
  }
}
void PosixPlatform::TakeOverKeyboard() {
  if (terminal_.Present() && StandardInputIsConsole()) {
    FlushStandardOutput();
    CloseRoom();
    terminal_.TakeOverKeys();
  }
}
void PosixPlatform::EchoOnTerminal(std::string_view bytes) {
  BeforeDrawing();
  terminal_.Echo(bytes);
}
void PosixPlatform::GiveBackConsole(ScreenPosition at) {
  FlushStandardOutput();
  CloseRoom();
  terminal_.GiveBack(at);
}

void PosixPlatform::BeforeDrawing() {
  if (OutputSize() != 0)  // what went to standard output comes before what is drawn after it
    FlushStandardOutput();
  CloseRoom();
}

Key PosixPlatform::ReadKey() {
  FlushStandardOutput();
  CloseRoom();
  return terminal_.ReadKey();
}
bool PosixPlatform::KeyWaiting() { return terminal_.KeyWaiting(); }
void PosixPlatform::DiscardTypeAhead() { terminal_.DiscardTypeAhead(); }

void PosixPlatform::Sleep(int milliseconds) {
  FlushStandardOutput();
  timespec ts{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

}  // namespace velmoras
