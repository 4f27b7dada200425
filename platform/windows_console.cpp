// The console's screen and keyboard, and the real console device with its control handler.
#include "platform/windows_console.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/glyphs.h"
#include "platform/windows_keys.h"

namespace velmoras {
namespace {

// Cached by Size when the window can't be read, and kept until TakeScreenChange reads it again.
constexpr ScreenSize kNoConsoleSize{80, 25};
// PutCell flushes at this length, so the capacity that Reserve sets aside is enough for its runs.
constexpr std::size_t kLargestRun = 512;  // cells gathered before they are written
constexpr std::size_t kKeysReserved = 1024;
constexpr DWORD kRecordsAtOnce = 64;

// The console as the control handler sees it: it runs on a thread of its own, so everything it reads
// is set before it is installed, and it only counts and wakes.
struct HandlerState {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE wake = nullptr;  // set when a signal is counted: ends WaitForInput
  HANDLE reader = nullptr;  // the thread that reads standard input: an interrupt cancels its read
  DWORD foundMode = 0;
  CONSOLE_CURSOR_INFO foundCursor{25, TRUE};
  std::atomic<bool> catching{false};
  // Cleared by exchange, so of two threads that end the process together just one restores the
  // console.
  std::atomic<bool> owed{false};  // the console must be given back if the process ends
  std::atomic<int> interrupts{0};
  std::atomic<int> breaks{0};
  // A flag and not a count: several interrupts that come before one is taken make a single break.
  std::atomic<bool> interrupted{false};
};
HandlerState g_handler;

// Restores the mode and cursor at most once for an installation. RemoveControlHandler clears owed
// first, so a later ending leaves the console alone.
void GiveBackFromHandler() {
  if (g_handler.owed.exchange(false)) {
    ::SetConsoleMode(g_handler.input, g_handler.foundMode);
    ::SetConsoleCursorInfo(g_handler.output, &g_handler.foundCursor);
  }
}

// A fault that ends the process (an access violation, a stack overflow) gives the console back first.
LONG WINAPI OnUnhandledFault(EXCEPTION_POINTERS*) {
  GiveBackFromHandler();
  // The search for a handler goes on, so the fault still ends the process in the usual way.
  return EXCEPTION_CONTINUE_SEARCH;
}

// Runs on a thread the system starts for the event. It records the signal before setting wake, so
// a thread woken by the event finds the count or the flag already there.
BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    if (g_handler.catching) {
      (event == CTRL_C_EVENT ? g_handler.interrupts : g_handler.breaks).fetch_add(1);
    } else {
      // Set before the read is cancelled, so that the reader, on finding its read broken off, can
      // already take the interrupt.
      g_handler.interrupted = true;
      ::CancelSynchronousIo(g_handler.reader);  // a read of standard input that waits ends now
    }
    ::SetEvent(g_handler.wake);
    // TRUE marks the event as handled: no further handler runs and the process goes on.
    return TRUE;
  }
  GiveBackFromHandler();
  return FALSE;  // the next handler, in the end the system's: the process ends
}

// CONIN$ and CONOUT$: the console of the process whatever its standard streams are.
class ProcessConsole final : public ConsoleDevice {
 public:
  // Takes ownership of the three handles; the destructor closes them.
  ProcessConsole(HANDLE input, HANDLE output, HANDLE wake)
      : input_(input), output_(output), wake_(wake) {}
  ~ProcessConsole() override {
    // Comes before the handles are closed, because g_handler holds copies of them that OnControl
    // would still use.
    RemoveControlHandler();
    ::CloseHandle(wake_);
    ::CloseHandle(input_);
    ::CloseHandle(output_);
  }

