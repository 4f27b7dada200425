// Keys decoded from the bytes of a KeySource.
#include "platform/terminal_keys.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace velmoras {
namespace {

// Room asked for in advance, not a limit: a longer burst of input still makes the string grow.
constexpr std::size_t kKeyBufferBytes = 4 * 1024;

}  // namespace

// Again and Nothing both come back as false, so a caller that must have a key has to loop. Once
// gone_ is set the source is not asked again, but bytes already in in_ can still be decoded.
bool KeyReader::Fill(int waitMilliseconds) {
  if (!source_.Present() || gone_)
    return false;
  switch (source_.Fill(in_, waitMilliseconds, true)) {
    case KeySource::Filled::Bytes:
      return true;
    case KeySource::Filled::Ended:
      gone_ = true;  // hung up: there will be no more keys
      return false;
    default:
      return false;
  }
}

TerminalReplies KeyReader::AwaitReplies() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kCursorReportWaitMilliseconds);
  TerminalReplies replies;
  std::string unread;
  std::string keys;
  while (!replies.cursorLine) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      break;
    // Not wakeable, so a resize does not cut the wait short; the time left is worked out from the
    // fixed deadline, so interruptions cannot lengthen it.
    const KeySource::Filled filled = source_.Fill(unread, static_cast<int>(left), false);
    if (filled == KeySource::Filled::Again)
      continue;
    if (filled != KeySource::Filled::Bytes)
      break;
    unread.erase(0, TakeReplies(unread, replies, keys));
  }
  // Appended behind what in_ already held, then the unfinished rest, which keeps the order of
  // typing.
  in_ += keys;
  in_ += unread;  // an unfinished sequence when time ran out is type-ahead too
  return replies;
}

void KeyReader::TakeQueuedLineFeedsAsReturns() {
  const std::size_t before = in_.size();
  while (Fill(0)) {}
  // Bytes that were in in_ before the call keep their line feeds.
  std::replace(in_.begin() + static_cast<std::ptrdiff_t>(before), in_.end(), '\n', '\r');
}

Key KeyReader::ReadKey() {
  for (;;) {
    if (!source_.Present() || (gone_ && in_.empty()))
      return Key{KeyId::Break};  // no keyboard any more: the run is broken off
    // Typed bytes go first: a screen change is reported only when none are left to decode.
    if (in_.empty()) {
      if (source_.ScreenChangePending())
        return Key{KeyId::ScreenChanged};
      Fill(-1);
      continue;
    }
    DecodedKey decoded = DecodeKey(in_, utf8_, false);
    // With ESC alone in in_, a "[A" arriving within 75 ms is decoded together with it from the
    // start; otherwise what is there is decoded as final.
    if (decoded.status == DecodedKey::Status::Partial) {
      if (Fill(kEscapeWaitMilliseconds))
        continue;
      decoded = DecodeKey(in_, utf8_, true);
    }
    in_.erase(0, decoded.length);
    if (decoded.status == DecodedKey::Status::Key)
      return decoded.key;
  }
}

bool KeyReader::KeyWaiting() {
  if (!source_.Present())
    return false;
  if (in_.empty())
    Fill(0);
  while (!in_.empty()) {
    const DecodedKey decoded = DecodeKey(in_, utf8_, false);
    // Skipped bytes are dropped here, since they would give ReadKey no key and leave it waiting.
    if (decoded.status != DecodedKey::Status::Skip)
      return true;  // a key, or the start of one that ReadKey will finish
    in_.erase(0, decoded.length);
    if (in_.empty())
      Fill(0);
  }
  return false;
}

void KeyReader::DiscardTypeAhead() {
  in_.clear();
  if (source_.Present())
    source_.Discard();
}

bool KeyReader::Reserve() {
  try {
    in_.reserve(kKeyBufferBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace velmoras
