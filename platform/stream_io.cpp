// One write loop and one read loop for the terminal and the standard streams.
#include "platform/stream_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace velmoras {
namespace {

// Waits until fd is ready for events; false when poll itself fails, or when a signal broke the wait
// off and stop says so (errno EINTR).
bool WaitReady(int fd, short events, bool (*stop)() = nullptr) {
  pollfd p{fd, events, 0};
  for (;;) {
    if (::poll(&p, 1, -1) >= 0)
      return true;  // ready, or in error: the next call says which
    if (errno != EINTR || (stop != nullptr && stop()))
      return false;
  }
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitReady(fd, POLLOUT))
        return false;
    } else {
      if (n == 0)
        errno = EIO;  // a write that takes nothing will never take the rest
      return false;
    }
  }
  return true;
}

ssize_t ReadWaiting(int fd, char* buffer, std::size_t size, bool (*stop)()) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0)
      return n;
    if (errno == EINTR) {
      if (stop != nullptr && stop())
        return -1;
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return -1;
    if (!WaitReady(fd, POLLIN, stop))
      return -1;
  }
}

}  // namespace velmoras