  bool ScreenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info) override {
    return ::GetConsoleScreenBufferInfo(output_, &info) != 0;
  }
  bool WriteCells(const CHAR_INFO* cells, COORD size, SMALL_RECT region) override {
    // The cells are read from the block's top left. The call writes the rectangle it really used
    // back into region, which is a copy here.
    return ::WriteConsoleOutputW(output_, cells, size, COORD{0, 0}, &region) != 0;
  }
  bool ScrollCells(SMALL_RECT source, SMALL_RECT clip, COORD to, CHAR_INFO fill) override {
    return ::ScrollConsoleScreenBufferW(output_, &source, &clip, to, &fill) != 0;
  }
  bool SetCursorPosition(COORD at) override { return ::SetConsoleCursorPosition(output_, at) != 0; }
  bool WriteText(const wchar_t* text, DWORD length) override {
    DWORD written = 0;
    return ::WriteConsoleW(output_, text, length, &written, nullptr) != 0;
  }
  bool CursorInfo(CONSOLE_CURSOR_INFO& info) override {
    return ::GetConsoleCursorInfo(output_, &info) != 0;
  }
  bool SetCursorInfo(const CONSOLE_CURSOR_INFO& info) override {
    return ::SetConsoleCursorInfo(output_, &info) != 0;
  }
  bool InputMode(DWORD& mode) override { return ::GetConsoleMode(input_, &mode) != 0; }
  bool SetInputMode(DWORD mode) override { return ::SetConsoleMode(input_, mode) != 0; }
  bool PendingInput(DWORD& count) override {
    return ::GetNumberOfConsoleInputEvents(input_, &count) != 0;
  }
  bool ReadInput(INPUT_RECORD* records, DWORD size, DWORD& read) override {
    return ::ReadConsoleInputW(input_, records, size, &read) != 0;
  }
  bool FlushInput() override { return ::FlushConsoleInputBuffer(input_) != 0; }
  bool WaitForInput() override {
    // Either handle ends the wait with success. The wake event is manual-reset, so a signal that
    // came before the wait began still ends it at once.
    const HANDLE handles[] = {input_, wake_};
    const DWORD woken = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    return woken == WAIT_OBJECT_0 || woken == WAIT_OBJECT_0 + 1;
  }
  // Fills g_handler before the handler is registered, since OnControl may run on another thread as
  // soon as it is. While installed, a further call changes nothing.
  void InstallControlHandler(DWORD foundMode, CONSOLE_CURSOR_INFO foundCursor) override {
    if (installed_)
      return;
    g_handler.input = input_;
    g_handler.output = output_;
    g_handler.wake = wake_;
    g_handler.foundMode = foundMode;
    g_handler.foundCursor = foundCursor;
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so the handler's
    // thread needs a real duplicate to name this one. The duplicate is made once and serves later
    // installations too.
    if (g_handler.reader == nullptr)
      ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                        &g_handler.reader, 0, FALSE, DUPLICATE_SAME_ACCESS);
    g_handler.owed = true;
    installed_ = ::SetConsoleCtrlHandler(OnControl, TRUE) != 0;
    previousFilter_ = ::SetUnhandledExceptionFilter(OnUnhandledFault);
  }
  // Clears owed before anything else, so the handler no longer restores a console that the caller
  // is giving back itself.
  void RemoveControlHandler() override {
    g_handler.owed = false;
    g_handler.catching = false;
    if (installed_) {
      ::SetConsoleCtrlHandler(OnControl, FALSE);
      ::SetUnhandledExceptionFilter(previousFilter_);
    }
    installed_ = false;
    // An interrupt not yet taken is dropped, so it can't show up as a break after a later
    // TakeOver.
    g_handler.interrupted = false;
  }
  void CatchBreaks(bool on) override { g_handler.catching = on; }
  // The event is reset before the counts are taken. A signal that arrives in between is either in
  // these counts or sets the event again; in the other order it could be counted while the next
  // WaitForInput slept on.
  ConsoleSignals TakeSignals() override {
    ::ResetEvent(wake_);
    return ConsoleSignals{g_handler.interrupts.exchange(0), g_handler.breaks.exchange(0)};
  }
  bool TakeInterrupt() override { return g_handler.interrupted.exchange(false); }
  bool WaitForInterrupt(DWORD milliseconds) override {
    if (::WaitForSingleObject(wake_, milliseconds) == WAIT_OBJECT_0)
      ::ResetEvent(wake_);
    // The flag decides, not the result of the wait, so an interrupt recorded just as the time ran
    // out still counts.
    return TakeInterrupt();
  }

 private:
  HANDLE input_;
  HANDLE output_;
  HANDLE wake_;
  bool installed_ = false;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter_ = nullptr;
};

