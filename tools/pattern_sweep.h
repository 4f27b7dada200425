// The frame of the exhaustive checkers: the [stride] argument, and the visit of indices 0..count-1 in
// chunks taken by one thread per core, each thread with its own tally.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace velmoras::tools {

// The stride given as the only argument (1 without one); 0, after a message, when it is not a whole
// number from 1 to 2^32 - 1 or more arguments are given.
inline std::uint64_t StrideArgument(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [stride]\n", argv[0]);
    return 0;
  }
  if (argc < 2)
    return 1;
  char* end = nullptr;
  const unsigned long long s = std::strtoull(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0' || s == 0 || s > 0xFFFFFFFFull) {
    std::fprintf(stderr, "%s: the stride must be a whole number from 1 to 4294967295\n", argv[0]);
    return 0;
  }
  return s;
}

struct SweepTime {
  unsigned threads = 0;
  double seconds = 0;
};

// Calls visit(index, tally) for every index below count, spread over all cores in chunks of chunk
// indices; returns each thread's tally. Per-thread state that visit needs (arithmetic settings,
// models) is its own thread_local. (A chunk of 1 over count = time.threads slices gives each core a
// slice of its own: SlicesOnEveryCore.)
template <class Tally, class Visit>
std::vector<Tally> OnEveryCore(std::uint64_t count, Visit visit, SweepTime& time, std::uint64_t chunk = 1 << 16) {
  time.threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<Tally> tallies(time.threads);
  std::atomic<std::uint64_t> next{0};
  const auto start = std::chrono::steady_clock::now();
  {
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < time.threads; ++t)
      pool.emplace_back([&, t] {
        for (std::uint64_t begin; (begin = next.fetch_add(chunk)) < count;)
          for (std::uint64_t i = begin; i < std::min(begin + chunk, count); ++i)
            visit(i, tallies[t]);
      });
  }
  time.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return tallies;
}

// Calls check(first, last, slice, tally) for [0, count) cut into one slice per core, each slice
// (and so its first and last, and a seed taken from slice) the same from run to run.
template <class Tally, class Check>
std::vector<Tally> SlicesOnEveryCore(std::uint64_t count, Check check, SweepTime& time) {
  const std::uint64_t slices = std::max(1u, std::thread::hardware_concurrency());
  return OnEveryCore<Tally>(
      slices,
      [&](std::uint64_t slice, Tally& tally) {
        check(count * slice / slices, count * (slice + 1) / slices, static_cast<unsigned>(slice), tally);
      },
      time, 1);
}

// The first `most` notes of every thread's list, in thread order: a failed check's report.
inline std::vector<std::string> FirstNotes(const std::vector<std::vector<std::string>>& tallies, std::size_t most = 20) {
  std::vector<std::string> notes;
  for (const auto& mine : tallies)
    for (const auto& note : mine)
      if (notes.size() < most)
        notes.push_back(note);
  return notes;
}

}  // namespace velmoras::tools
