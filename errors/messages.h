// The message table: every fixed text of the failure reports and of the retry prompt, keyed by a
// 16-bit message id whose high byte is the message's class.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmoras {

using MessageId = std::uint16_t;

// Error numbers: raised plainly (an id whose high byte is 0 stands for 0x1000 + n).
namespace errors {
inline constexpr MessageId kIllegalFunctionCall = 5;
inline constexpr MessageId kOverflow = 6;
inline constexpr MessageId kOutOfMemory = 7;
inline constexpr MessageId kSubscriptOutOfRange = 9;
inline constexpr MessageId kDuplicateDefinition = 10;
inline constexpr MessageId kDivisionByZero = 11;
inline constexpr MessageId kTypeMismatch = 13;
inline constexpr MessageId kDeviceTimeout = 24;
inline constexpr MessageId kDeviceFault = 25;
inline constexpr MessageId kOutOfPaper = 27;
inline constexpr MessageId kDeviceIoError = 57;
inline constexpr MessageId kInputPastEndOfFile = 62;
inline constexpr MessageId kDeviceUnavailable = 68;
inline constexpr MessageId kPermissionDenied = 70;
inline constexpr MessageId kDiskNotReady = 71;
inline constexpr MessageId kDiskMediaError = 72;
}  // namespace errors

// The other messages, by class: 0x80xx fragments, 0x90xx fatal, 0x98xx start-up, 0x9Axx low-level.
namespace messages {
inline constexpr MessageId kUnprintableError = 0x10FF;
inline constexpr MessageId kRedoFromStart = 0x8000;
inline constexpr MessageId kHitAnyKey = 0x8007;
inline constexpr MessageId kIn = 0x8008;
inline constexpr MessageId kModule = 0x800B;
inline constexpr MessageId kAtAddress = 0x800C;
inline constexpr MessageId kBreak = 0x800D;
inline constexpr MessageId kOutOfStackSpace = 0x9007;
inline constexpr MessageId kRequiresVersion = 0x9800;
inline constexpr MessageId kNoRoomForDataArea = 0x9802;
inline constexpr MessageId kMemoryArenaError = 0x9803;
inline constexpr MessageId kFarHeapCorrupt = 0x9804;
inline constexpr MessageId kStackOverflow = 0x9A00;
inline constexpr MessageId kFloatingPointNotLoaded = 0x9A02;
inline constexpr MessageId kLowLevelHeader = 0x9AFF;
}  // namespace messages

// First id of each reporting class.
inline constexpr MessageId kFirstStartUpFailure = 0x9800;
inline constexpr MessageId kFirstLowLevelFault = 0x9A00;

// An id as the table keys it: an id whose high byte is 0 is an error number n and means 0x1000 + n.
constexpr MessageId NormalMessageId(MessageId id) {
  return (id >> 8) == 0 ? static_cast<MessageId>(0x1000 + id) : id;
}

// The text of id, exactly as stored (some texts hold CR LF pairs); "Unprintable error" for an id that
// has no text of its own.
std::string_view MessageText(MessageId id);

}  // namespace velmoras