HANDLE OpenConsoleFile(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// Attribute bits of one palette index: the terminal's 1 red and 4 blue are the console's 4 and 1.
WORD ConsoleBits(int index) {
  return static_cast<WORD>(((index & 1) ? FOREGROUND_RED : 0) | ((index & 2) ? FOREGROUND_GREEN : 0) |
                           ((index & 4) ? FOREGROUND_BLUE : 0) |
                           ((index & 8) ? FOREGROUND_INTENSITY : 0));
}

}  // namespace

// Both names must open and also answer a console query before they are used. On failure whichever
// handle did open is closed, and nullptr tells WindowsConsole that there is no console.
std::unique_ptr<ConsoleDevice> OpenProcessConsole() {
  const HANDLE input = OpenConsoleFile(L"CONIN$");
  const HANDLE output = OpenConsoleFile(L"CONOUT$");
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  const bool usable = input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE &&
                      ::GetConsoleMode(input, &mode) && ::GetConsoleScreenBufferInfo(output, &info);
  // Manual-reset and unset at first: it stays set until TakeSignals or WaitForInterrupt resets it.
  const HANDLE wake = usable ? ::CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
  if (!usable || wake == nullptr) {
    if (input != INVALID_HANDLE_VALUE)
      ::CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE)
      ::CloseHandle(output);
    return nullptr;
  }
  return std::make_unique<ProcessConsole>(input, output, wake);
}

// The background's bits are the foreground's shifted left by four. Foreground 7 on background 1
// gives 7 | (4 << 4) = 0x47.
WORD ConsoleAttribute(TextColour colour) {
  return static_cast<WORD>(ConsoleBits(colour.foreground & 15) |
                           (ConsoleBits(colour.background & 15) << 4));
}

WindowsConsole::WindowsConsole(std::unique_ptr<ConsoleDevice> device) : device_(std::move(device)) {}

// GiveBack clears taken_, so after an ordinary ending nothing is done here. Otherwise the cursor
// stays where it stands.
WindowsConsole::~WindowsConsole() {
  if (taken_)
    GiveBack(Cursor());
}

// The window's edges are inclusive: Left 0 and Right 79 make 80 columns. On failure origin_ and
// size_ keep their values.
bool WindowsConsole::ReadWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!device_ || !device_->ScreenBufferInfo(info))
    return false;
  origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
  size_ = ScreenSize{std::max(1, info.srWindow.Right - info.srWindow.Left + 1),
                     std::max(1, info.srWindow.Bottom - info.srWindow.Top + 1)};
  return true;
}

ScreenSize WindowsConsole::Size() {
  if (!size_ && !ReadWindow())
    size_ = kNoConsoleSize;
  return *size_;
}

COORD WindowsConsole::At(ScreenPosition at) const {
  return COORD{static_cast<SHORT>(origin_.X + at.column - 1), static_cast<SHORT>(origin_.Y + at.line - 1)};
}

ScreenPosition WindowsConsole::Cursor() {
  const ScreenSize size = Size();
  const ScreenPosition fallback{size.lines, 1};
  CONSOLE_SCREEN_BUFFER_INFO info;
  Flush();
  if (!device_ || !device_->ScreenBufferInfo(info))
    return fallback;
  const int line = info.dwCursorPosition.Y - origin_.Y + 1;
  const int column = info.dwCursorPosition.X - origin_.X + 1;
  if (line < 1 || line > size.lines || column < 1 || column > size.columns)
    return fallback;  // the window was moved away from the cursor
  return ScreenPosition{line, column};
}

