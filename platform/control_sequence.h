// Building the terminal's control sequences: every sequence with parameters that the program sends
// is written by AppendCsi.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velmoras {

// The terminal's modes and questions that the program uses, by name, as the key table names its keys.
namespace term {
inline constexpr int kCursorVisibleMode = 25;     // DECTCEM: CSI ? 25 h shows the cursor, l hides it
inline constexpr int kAltSendsEscapeMode = 1036;  // xterm: Alt with a key sends ESC and the key
inline constexpr int kCursorPositionReport = 6;   // DSR: CSI 6 n asks where the cursor stands
inline constexpr int kEraseWholeLine = 2;         // EL: CSI 2 K blanks the cursor's line
inline constexpr int kResetAttributes = 0;        // SGR: CSI 0 m, the terminal's own colours
inline constexpr int kTerminalShape = 0;          // DECSCUSR 0, and the Linux console's CSI ? 0 c
}  // namespace term

// ESC [ marker p1 ; p2 ; ... final. marker is a private marker ("?") or empty; final may carry
// intermediates before the final byte (" q", "$p").
inline void AppendCsi(std::string& out, std::string_view marker, std::initializer_list<int> parameters,
                      std::string_view final) {
  out += "\x1b[";
  out += marker;
  bool first = true;
  for (const int p : parameters) {
    if (!first)
      out += ';';
    first = false;
    char digits[12];
    int n = 0;
    unsigned v = p < 0 ? 0u : static_cast<unsigned>(p);
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0)
      out += digits[--n];
  }
  out += final;
}

}  // namespace velmoras
