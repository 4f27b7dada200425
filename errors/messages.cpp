// The message table, in ascending id order, keyed by the ids' names.
#include "errors/messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velmoras {
namespace {

// Failure and prompt texts sit in one constant table sorted by id, and MessageText finds them by
// binary search. Entries and lookups pass error numbers through the same normalisation, so 6 and
// 0x1006 both reach "Overflow".
struct Message {
  // Must be the normalised id: an entry keyed with a plain 6 would never match, as lookups search
  // for 0x1006.
  MessageId id;
  std::string_view text;
};

// An error number's id as the table keys it.
constexpr MessageId E(MessageId errorNumber) { return NormalMessageId(errorNumber); }

constexpr std::array kTable = {
    Message{E(errors::kIllegalFunctionCall), "Illegal function call"},
    Message{E(errors::kOverflow), "Overflow"},
    Message{E(errors::kOutOfMemory), "Out of memory"},
    Message{E(errors::kSubscriptOutOfRange), "Subscript out of range"},
    Message{E(errors::kDuplicateDefinition), "Duplicate definition"},
    Message{E(errors::kDivisionByZero), "Division by zero"},
    Message{E(errors::kTypeMismatch), "Type mismatch"},
    Message{E(errors::kDeviceTimeout), "Device timeout"},
    Message{E(errors::kDeviceFault), "Device fault"},
    Message{E(errors::kOutOfPaper), "Out of paper"},
    Message{E(errors::kDeviceIoError), "Device I/O error"},
    Message{E(errors::kInputPastEndOfFile), "Input past end of file"},
    Message{E(errors::kDeviceUnavailable), "Device unavailable"},
    Message{E(errors::kPermissionDenied), "Permission denied"},
    Message{E(errors::kDiskNotReady), "Disk not ready"},
    Message{E(errors::kDiskMediaError), "Disk-media error"},
    Message{messages::kUnprintableError, "Unprintable error"},
    Message{messages::kRedoFromStart, "Redo from start"},
    Message{messages::kHitAnyKey, "Hit any key to return to system"},
    Message{messages::kIn, " in "},
    Message{messages::kModule, "module "},
    Message{messages::kAtAddress, " at address "},
    Message{messages::kBreak, "*Break*"},
    Message{messages::kOutOfStackSpace, "Out of stack space"},
    Message{messages::kRequiresVersion, "Requires DOS 2.10 or later"},
    Message{messages::kNoRoomForDataArea, "Out of memory"},
    Message{messages::kMemoryArenaError, "DOS memory-arena error"},
    Message{messages::kFarHeapCorrupt, "Far heap corrupt"},
    Message{messages::kStackOverflow, "R6000\r\n- stack overflow\r\n"},
    Message{messages::kFloatingPointNotLoaded, "R6002\r\n- floating point not loaded\r\n"},
    Message{messages::kLowLevelHeader, "\r\nrun-time error "},
};

// Equal neighbours pass this check, but the search would only ever reach the first of them.
static_assert(std::ranges::is_sorted(kTable, {}, &Message::id), "the table is searched by halves");

}  // namespace

// The view points into a string literal, so it stays valid for the whole run.
std::string_view MessageText(MessageId id) {
  const MessageId key = NormalMessageId(id);
  const auto found = std::ranges::lower_bound(kTable, key, {}, &Message::id);
  // The search gives the first entry not below key: 8 becomes 0x1008 and lands on 0x1009, so the
  // ids must be compared. An id above 0x9AFF gives end(), which must be tested before found is
  // read. The fallback recurses once, and ends only because kUnprintableError has its own entry.
  if (found == kTable.end() || found->id != key)
    return MessageText(messages::kUnprintableError);
  return found->text;
}

}  // namespace velmoras
