// The real program on standard streams in odd states: a file over its size limit, non-blocking pipes
// with a slow reader or an empty input, and an address space too small for the run. Every run ends as
// the program's own ending, never by a signal or an escaping exception, and no byte is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "run_program.h"

namespace {

const std::string kRectangle = "1\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r";

struct Ended {
  int status = -1;     // wait status
  std::string output;  // standard output, when it was a pipe read here
  std::string errors;  // standard error
};

// Reads a descriptor to its end; pause_us between reads makes a slow reader.
std::string Drain(int fd, int pauseMicroseconds = 0) {
  std::string all;
  char buffer[65536];
  for (;;) {
    if (pauseMicroseconds > 0)
      usleep(static_cast<useconds_t>(pauseMicroseconds));
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
      all.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  return all;
}

// Runs the program in a session of its own (no terminal) with input as its standard input, prepared
// in the child by setUp. Standard output and error are pipes read here, unless setUp replaces them.
Ended RunProgram(const std::string& input, const std::function<void()>& setUp, int outputPause = 0,
          bool nonBlockingOutput = false) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    return {};
  if (nonBlockingOutput)
    fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
  velmoras::testing::Launch launch;
  launch.in = in[0];
  launch.out = out[1];
  launch.err = err[1];
  launch.inChild = setUp;
  const pid_t pid = velmoras::testing::StartProcess(std::move(launch));
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  Ended ended;
  ended.output = Drain(out[0], outputPause);
  ended.errors = Drain(err[0]);
  close(out[0]);
  close(err[0]);
  waitpid(pid, &ended.status, 0);
  return ended;
}

bool EndedNormally(const Ended& e) { return WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0; }

TEST(StandardStreams, AFileOverItsSizeLimitIsAFailedWriteToldAtTheEnd) {
  const std::string path = std::string(::testing::TempDir()) + "velmoras_xfsz_" + std::to_string(getpid());
  const Ended e = RunProgram(kRectangle, [&] {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
    rlimit none{0, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &none);
  });
  EXPECT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 1) << e.status;
  EXPECT_EQ(e.errors, "velmoras: standard output: File too large\n");
  unlink(path.c_str());
}

TEST(StandardStreams, ANonBlockingOutputWithASlowReaderLosesNoByte) {
  std::string input;
  for (int i = 0; i < 20000; ++i)
    input += "x\r";  // each a "Redo from start": about 500 kB of transcript
  input += "0\r";
  const Ended plain = RunProgram(input, [] {});
  const Ended slow = RunProgram(input, [] {}, 200, true);
  ASSERT_GT(plain.output.size(), 400000u);
  EXPECT_EQ(slow.output.size(), plain.output.size());
  EXPECT_TRUE(slow.output == plain.output);
  EXPECT_TRUE(EndedNormally(slow));
}

TEST(StandardStreams, ANonBlockingInputThatIsEmptyForAWhileIsWaitedFor) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK);
  velmoras::testing::Launch launch;
  launch.in = in[0];
  launch.out = out[1];
  const pid_t pid = velmoras::testing::StartProcess(std::move(launch));
  close(in[0]);
  close(out[1]);
  pollfd p{out[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);  // the first prompt: the program waits for its answer
  (void)!write(in[1], kRectangle.data(), kRectangle.size());
  close(in[1]);
  const std::string output = Drain(out[0]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(output.find("IXY= 0 \r\n"), std::string::npos) << output;
}

// Steps the address-space limit down from where the whole run fits to where the system's own start-up
// fails (the C library's, or the dynamic loader's when the program is linked with shared libraries). Every run in between ends as the program's own: the whole transcript, the start-up failure
// "Out of memory" alone, or the per-area arrays' error 7 with its location. Only below the least the
// C library needs to start does the process end otherwise.
TEST(StandardStreams, MemoryTooSmallForTheRunEndsAsTheProgramsOwnFailure) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need far more address space than any of these limits";
#else
  const std::string areas = "16383\r";  // two per-area arrays of 64 kB each, then the input ends
  const std::string whole = RunProgram(areas, [] {}).output;
  ASSERT_NE(whole.find("Input past end of file"), std::string::npos);
  const auto runWithin = [&](long kb) {
    return RunProgram(areas, [kb] {
      rlimit limit{static_cast<rlim_t>(kb) * 1024, static_cast<rlim_t>(kb) * 1024};
      setrlimit(RLIMIT_AS, &limit);
    });
  };
  // Where the whole run fits: some 3 MB linked statically, more when the shared libraries of a
  // dynamically linked program are mapped too.
  long top = 4096;
  while (top < (1L << 20) && runWithin(top).output != whole)
    top *= 2;
  ASSERT_EQ(runWithin(top).output, whole) << "no limit up to " << top << " kB fits the whole run";
  int startUpFailures = 0, arrayFailures = 0;
  for (long kb = top; kb >= 512; kb -= 8) {
    const Ended e = runWithin(kb);
    if (e.output.empty() && e.errors.find("terminate") == std::string::npos &&
        (WIFSIGNALED(e.status) || (WIFEXITED(e.status) && WEXITSTATUS(e.status) == 127)))
      break;  // the C library itself could not start
    EXPECT_TRUE(EndedNormally(e)) << kb << " kB: status " << e.status << " " << e.errors;
    EXPECT_EQ(e.errors, "") << kb << " kB";
    if (e.output == "\r\nOut of memory\r\n") {
      ++startUpFailures;
    } else if (e.output.ends_with("\r\nOut of memory in module VELMORAS at address 1000:0006\r\n") ||
               e.output.ends_with("\r\nOut of memory in module VELMORAS at address 1000:0007\r\n")) {
      ++arrayFailures;
    } else {
      EXPECT_EQ(e.output, whole) << kb << " kB";
    }
  }
  EXPECT_GT(startUpFailures, 0);
  EXPECT_GT(arrayFailures, 0);
#endif
}

}  // namespace
