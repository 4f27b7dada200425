// The control sequences of the text screen, gathered in out_ and sent before the program waits.
#include "platform/terminal_screen.h"

#include <algorithm>
#include <new>

#include "platform/control_sequence.h"
#include "platform/glyphs.h"

namespace velmoras {
namespace {

// Drawing is sent once this much has gathered; the buffer is reserved with room beyond it for the
// largest single item (a cell with its moves and colours).
constexpr std::size_t kDrawingFlushBytes = 8 * 1024;

void AppendMove(std::string& out, ScreenPosition at) { AppendCsi(out, "", {at.line, at.column}, "H"); }

// SGR for a 16-colour pair.
void AppendPen(std::string& out, TextColour colour) {
  const int fg = colour.foreground & 15, bg = colour.background & 15;
  AppendCsi(out, "", {0, fg < 8 ? 30 + fg : 90 + fg - 8, bg < 8 ? 40 + bg : 100 + bg - 8}, "m");
}

// The scrolling region 1..bottom, or the whole screen for 0. Setting it homes the cursor, so the
// cursor is saved and restored around it.
void AppendRegion(std::string& out, int bottom) {
  out += "\x1b" "7";
  if (bottom > 0)
    AppendCsi(out, "", {1, bottom}, "r");
  else
    AppendCsi(out, "", {}, "r");
  out += "\x1b" "8";
}

void AppendShape(std::string& out, CursorShape shape, bool linuxConsole) {
  if (linuxConsole)  // the Linux console's own sizes: 2 underline, 4 lower half
    AppendCsi(out, "?", {shape == CursorShape::Underline ? 2 : 4}, "c");
  else  // DECSCUSR: 4 steady underline; 2 steady block, the nearest to a lower half-block
    AppendCsi(out, "", {shape == CursorShape::Underline ? 4 : 2}, " q");
}

void AppendVisibility(std::string& out, bool shown) { AppendCsi(out, "?", {term::kCursorVisibleMode}, shown ? "h" : "l"); }

}  // namespace

void ScreenWriter::SetWindow(int windowBottom) {
  // Terminals ignore a region of one line: a one-line window scrolls by blanking (ScrollUp).
  state_.regionBottom = windowBottom >= 2 ? windowBottom : 0;
  AppendRegion(out_, state_.regionBottom);
  SetAltAsEscape();
  cursorKnown_ = false;
}

void ScreenWriter::SetAltAsEscape() {
  if (!linuxConsole_ && !state_.altAsEscape) {
    AppendCsi(out_, "?", {term::kAltSendsEscapeMode}, "s");  // xterm: Alt with a key sends ESC and the key
    AppendCsi(out_, "?", {term::kAltSendsEscapeMode}, "h");
    state_.altAsEscape = true;
    device_.DisplayChanged();
  }
}

void ScreenWriter::Echo(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\b' || c == '\r' || c == '\n')
      out_ += c;
    else
      AppendGlyph(static_cast<std::uint8_t>(c));
  }
  cursorKnown_ = false;
  if (out_.size() >= kDrawingFlushBytes)
    Flush();
}

void ScreenWriter::Reapply() {
  if (state_.altAsEscape)
    AppendCsi(out_, "?", {term::kAltSendsEscapeMode}, "h");  // saved once at the first take-over; only set again
  if (state_.pen)
    AppendPen(out_, *state_.pen);
  if (state_.shape)
    AppendShape(out_, *state_.shape, linuxConsole_);
  if (state_.visibility != DisplayState::Visibility::AsFound)
    AppendVisibility(out_, state_.visibility == DisplayState::Visibility::Shown);
}

std::string ScreenWriter::UndoSequence() const {
  std::string undo;
  if (state_.regionBottom > 0 || state_.altAsEscape) {
    AppendRegion(undo, 0);
    if (state_.altAsEscape)
      AppendCsi(undo, "?", {term::kAltSendsEscapeMode}, "r");
  }
  if (state_.pen)
    AppendCsi(undo, "", {term::kResetAttributes}, "m");
  if (state_.shape) {
    if (linuxConsole_)
      AppendCsi(undo, "?", {term::kTerminalShape}, "c");
    else
      AppendCsi(undo, "", {startShape_.value_or(term::kTerminalShape)}, " q");
  }
  if (state_.visibility != DisplayState::Visibility::AsFound)
    AppendVisibility(undo, !startHidden_);
  return undo;
}

std::string ScreenWriter::FinalMove(ScreenPosition at, int width) const {
  std::string tail;
  if (drawn_)
    AppendMove(tail, at.column > width ? ScreenPosition{at.line + 1, 1} : at);
  return tail;
}

void ScreenWriter::Forget() {
  drawn_ = false;
  state_ = DisplayState{};
}

std::string ScreenWriter::CursorQuestion() const {
  std::string question;
  if (!asked_ && !linuxConsole_) {  // the Linux console may print DCS and DECRQM questions
    question += "\x1bP$q q\x1b\\";
    AppendCsi(question, "?", {term::kCursorVisibleMode}, "$p");
  }
  AppendCsi(question, "", {term::kCursorPositionReport}, "n");
  return question;
}

void ScreenWriter::Answered(const TerminalReplies& replies) {
  if (asked_)
    return;
  asked_ = true;
  if (replies.shape)
    startShape_ = replies.shape;
  if (replies.hidden)
    startHidden_ = *replies.hidden;
}

