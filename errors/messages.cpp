// The message table, in ascending id order.
#include "errors/messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velmoras {
namespace {

// Turns a message id into its fixed text by binary search over a constant table. The id is first
// brought to the table's key form, so 6 and 0x1006 both give "Overflow", and an id without an
// entry gets the text of 0x10FF.
struct Message {
  MessageId id;
  // Views a string literal, so a text handed out stays valid for the whole run.
  std::string_view text;
};

constexpr std::array kTable = {
    Message{0x1005, "Illegal function call"},
    Message{0x1006, "Overflow"},
    Message{0x1007, "Out of memory"},
    Message{0x1009, "Subscript out of range"},
    Message{0x100A, "Duplicate definition"},
    Message{0x100B, "Division by zero"},
    Message{0x100D, "Type mismatch"},
    Message{0x1018, "Device timeout"},
    Message{0x1019, "Device fault"},
    Message{0x101B, "Out of paper"},
    Message{0x1039, "Device I/O error"},
    Message{0x103E, "Input past end of file"},
    Message{0x1044, "Device unavailable"},
    Message{0x1046, "Permission denied"},
    Message{0x1047, "Disk not ready"},
    Message{0x1048, "Disk-media error"},
    Message{0x10FF, "Unprintable error"},
    Message{0x8000, "Redo from start"},
    Message{0x8007, "Hit any key to return to system"},
    Message{0x8008, " in "},
    Message{0x800B, "module "},
    Message{0x800C, " at address "},
    Message{0x800D, "*Break*"},
    Message{0x9007, "Out of stack space"},
    Message{0x9800, "Requires DOS 2.10 or later"},
    Message{0x9802, "Out of memory"},
    Message{0x9803, "DOS memory-arena error"},
    Message{0x9804, "Far heap corrupt"},
    Message{0x9A00, "R6000\r\n- stack overflow\r\n"},
    Message{0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    Message{0x9AFF, "\r\nrun-time error "},
};

// Equal neighbouring ids also pass this check; the lookup would then return the first of them.
static_assert(std::ranges::is_sorted(kTable, {}, &Message::id), "the table is searched by halves");

}  // namespace

std::string_view MessageText(MessageId id) {
  const MessageId key = NormalMessageId(id);
  const auto found = std::ranges::lower_bound(kTable, key, {}, &Message::id);
  // The search stops at the first id not below key: 8 becomes 0x1008 and lands on 0x1009, so the
  // ids must be compared. A key above 0x9AFF gives end(), which must be tested before found is
  // read. The fallback call goes one level deep only because 0x10FF has a row; without it the
  // recursion would not end.
  if (found == kTable.end() || found->id != key)
    return MessageText(messages::kUnprintableError);
  return found->text;
}

}  // namespace velmoras
