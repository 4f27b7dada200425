// Turning the bytes that a terminal sends into keys: control bytes, UTF-8 characters, and the escape
// sequences of xterm-compatible terminals (xterm, VTE, tmux, rxvt, the Linux console).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key.h"

namespace velmoras {

struct DecodedKey {
  enum class Status {
    Key,      // bytes[0, length) are the key
    Partial,  // bytes start a key that is not complete yet: wait for more
    Skip,     // bytes[0, length) are no key (an unknown sequence, a late terminal reply): drop them
  };
  Status status = Status::Partial;
  Key key{};
  std::size_t length = 0;
};

// Decodes the first key of bytes (not empty). utf8: the terminal sends UTF-8, and a character of 128
// and above becomes the code page 437 code that shows it (Ignored when there is none); otherwise each
// byte is its own code. complete: no more bytes will follow soon, so what would be Partial is
// decided now (a lone ESC is the Esc key). Never fails.
// Strings that a terminal may send as input and that are no keys (OSC, DCS, APC, PM and SOS, ended
// by ST or BEL) are skipped whole, and so are X10 mouse reports (ESC [ M and three bytes).
DecodedKey DecodeKey(std::string_view bytes, bool utf8, bool complete);

// The terminal's answers to the questions the program asks it, found among the bytes it sent.
struct TerminalReplies {
  std::optional<int> cursorLine;    // CSI row ; col R: where the cursor stands
  std::optional<int> cursorColumn;
  std::optional<int> shape;         // DCS 1 $ r Ps SP q ST: the cursor shape (DECSCUSR value)
  std::optional<bool> hidden;       // CSI ? 25 ; Ps $ y: the cursor's visibility
};

// Takes the replies out of bytes, up to and including the cursor report; every other byte is
// type-ahead and is appended to keys, in order. Returns how many bytes were used: the rest is an
// incomplete sequence that may still become a reply (or the bytes after the cursor report).
std::size_t TakeReplies(std::string_view bytes, TerminalReplies& replies, std::string& keys);

}  // namespace velmoras
