// Turning the bytes that a terminal sends into keys: control bytes, UTF-8 characters, and the escape
// sequences of xterm-compatible terminals (xterm, VTE, tmux, rxvt, the Linux console).
#pragma once

#include <cstddef>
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
DecodedKey DecodeKey(std::string_view bytes, bool utf8, bool complete);

}  // namespace velmoras
