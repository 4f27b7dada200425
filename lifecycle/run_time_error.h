// The one failure path: RunTimeError unwinds from the failing operation to the single place that
// reports and ends the run, unless the line input's interception slot is filled.
#pragma once

#include <optional>
#include <utility>

#include "lifecycle/messages.h"

namespace velmoras {

// What unwinds from a failing operation. Only RunProgram's handler and Intercept catch it; nothing
// else may swallow it. id is normalised (error n is 0x1000 + n).
struct RunTimeFailure {
  MessageId id;
};

// Stops the current operation with a failure. Never returns: inside Intercept the failure goes back
// to the interceptor; otherwise the run reports it and ends.
[[noreturn]] void RunTimeError(MessageId id);

// The interception slot, filled for the span of one call of convert: a RunTimeError raised inside
// comes back as the failure's id (nullopt when convert completes). There is one slot and it does not
// nest: a convert that itself intercepts is a programming error.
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