ScreenChange WindowsConsole::TakeScreenChange() {
  if (!device_)
    return ScreenChange::None;
  // Takes waiting window-size records first, so that resized_ is up to date; keys found on the way
  // are kept in keys_.
  Fill(false);
  const ScreenSize before = Size();
  CONSOLE_SCREEN_BUFFER_INFO info;
  // Compares sizes and not positions, which finds a resize even when no window-size record was
  // read for it.
  const bool moved = device_->ScreenBufferInfo(info) &&
                     (info.srWindow.Right - info.srWindow.Left + 1 != before.columns ||
                      info.srWindow.Bottom - info.srWindow.Top + 1 != before.lines);
  if (!resized_ && !moved)
    return ScreenChange::None;
  // The waiting cells were placed by the old origin_, so they are written before ReadWindow
  // changes it.
  Flush();
  resized_ = false;
  announced_ = false;
  ReadWindow();
  return ScreenChange::Resized;
}

// Gathers neighbouring cells into one console write. A run that starts at column 5 and holds 3
// cells is continued by column 8 of the same line; another position writes the run out and starts
// a new one. Positions outside the window are dropped.
void WindowsConsole::PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) {
  if (!device_)
    return;
  const ScreenSize size = Size();
  if (at.line < 1 || at.line > size.lines || at.column < 1 || at.column > size.columns)
    return;
  const bool follows = !run_.empty() && at.line == runStart_.line &&
                       at.column == runStart_.column + static_cast<int>(run_.size());
  if (!follows || run_.size() == kLargestRun) {
    Flush();
    runStart_ = at;
  }
  CHAR_INFO cell;
  cell.Char.UnicodeChar = static_cast<WCHAR>(GlyphOf(character));
  cell.Attributes = ConsoleAttribute(colour);
  run_.push_back(cell);
  drawn_ = true;
}

void WindowsConsole::Flush() {
  if (run_.empty())
    return;
  const COORD first = At(runStart_);
  // The right edge is inclusive: 3 cells from X 4 cover 4 to 6.
  const SMALL_RECT region{first.X, first.Y, static_cast<SHORT>(first.X + run_.size() - 1), first.Y};
  (void)device_->WriteCells(run_.data(), COORD{static_cast<SHORT>(run_.size()), 1}, region);
  // The run is emptied even when the write failed, so failed cells are not tried again.
  run_.clear();
}

void WindowsConsole::ScrollUp(int top, int bottom, TextColour colour) {
  if (!device_)
    return;
  // Cells still waiting belong to the picture before the scroll and must move with it.
  Flush();
  const ScreenSize size = Size();
  top = std::max(top, 1);
  bottom = std::min(bottom, size.lines);
  if (top > bottom)
    return;
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = ConsoleAttribute(colour);
  drawn_ = true;
  const SHORT left = origin_.X;
  const SHORT right = static_cast<SHORT>(origin_.X + size.columns - 1);
  if (top == bottom) {  // a band of one line is blanked
    run_.assign(static_cast<std::size_t>(size.columns), blank);
    runStart_ = ScreenPosition{top, 1};
    Flush();
    return;
  }
  // The lines below the band's first move up onto it; the last line, left uncovered, takes blank.
  const SMALL_RECT band{left, At({top, 1}).Y, right, At({bottom, 1}).Y};
  const SMALL_RECT source{left, static_cast<SHORT>(band.Top + 1), right, band.Bottom};
  (void)device_->ScrollCells(source, band, COORD{left, band.Top}, blank);
}

// A position outside the window is moved to the nearest edge, where PutCell would drop it.
void WindowsConsole::PlaceCursor(ScreenPosition at) {
  if (!device_)
    return;
  Flush();
  const ScreenSize size = Size();
  at.line = std::clamp(at.line, 1, size.lines);
  at.column = std::clamp(at.column, 1, size.columns);
  (void)device_->SetCursorPosition(At(at));
}

