// The keyboard of a terminal: the bytes it sends turned into keys, with the wait that tells a lone Esc
// from the start of a sequence, and the terminal's replies to a cursor question picked out from the
// keys typed around them. The bytes come from a KeySource: the terminal device, or a page's keyboard.
#pragma once

#include <string>

#include "platform/key.h"
#include "platform/key_decoder.h"

namespace velmoras {

// How long an ESC waits for the rest of an escape sequence before it counts as the Esc key alone.
// Terminals send a sequence in one write; 75 ms is far above a local terminal's gap and well below
// what a typist notices.
inline constexpr int kEscapeWaitMilliseconds = 75;
// How long the terminal is given to say where its cursor stands.
inline constexpr int kCursorReportWaitMilliseconds = 500;

// Where the bytes of the keyboard come from.
class KeySource {
 public:
  enum class Filled {
    Bytes,    // bytes were appended
    Nothing,  // none came within the wait, or the wait was woken (a screen change)
    Again,    // the wait was interrupted: nothing came yet, and waiting again is fine
    Ended,    // the source has gone for good
  };
  // Whether there is a keyboard at all.
  virtual bool Present() const = 0;
  // Waits up to waitMilliseconds (-1: as long as needed) for bytes and appends those that came to
  // `to`. wakeable: a screen change ends the wait.
  virtual Filled Fill(std::string& to, int waitMilliseconds, bool wakeable) = 0;
  // A screen change (a resize, a resume) is waiting to be taken.
  virtual bool ScreenChangePending() const = 0;
  // Drops what the source holds that has not been read.
  virtual void Discard() = 0;

 protected:
  ~KeySource() = default;
};

class KeyReader {
 public:
  // utf8: the keyboard sends UTF-8.
  KeyReader(KeySource& source, bool utf8) : source_(source), utf8_(utf8) {}

  // The next key, waiting as long as needed; the break key once the source has gone or when there is
  // none; ScreenChanged when a screen change came during the wait.
  Key ReadKey();
  // A key (or the start of one) has been typed and not yet read.
  bool KeyWaiting();
  void DiscardTypeAhead();
  // Waits up to kCursorReportWaitMilliseconds for the replies to a cursor question (until the cursor
  // report); every other byte that comes meanwhile is kept, in order, as keys.
  TerminalReplies AwaitReplies();
  // Takes every byte queued now, a line feed among them as the Return key (typed while the terminal
  // turned Return into a line feed).
  void TakeQueuedLineFeedsAsReturns();
  // Reserves the key buffer, so that the run never grows it; false when the memory cannot be had.
  bool Reserve();

 private:
  bool Fill(int waitMilliseconds);  // false when nothing came

  KeySource& source_;
  bool utf8_ = false;
  bool gone_ = false;  // reading the source failed for good
  std::string in_;     // bytes read, not yet decoded
};

}  // namespace velmoras
