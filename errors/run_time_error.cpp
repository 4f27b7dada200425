// RunTimeError: the one raise of a failure, its id normalised on the way.
#include "errors/run_time_error.h"

#include <atomic>
#include <cstdlib>

namespace velmoras {

namespace {

// A raise takes its exception object from the heap. The C++ library keeps an emergency store for a
// heap that is exhausted, but makes it when the library is loaded: a process started in an address
// space with hardly any room left (a program linked with shared libraries maps them first) may have
// none, and its first raise would end the process. A block taken before the run starts is given
// back at the first raise, which then finds the room it needs. (Atomic: the tests raise from
// several threads at once.)
constexpr std::size_t kRaiseRoom = 1024;
std::atomic<void*> raiseRoom{std::malloc(kRaiseRoom)};

void MakeRoomForTheRaise() {
  if (raiseRoom.load(std::memory_order_relaxed) != nullptr)
    std::free(raiseRoom.exchange(nullptr));
}

}  // namespace

bool KeepRoomForARaise() {
  if (raiseRoom.load() == nullptr) {
    void* room = std::malloc(kRaiseRoom);
    void* none = nullptr;
    if (!raiseRoom.compare_exchange_strong(none, room))
      std::free(room);
  }
  return raiseRoom.load() != nullptr;
}

void RunTimeError(MessageId id) {
  MakeRoomForTheRaise();
  throw RunTimeFailure{NormalMessageId(id)};
}

void RaiseBreak() {
  MakeRoomForTheRaise();
  throw BreakRequest{};
}

}  // namespace velmoras
