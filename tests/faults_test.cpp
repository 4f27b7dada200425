// Faults from outside on the redirected streams: output that cannot be written, input that closes
// mid-line, and signals while the program waits or works. A write that fails is dropped, the run goes
// on and its end tells the loss; input that ends is "Input past end of file"; a signal ends the run as
// it would end any program. None of them may crash it or leave it hanging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <string>
#include <thread>

#include "app/section.h"
#include "run_program.h"

namespace velmoras {
namespace {

const std::string kRectangle = "1\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r";

using testing::FileHolding;
using testing::kClosed;

// The program with the given descriptors as its standard streams (kClosed: none), no terminal.
pid_t Start(int in, int out, int err = testing::kInherit) {
  testing::Launch launch;
  launch.in = in;
  launch.out = out;
  launch.err = err;
  return testing::StartProcess(std::move(launch));
}

// Waits at most 10 s; the wait status, or -1 after killing a program that hung.
int Finish(pid_t pid) { return testing::WaitForExit(pid); }

int InputFile(const std::string& bytes) { return FileHolding(bytes); }

std::string ReadAll(int fd) { return testing::ReadToEnd(fd); }

// The program between two pipes: the test writes its input and reads its output.
struct Piped {
  pid_t pid;
  int toProgram;    // write end of its standard input
  int fromProgram;  // read end of its standard output
};

Piped StartPiped() {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
    return {-1, -1, -1};
  const pid_t pid = Start(in[0], out[1]);
  close(in[0]);
  close(out[1]);
  return {pid, in[1], out[0]};
}

bool EndedNormally(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Output that cannot be written does not change the run, which writes on to its end; only then is
// the loss told, in one line on standard error, and the exit status is 1. A closed standard output
// takes what is written (the null device); velmoras-draw tells a failed write the same way.
TEST(OutputFaults, OutputLostToAFullDeviceIsToldAtTheEndAndTheStatusIs1) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const struct {
    const char* program;
    int out;
    int status;
    const char* error;
  } cases[] = {
      {VELMORAS_PROGRAM, full, 1, "velmoras: standard output: No space left on device\n"},
      {VELMORAS_PROGRAM, kClosed, 0, ""},
      {VELMORAS_DRAW, full, 1, "velmoras-draw: cannot write standard output: No space left on device\n"},
  };
  for (const auto& c : cases) {
    const int in = InputFile(kRectangle);
    const int err = FileHolding("");
    testing::Launch launch;
    launch.argv = {c.program};
    launch.in = in;
    launch.out = c.out;
    launch.err = err;
    EXPECT_EQ(testing::ExitStatus(Finish(testing::StartProcess(std::move(launch)))), c.status) << c.program;
    lseek(err, 0, SEEK_SET);
    EXPECT_EQ(ReadAll(err), c.error);
    close(in);
    close(err);
  }
  close(full);
}

TEST(OutputFaults, AReaderThatGoesAwayDoesNotKillTheRun) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  std::string many;  // enough questions to fill the pipe after the reader has gone
  many = "1\r30000\r1\r";
  for (int i = 0; i < 30000; ++i)
    many += "1\r2\r";
  const int in = InputFile(many);
  const int err = FileHolding("");
  const pid_t pid = Start(in, pipeFds[1], err);
  close(pipeFds[1]);
  char first[16];
  EXPECT_GT(read(pipeFds[0], first, sizeof first), 0);
  close(pipeFds[0]);  // every later write fails with a broken pipe, which is not told
  EXPECT_TRUE(EndedNormally(Finish(pid)));
  lseek(err, 0, SEEK_SET);
  EXPECT_EQ(ReadAll(err), "");
  close(in);
  close(err);
}

TEST(InputFaults, InputClosedMidLineEndsWithInputPastEndOfFile) {
  const Piped program = StartPiped();
  (void)!write(program.toProgram, "1\r4", 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  close(program.toProgram);
  const int status = Finish(program.pid);
  const std::string output = ReadAll(program.fromProgram);
  close(program.fromProgram);
  EXPECT_TRUE(EndedNormally(status));
  char location[16];
  std::snprintf(location, sizeof location, "1000:%04X", statement::kNodeCountInput);
  EXPECT_TRUE(output.ends_with(std::string("# NUDOS DEL AREA 1 \r\n? \r\nInput past end of file in module "
                                           "VELMORAS at address ") + location + "\r\n"))
      << output;

  const int closed = Start(kClosed, kClosed);  // no standard input at all: as an empty one
  EXPECT_TRUE(EndedNormally(Finish(closed)));
}

TEST(Signals, EndTheRunAsTheSignalWouldWhileItWaitsOrWorks) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    const Piped program = StartPiped();
    // Waiting for an answer: the prompt has been flushed before the read.
    std::string seen;
    char buffer[256];
    while (seen.find("? ") == std::string::npos) {
      pollfd p{program.fromProgram, POLLIN, 0};
      ASSERT_GT(poll(&p, 1, 5000), 0) << "no prompt";
      const ssize_t n = read(program.fromProgram, buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    kill(program.pid, signal);
    const int status = Finish(program.pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    close(program.toProgram);
    close(program.fromProgram);
  }
  // In the middle of a long redirected run: answers arrive in bursts of a thousand, so the run (one
  // area of 32766 nodes) outlasts the signal.
  std::signal(SIGPIPE, SIG_IGN);  // the writer below sees the program go as a failed write
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (const int signal : {SIGTERM, SIGHUP}) {
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    const pid_t pid = Start(in[0], null);
    close(in[0]);
    std::thread writer([fd = in[1]] {
      std::string answers = "1\r32766\r1\r";
      for (int i = 0; i < 1000; ++i)
        answers += "1\r2\r";
      for (std::size_t done = 0; write(fd, answers.data() + done, answers.size() - done) > 0;) {
        done = 11;  // after the first burst, coordinates only
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run ended before the signal";
    kill(pid, signal);
    const int status = Finish(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    writer.join();
    close(in[1]);
  }
  close(null);
}

}  // namespace
}  // namespace velmoras
