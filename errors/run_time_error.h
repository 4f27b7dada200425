// The one failure path: RunTimeError unwinds from the failing operation to the single place that
// reports and ends the run, or to the line input when it converts a typed answer inside Intercept.
#pragma once

#include <optional>
#include <utility>

#include "errors/messages.h"

namespace velmoras {

// What unwinds from a failing operation. Only the run's handler and Intercept catch it; nothing
// else may swallow it. id is normalised (error n is 0x1000 + n).
struct RunTimeFailure {
  MessageId id;
};

// Stops the current operation with a failure. Never returns: inside Intercept the failure goes back
// to the interceptor; otherwise the run reports it and ends.
[[noreturn]] void RunTimeError(MessageId id);

// Holds the small block of the heap that the first raise gives back, so that it has room for its
// exception object however little memory the run started with; true when it is held. It is taken
// as the program starts; a platform whose heap could not give it then may ask again once it has
// made the heap grow in smaller steps.
bool KeepRoomForARaise();

// What unwinds from the line input when Ctrl-C or Ctrl-Break is read: the run's break ending.
struct BreakRequest {};

// Breaks the run off at the key just read. Never returns: the run catches it and ends by the break.
[[noreturn]] void RaiseBreak();

// Runs convert and gives back the id of a RunTimeError raised inside it, or nullopt when convert
// completes. The line input uses it around the conversion of a typed answer alone, so that a bad
// number is a message and a new prompt rather than the end of the run.
template <class Convert>
std::optional<MessageId> Intercept(Convert&& convert) {
  try {
    std::forward<Convert>(convert)();
    return std::nullopt;
  } catch (const RunTimeFailure& failure) {
    return failure.id;
  }
}

}  // namespace velmoras