void WindowsConsole::ShowCursor(CursorShape shape) {
  if (!device_)
    return;
  Flush();
  const CONSOLE_CURSOR_INFO wanted{
      shape == CursorShape::Underline ? kUnderlineCursorSize : kHalfBlockCursorSize, TRUE};
  // Spares a console call when nothing changes. cursorChanged_ is part of the test because until
  // the first change cursor_ is merely the cursor found or its default.
  if (cursorChanged_ && wanted.dwSize == cursor_.dwSize && wanted.bVisible == cursor_.bVisible)
    return;
  cursor_ = wanted;
  cursorChanged_ = true;
  (void)device_->SetCursorInfo(cursor_);
}

void WindowsConsole::HideCursor() {
  if (!device_)
    return;
  Flush();
  if (cursorChanged_ && !cursor_.bVisible)
    return;
  // The size is kept; just the visibility changes.
  cursor_.bVisible = FALSE;
  cursorChanged_ = true;
  (void)device_->SetCursorInfo(cursor_);
}

// Leaves drawn_ as it is, so after echoed text alone GiveBack does not move the cursor.
void WindowsConsole::Echo(std::string_view bytes) {
  if (!device_ || bytes.empty())
    return;
  Flush();
  std::wstring text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    text += code == '\b' || code == '\r' || code == '\n' ? static_cast<wchar_t>(code)
                                                         : static_cast<wchar_t>(GlyphOf(code));
  }
  (void)device_->WriteText(text.data(), static_cast<DWORD>(text.size()));
}

// If the mode can't be read there would be nothing to restore, so the console is left untouched
// and taken_ stays false.
void WindowsConsole::TakeOver() {
  if (!device_ || taken_)
    return;
  if (!device_->InputMode(foundMode_))
    return;
  if (device_->CursorInfo(foundCursor_))
    cursor_ = foundCursor_;
  taken_ = true;
  // Installed before the mode changes, so an ending in between already restores it.
  device_->InstallControlHandler(foundMode_, foundCursor_);
  // ENABLE_PROCESSED_INPUT stays as found; SetBreakChecking is what changes it. Without virtual
  // terminal input, special keys arrive as key events that DecodeKeyEvent understands, not as
  // escape sequences.
  DWORD mode = foundMode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                ENABLE_VIRTUAL_TERMINAL_INPUT);
  (void)device_->SetInputMode(mode | ENABLE_WINDOW_INPUT);
}

// Each part is undone under its own flag, so this also works when cells were drawn or the cursor
// changed without a takeover.
void WindowsConsole::GiveBack(ScreenPosition at) {
  if (!device_)
    return;
  Flush();
  if (drawn_) {
    const ScreenSize size = Size();
    if (at.column > size.columns) {  // a wrap pending: the start of the next line
      at.column = 1;
      if (++at.line > size.lines) {
        ScrollUp(1, size.lines, TextColour{});
        at.line = size.lines;
      }
    }
    PlaceCursor(at);
  }
  if (cursorChanged_) {
    (void)device_->SetCursorInfo(foundCursor_);
    cursor_ = foundCursor_;
    cursorChanged_ = false;
  }
  if (taken_) {
    device_->RemoveControlHandler();
    (void)device_->SetInputMode(foundMode_);
    taken_ = breaksAsKeys_ = false;
  }
}

// Asks the console for its present mode and does not rely on a remembered setting.
bool WindowsConsole::BreakChecking() {
  DWORD mode = 0;
  return taken_ && device_->InputMode(mode) && (mode & ENABLE_PROCESSED_INPUT) != 0;
}

