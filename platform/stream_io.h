// Reading and writing a file descriptor whatever mode it was left in: interrupted calls are retried and
// a non-blocking descriptor is waited for, so no byte is lost. Both are safe in a signal handler.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace velmoras {

// Writes every byte, waiting (poll) while the descriptor cannot take more. false when the descriptor
// failed for good (a closed pipe, a full disk, a terminal that has gone), with errno saying why: the
// rest is dropped.
bool WriteAll(int fd, std::string_view bytes);

// Reads up to size bytes, waiting as long as needed for the first one. Returns how many were read,
// 0 at the end of the stream, -1 with errno set on a failure. A wait broken off by a signal goes on,
// unless stop says so: then -1 with errno EINTR.
ssize_t ReadWaiting(int fd, char* buffer, std::size_t size, bool (*stop)() = nullptr);

}  // namespace velmoras
