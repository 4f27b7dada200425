// The WebAssembly build's machine, on the host functions of platform/web_host.h.
#include "platform/web_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "errors/messages.h"
#include "errors/run_time_error.h"
#include "platform/web_host.h"

namespace velmoras {

// screen_ and keys_ are handed this object, so drawing comes back through Send and key bytes
// through Fill. The count kept with the size is the baseline that ScreenChangePending compares
// against.
WebPlatform::WebPlatform(bool (*setUpArithmetic)())
    : setUpArithmetic_(setUpArithmetic),
      terminal_(velmoras_host_has_terminal() != 0),
      screen_(*this, false, true),
      keys_(*this, true) {
  if (terminal_)
    sizeCount_ = velmoras_host_terminal_size(&size_.columns, &size_.lines);
}

// Output that never reached kOutputChunk is still waiting here and would be lost without this
// flush.
WebPlatform::~WebPlatform() {
  FlushStandardOutput();
}

// The page and node are taken as a system that meets every version requirement.
SystemVersion WebPlatform::Version() { return SystemVersion{7, 0}; }

std::optional<std::string> WebPlatform::Environment(std::string_view name) {
  // The host needs a NUL-ended name, which a string_view does not promise.
  const std::string key(name);
  char value[256];
  const int length = velmoras_host_environment(key.c_str(), value, sizeof value);
  if (length < 0)
    return std::nullopt;
  // The host returns the full length even when it copied less. A value of 256 bytes still fits, as
  // no NUL is needed; one of 300 is fetched again into a string of that length.
  if (static_cast<std::size_t>(length) <= sizeof value)
    return std::string(value, static_cast<std::size_t>(length));
  std::string longer(static_cast<std::size_t>(length), '\0');
  velmoras_host_environment(key.c_str(), longer.data(), length);
  return longer;
}

bool WebPlatform::SetUpFloatingPoint() { return setUpArithmetic_(); }

MemoryReport WebPlatform::ReserveMemory() {
  try {
    if (!input_)
      input_.reset(new char[kInputChunk]);
    output_.reserve(kOutputChunk);
  } catch (const std::bad_alloc&) {
    return MemoryReport::NoRoomForDataArea;
  }
  if (!screen_.Reserve() || !keys_.Reserve())
    return MemoryReport::NoRoomForDataArea;
  return MemoryReport::Granted;
}

void* WebPlatform::AllocateBlock(std::size_t bytes) { return blocks_.Allocate(bytes); }

void WebPlatform::WriteStandardOutput(std::string_view bytes) {
  if (!screen_.Idle())
    screen_.Flush();  // what was drawn comes before what follows it on the same terminal
  output_.append(bytes);
  if (output_.size() >= kOutputChunk)
    FlushStandardOutput();
}

void WebPlatform::FlushStandardOutput() {
  if (!output_.empty()) {
    const int size = static_cast<int>(output_.size());
    if (terminal_) {
      velmoras_host_write_terminal(output_.data(), size);
    } else {
      const int error = velmoras_host_write_output(output_.data(), size);
      // Only the first failure is kept. The bytes are dropped either way, since the buffer is
      // cleared below.
      if (error != 0 && lostOutput_.empty())
        lostOutput_ = std::strerror(error);
    }
    output_.clear();
  }
  screen_.Flush();
}

std::string_view WebPlatform::StandardInputAhead() {
  if (!input_ || terminal_)
    return {};  // the page's terminal is read as keys only
  // The host is asked again only once the whole chunk is taken, and never after a read of 0 has
  // marked the end. Flushing first lets a prompt appear before the wait.
  if (inputNext_ == inputSize_ && !inputEnded_) {
    FlushStandardOutput();
    const int n = velmoras_host_read_input(input_.get(), static_cast<int>(kInputChunk));
    if (n < 0) {
      // Emptied before the error is raised, so a later call finds no stale bytes and reads afresh.
      inputSize_ = inputNext_ = 0;
      RunTimeError(errors::kDeviceIoError);
    }
    inputSize_ = static_cast<std::size_t>(n);
    inputNext_ = 0;
    inputEnded_ = n == 0;
  }
  // The view points into input_, so it holds only until the next refill.
  return std::string_view(input_.get() + inputNext_, inputSize_ - inputNext_);
}

// count must not exceed the length of the view last returned, or the unsigned subtraction there
// wraps round.
void WebPlatform::TakeStandardInput(std::size_t count) { inputNext_ += count; }

void WebPlatform::WriteStandardError(std::string_view bytes) {
  velmoras_host_write_error(bytes.data(), static_cast<int>(bytes.size()));
}

ScreenSize WebPlatform::ScreenGeometry() { return size_; }

ScreenPosition WebPlatform::ScreenCursor() {
  const ScreenPosition fallback{size_.lines, 1};
  if (!terminal_)
    return fallback;
  // Everything gathered goes out before the question, so the position reported takes it into
  // account.
  FlushStandardOutput();
  Send(screen_.CursorQuestion());
  const TerminalReplies replies = keys_.AwaitReplies();
  screen_.Answered(replies);
  if (!replies.cursorLine)
    return fallback;
  return ScreenPosition{*replies.cursorLine, *replies.cursorColumn};
}

ScreenChange WebPlatform::TakeScreenChange() {
  if (!ScreenChangePending())
    return ScreenChange::None;
  // Size and count are taken in one call, so several resizes since the last look are reported as
  // one.
  sizeCount_ = velmoras_host_terminal_size(&size_.columns, &size_.lines);
  screen_.LoseCursor();
  return ScreenChange::Resized;
}

void WebPlatform::PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) {
  if (!terminal_)
    return;
  if (!output_.empty())
    FlushStandardOutput();
  screen_.PutCell(at, character, colour, size_);
}