void WindowsConsole::SetBreakChecking(bool on) {
  DWORD mode = 0;
  if (!taken_ || !device_->InputMode(mode))
    return;
  // Switched before the mode, so when checking is turned off, a Ctrl-C that still arrives as a
  // signal is counted as a key. Ctrl-Break stays a signal in either mode, which is why catching is
  // needed at all.
  device_->CatchBreaks(!on);
  breaksAsKeys_ = !on;
  mode = on ? (mode | ENABLE_PROCESSED_INPUT) : (mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
  (void)device_->SetInputMode(mode);
}

bool WindowsConsole::TakeInterrupt() { return taken_ && device_->TakeInterrupt(); }

bool WindowsConsole::WaitForInterrupt(int milliseconds) {
  // Gives false at once, without waiting, while the breaks are keys: the wake event then serves
  // WaitForInput and must not be reset here.
  return InterruptIsBreak() && device_->WaitForInterrupt(static_cast<DWORD>(milliseconds));
}

void WindowsConsole::Take(const INPUT_RECORD& record) {
  if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
    resized_ = true;
    // A new resize is announced again, even if ReadKey already told of an earlier one that was not
    // taken.
    announced_ = false;
    return;
  }
  if (record.EventType != KEY_EVENT)
    return;  // mouse, focus and menu events
  const std::optional<Key> key = DecodeKeyEvent(record.Event.KeyEvent);
  if (!key)
    return;
  // A held key may come as one record with a count: 3 adds the key three times, and 0 is treated
  // as 1.
  for (WORD n = std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1); n > 0; --n)
    keys_.push_back(*key);
}

// Empties the input buffer, then collects the signals, and if wait is set sleeps until there is
// something for ReadKey. A failed console call sets gone_, after which this does nothing more.
void WindowsConsole::Fill(bool wait) {
  if (!device_ || gone_)
    return;
  for (;;) {
    // The records first: a key typed before Ctrl-C is in the buffer when the handler counts it.
    DWORD count = 0;
    if (!device_->PendingInput(count)) {
      gone_ = true;
      return;
    }
    if (count > 0) {
      INPUT_RECORD records[kRecordsAtOnce];
      DWORD read = 0;
      if (!device_->ReadInput(records, std::min(count, kRecordsAtOnce), read)) {
        gone_ = true;
        return;
      }
      for (DWORD i = 0; i < read; ++i)
        Take(records[i]);
      continue;  // more may wait behind these
    }
    const ConsoleSignals signals = device_->TakeSignals();
    keys_.insert(keys_.end(), static_cast<std::size_t>(signals.interrupts), Key::Char(3));
    keys_.insert(keys_.end(), static_cast<std::size_t>(signals.breaks), Key{KeyId::Break, 0});
    // A resize already announced doesn't end the wait. If it did, ReadKey would find no key and
    // nothing to announce, and would return Break.
    if (!wait || !keys_.empty() || (resized_ && !announced_))
      return;
    if (!device_->WaitForInput()) {
      gone_ = true;
      return;
    }
  }
}

Key WindowsConsole::ReadKey() {
  // The screen must show what was drawn before the program waits for an answer to it.
  Flush();
  Fill(true);
  // Keys go first, so a resize is announced when no key is left to take.
  if (!keys_.empty()) {
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  if (resized_ && !announced_) {
    announced_ = true;
    return Key{KeyId::ScreenChanged, 0};
  }
  return Key{KeyId::Break, 0};  // no console to read from any more
}

bool WindowsConsole::KeyWaiting() {
  Fill(false);
  return !keys_.empty();
}

// Also drops counted breaks. Window-size records thrown away with the input are no loss, since
// TakeScreenChange compares the sizes itself.
void WindowsConsole::DiscardTypeAhead() {
  if (!device_)
    return;
  (void)device_->FlushInput();
  (void)device_->TakeSignals();
  keys_.clear();
}

bool WindowsConsole::Reserve() {
  try {
    run_.reserve(kLargestRun);
    keys_.resize(kKeysReserved);
    keys_.clear();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace velmoras