void ScreenWriter::Pen(TextColour colour) {
  if (state_.pen != colour) {
    AppendPen(out_, colour);
    const bool first = !state_.pen;
    state_.pen = colour;
    if (first)
      device_.DisplayChanged();
  }
}

void ScreenWriter::Move(ScreenPosition at) {
  const bool sameLine = cursorKnown_ && cursor_.line == at.line;
  if (!sameLine || (cursor_.column != at.column && at.column != 1))
    AppendMove(out_, at);
  else if (cursor_.column != at.column)
    out_ += '\r';  // to the start of the same line a carriage return does
  cursorKnown_ = true;
  cursor_ = at;
}

void ScreenWriter::AppendGlyph(std::uint8_t character) {
  if (character >= 32 && character < 127) {
    out_ += static_cast<char>(character);
    return;
  }
  const char32_t glyph = GlyphOf(character);
  if (utf8_)
    AppendUtf8(out_, glyph);
  else
    out_ += glyph < 127 ? static_cast<char>(glyph) : '?';  // no way to show the picture
}

void ScreenWriter::Hide() {
  if (state_.visibility != DisplayState::Visibility::Hidden) {
    AppendVisibility(out_, false);
    state_.visibility = DisplayState::Visibility::Hidden;
    device_.DisplayChanged();
  }
}

void ScreenWriter::PutCell(ScreenPosition at, std::uint8_t character, TextColour colour,
                           ScreenSize size) {
  if (at.line < 1 || at.line > size.lines || at.column < 1 || at.column > size.columns)
    return;  // never outside the device as it now is
  Hide();
  Pen(colour);
  Move(at);
  AppendGlyph(character);
  if (cursor_.column < size.columns)
    ++cursor_.column;
  else
    cursorKnown_ = false;  // the terminal holds its cursor in the last column, a wrap pending
  drawn_ = true;
  if (out_.size() >= kDrawingFlushBytes)
    Flush();
}

void ScreenWriter::PutText(ScreenPosition at, std::string_view text, TextColour colour,
                           ScreenSize size) {
  if (at.line < 1 || at.line > size.lines || at.column < 1 || at.column > size.columns)
    return;  // never outside the device as it now is
  // The cells past the device's last column are not drawn, as PutCell leaves them.
  text = text.substr(0, static_cast<std::size_t>(size.columns - at.column + 1));
  // In pieces that fit in the room reserved beyond the flush mark (a glyph takes up to 3 bytes).
  constexpr std::size_t kPiece = 64;
  for (; !text.empty(); text.remove_prefix(std::min(text.size(), kPiece))) {
    const std::string_view piece = text.substr(0, kPiece);
    Hide();
    Pen(colour);
    Move(at);
    if (std::all_of(piece.begin(), piece.end(), [](char c) { return c >= 32 && c < 127; }))
      out_ += piece;  // shown as themselves
    else
      for (const char c : piece)
        AppendGlyph(static_cast<std::uint8_t>(c));
    at.column += static_cast<int>(piece.size());
    if (at.column <= size.columns) {
      cursor_.column = at.column;
    } else {
      cursor_.column = size.columns;
      cursorKnown_ = false;  // the terminal holds its cursor in the last column, a wrap pending
    }
    drawn_ = true;
    if (out_.size() >= kDrawingFlushBytes)
      Flush();
  }
}

void ScreenWriter::ScrollUp(int top, int bottom, TextColour colour) {
  Hide();
  Pen(colour);  // the line that comes in takes the pen's background
  drawn_ = true;
  if (top >= bottom) {  // one line: blanked
    Move({top, 1});
    AppendCsi(out_, "", {term::kEraseWholeLine}, "K");
    return;
  }
  const bool ownRegion = top == 1 && bottom == state_.regionBottom;
  if (!ownRegion) {
    AppendCsi(out_, "", {top, bottom}, "r");
    cursorKnown_ = false;
  }
  Move({bottom, cursorKnown_ && cursor_.line == bottom ? cursor_.column : 1});
  out_ += '\n';  // on the region's last line a line feed scrolls the region alone
  if (!ownRegion) {
    if (state_.regionBottom > 0)
      AppendCsi(out_, "", {1, state_.regionBottom}, "r");
    else
      AppendCsi(out_, "", {}, "r");
    cursorKnown_ = false;
  }
}

void ScreenWriter::PlaceCursor(ScreenPosition at, ScreenSize size) {
  Move({std::clamp(at.line, 1, size.lines), std::clamp(at.column, 1, size.columns)});
}

void ScreenWriter::ShowCursor(CursorShape shape) {
  bool changed = false;
  if (state_.shape != shape) {
    AppendShape(out_, shape, linuxConsole_);
    state_.shape = shape;
    changed = true;
  }
  if (state_.visibility != DisplayState::Visibility::Shown) {
    AppendVisibility(out_, true);
    state_.visibility = DisplayState::Visibility::Shown;
    changed = true;
  }
  if (changed)
    device_.DisplayChanged();
}

void ScreenWriter::HideCursor() { Hide(); }

bool ScreenWriter::Reserve() {
  try {
    out_.reserve(kDrawingFlushBytes + 512);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void ScreenWriter::Send() {
  device_.Send(out_);  // a device that has gone: drawing has no failure
  out_.clear();
}

}  // namespace velmoras
