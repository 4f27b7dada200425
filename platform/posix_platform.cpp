// Linux process, standard streams and terminal.
#include "platform/posix_platform.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "lifecycle/messages.h"
#include "lifecycle/run_time_error.h"
#include "numeric/x87.h"

namespace velmoras {
namespace {

constexpr std::size_t kOutputBufferLimit = 1 << 16;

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

PosixPlatform::PosixPlatform() {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, ignored like any other
}

PosixPlatform::~PosixPlatform() {
  FlushStandardOutput();
  for (void* block : blocks_)
    std::free(block);
}

// Linux is taken as a system that meets every version requirement.
SystemVersion PosixPlatform::Version() { return SystemVersion{7, 0}; }

std::optional<std::string> PosixPlatform::Environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

bool PosixPlatform::SetUpFloatingPoint() { return SetUpExtendedArithmetic(); }

MemoryReport PosixPlatform::ReserveMemory() { return MemoryReport::Granted; }

void* PosixPlatform::AllocateBlock(std::size_t bytes) {
  void* block = std::calloc(bytes, 1);
  if (block != nullptr)
    blocks_.push_back(block);
  return block;
}

bool PosixPlatform::BreakChecking() { return terminal_.SignalKeys(); }

void PosixPlatform::SetBreakChecking(bool on) { terminal_.SetSignalKeys(on); }

bool PosixPlatform::StandardInputIsConsole() { return terminal_.Is(STDIN_FILENO); }

bool PosixPlatform::StandardOutputIsConsole() { return terminal_.Is(STDOUT_FILENO); }

void PosixPlatform::WriteStandardOutput(std::string_view bytes) {
  terminal_.Flush();  // what was drawn comes before what follows it on the same terminal
  output_.append(bytes);
  if (output_.size() >= kOutputBufferLimit)
    FlushStandardOutput();
}

void PosixPlatform::FlushStandardOutput() {
  std::size_t done = 0;
  while (done < output_.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, output_.data() + done, output_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // not reported: the output is dropped and the run goes on
    }
  }
  output_.clear();
  terminal_.Flush();
}

std::optional<std::uint8_t> PosixPlatform::ReadStandardInput() {
  if (inputNext_ == inputSize_) {
    if (inputEnded_)
      return std::nullopt;
    FlushStandardOutput();
    ssize_t n;
    do {
      n = ::read(STDIN_FILENO, input_.get(), kInputChunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      const int error = errno;
      inputSize_ = inputNext_ = 0;
      if (error == EBADF) {  // no standard input at all: as if it were empty
        inputEnded_ = true;
        return std::nullopt;
      }
      RunTimeError(ReadFailure(error));
    }
    inputSize_ = static_cast<std::size_t>(n);
    inputNext_ = 0;
    if (n == 0) {
      inputEnded_ = true;
      return std::nullopt;
    }
  }
  return static_cast<std::uint8_t>(input_[inputNext_++]);
}

ScreenSize PosixPlatform::ScreenGeometry() { return terminal_.Size(); }
ScreenPosition PosixPlatform::ScreenCursor() {
  FlushStandardOutput();  // the answer must count what start-up has already written
  return terminal_.Cursor();
}
void PosixPlatform::PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) {
  BeforeDrawing();
  terminal_.PutCell(at, character, colour);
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
    terminal_.TakeOver(windowBottom);
  }
}
void PosixPlatform::GiveBackConsole(ScreenPosition at) {
  FlushStandardOutput();
  terminal_.GiveBack(at);
}

void PosixPlatform::BeforeDrawing() {
  if (!output_.empty())  // what went to standard output comes before what is drawn after it
    FlushStandardOutput();
}

Key PosixPlatform::ReadKey() {
  FlushStandardOutput();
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
