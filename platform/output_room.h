// Standard output's buffer as a writer may fill it straight, without a call of the platform: the
// room left in it, and the short copies that fill it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace velmoras {

// The room at the end of standard output's buffer. Bytes stored from next on, at most end - next of
// them, with next moved past them, are written as WriteStandardOutput would write them. The room
// is empty (next == end) while the platform has no buffer to offer, or while something must go out
// before any further byte (drawing that waits for the same terminal); WriteStandardOutput takes
// every write then.
struct OutputRoom {
  char* next = nullptr;
  char* end = nullptr;
};

inline std::size_t RoomLeft(const OutputRoom& room) {
  return static_cast<std::size_t>(room.end - room.next);
}

// Copies size bytes, at most 32, as two overlapping blocks of a fixed size (each copy of a fixed
// size is a load and a store in place): most writes are this short, and a call of the library's
// copy costs more than the copying.
inline void CopyShort(char* to, const char* from, std::size_t size) {
  auto blocks = [&]<std::size_t kBlock>() {
    char first[kBlock];
    char last[kBlock];
    std::memcpy(first, from, kBlock);
    std::memcpy(last, from + size - kBlock, kBlock);
    std::memcpy(to, first, kBlock);
    std::memcpy(to + size - kBlock, last, kBlock);
  };
  if (size >= 16)
    blocks.template operator()<16>();
  else if (size >= 8)
    blocks.template operator()<8>();
  else if (size >= 4)
    blocks.template operator()<4>();
  else if (size > 0) {  // 1 to 3 bytes: the first, the middle and the last
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

// Copies bytes to to, the short ones by CopyShort.
inline void CopyBytes(char* to, std::string_view bytes) {
  if (bytes.size() <= 32)
    CopyShort(to, bytes.data(), bytes.size());
  else
    std::memcpy(to, bytes.data(), bytes.size());
}

// Puts bytes into the room when they fit in it; false, with nothing put, when they do not.
inline bool PutInRoom(OutputRoom& room, std::string_view bytes) {
  if (bytes.size() > RoomLeft(room))
    return false;
  CopyBytes(room.next, bytes);
  room.next += bytes.size();
  return true;
}

}  // namespace velmoras