void WebPlatform::ScrollUp(int top, int bottom, TextColour colour) {
  if (!terminal_)
    return;
  if (!output_.empty())
    FlushStandardOutput();
  screen_.ScrollUp(top, bottom, colour);
}

void WebPlatform::PlaceCursor(ScreenPosition at) {
  if (terminal_)
    screen_.PlaceCursor(at, size_);
}

void WebPlatform::ShowCursor(CursorShape shape) {
  if (terminal_)
    screen_.ShowCursor(shape);
}

void WebPlatform::HideCursor() {
  if (terminal_)
    screen_.HideCursor();
}

void WebPlatform::TakeOverConsole(int windowBottom) {
  if (!terminal_)
    return;
  FlushStandardOutput();
  screen_.SetWindow(windowBottom);
  screen_.Flush();
  taken_ = true;
}

void WebPlatform::GiveBackConsole(ScreenPosition at) {
  FlushStandardOutput();
  if (!terminal_ || !taken_)
    return;
  const std::string tail = screen_.Drawn() ? screen_.FinalMove(at, size_.columns) : std::string();
  Send(screen_.UndoSequence() + tail);
  screen_.Forget();
  taken_ = false;
}

Key WebPlatform::ReadKey() {
  // A wait for a key may be long, so whatever was written or drawn is shown first.
  FlushStandardOutput();
  return keys_.ReadKey();
}

void WebPlatform::Sleep(int milliseconds) {
  FlushStandardOutput();
  velmoras_host_sleep(milliseconds);
}

void WebPlatform::Send(std::string_view bytes) {
  if (!bytes.empty())
    velmoras_host_write_terminal(bytes.data(), static_cast<int>(bytes.size()));
}

KeySource::Filled WebPlatform::Fill(std::string& to, int waitMilliseconds, bool wakeable) {
  char buffer[256];
  const int n = velmoras_host_read_keys(buffer, sizeof buffer, waitMilliseconds, wakeable ? 1 : 0);
  if (n < 0)
    return Filled::Ended;
  // Either the time ran out or a resize woke the wait; ScreenChangePending tells which.
  if (n == 0)
    return Filled::Nothing;
  to.append(buffer, static_cast<std::size_t>(n));
  return Filled::Bytes;
}

bool WebPlatform::ScreenChangePending() const {
  if (!terminal_)
    return false;
  // The new size is thrown away here: size_ changes only in TakeScreenChange, so drawing keeps to
  // the old bounds until then.
  int columns = 0, lines = 0;
  return velmoras_host_terminal_size(&columns, &lines) != sizeCount_;
}

void WebPlatform::Discard() { velmoras_host_discard_keys(); }

}  // namespace velmoras
