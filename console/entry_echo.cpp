// The typed line echoed with characters and backspaces only.
#include "console/entry_echo.h"

#include <algorithm>

namespace velmoras {
namespace {

// The first text position to show so that the cursor has a cell of its own within room, keeping the
// window where it was as far as that allows and leaving no room unused while text before it is hidden.
std::size_t WindowStart(const EntryEcho& echo, const EntryLine& line) {
  std::size_t start = echo.windowStart;
  const std::size_t cells = line.text.size() + 1;  // the text and a cell after it for the cursor
  if (cells < start + echo.room)
    start = cells > echo.room ? cells - echo.room : 0;
  start = std::min(start, line.cursor);
  if (line.cursor >= start + echo.room)
    start = line.cursor - echo.room + 1;
  return start;
}

// The bytes that bring the terminal from what the echo shows to `wanted` with the cursor at cell
// `cursor`: the cursor back to the first cell that differs (or forward over what is shown), the rest
// of wanted, blanks over what it no longer covers, the cursor back to its cell.
std::string Redraw(const EntryEcho& echo, const std::string& wanted, std::size_t cursor, bool sameWindow) {
  const std::string& shown = echo.shown;
  std::size_t same = 0;
  if (sameWindow)
    while (same < wanted.size() && same < shown.size() && wanted[same] == shown[same])
      ++same;
  if (same == wanted.size() && same == shown.size() && cursor == echo.shownCursor)
    return {};
  std::string out;
  std::size_t at = echo.shownCursor;
  if (at > same) {
    out.append(at - same, '\b');
  } else {
    out.append(shown, at, same - at);  // moving right by writing what stands there
  }
  out.append(wanted, same);
  at = wanted.size();
  if (shown.size() > wanted.size()) {
    out.append(shown.size() - wanted.size(), ' ');
    at = shown.size();
  }
  if (at > cursor)
    out.append(at - cursor, '\b');
  return out;
}

}  // namespace

EntryEcho BeginEntryEcho(Console& console, bool active) {
  EntryEcho echo;
  echo.active = active;
  if (!active)
    return echo;
  // The terminal's line holds what standard output wrote on it so far (when the terminal shows it),
  // wrapped at the terminal's width; the last column is left alone, where a terminal would hold a
  // pending wrap.
  const int width = std::max(1, console.platform.ScreenGeometry().columns);
  const int column = (console.state.outputColumn - 1) % width + 1;
  echo.room = static_cast<std::size_t>(std::max(1, width - column));
  return echo;
}

void ShowEntryEcho(Console& console, EntryEcho& echo, const EntryLine& line) {
  if (!echo.active)
    return;
  const std::size_t start = WindowStart(echo, line);
  // The window's characters; a cursor past the text's end takes the window's last cell itself.
  const std::size_t cells = line.cursor == line.text.size() ? echo.room - 1 : echo.room;
  const std::string visible = line.text.substr(start, cells);
  const std::size_t cursor = line.cursor - start;
  const std::string bytes = Redraw(echo, visible, cursor, start == echo.windowStart);
  if (!bytes.empty())
    console.platform.EchoOnTerminal(bytes);
  echo.shown = visible;
  echo.shownCursor = cursor;
  echo.windowStart = start;
}

void EndEntryEcho(Console& console, EntryEcho& echo, const EntryLine& line) {
  if (!echo.active)
    return;
  if (!console.state.outputOnTerminal) {
    EntryLine whole = line;
    whole.cursor = whole.text.size();
    ShowEntryEcho(console, echo, whole);
  }
  std::string bytes = console.state.outputOnTerminal ? Redraw(echo, std::string(), 0, true) : "\r\n";
  if (!bytes.empty())
    console.platform.EchoOnTerminal(bytes);
  echo.shown.clear();
  echo.shownCursor = 0;
  echo.windowStart = 0;
}

}  // namespace velmoras
