// Faults from outside on the redirected streams: output that cannot be written, input that closes
// mid-line, and signals while the program waits or works. A write that fails is dropped and the run
// goes on, input that ends is "Input past end of file", a signal ends the run as it would end any
// program; none of them may crash it or leave it hanging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <string>
#include <thread>

#include "app/section.h"

namespace velmoras {
namespace {

const std::string kRectangle = "1\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r";

// The program with the given descriptors as its standard streams (-1: closed), no terminal.
pid_t Start(int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const auto& [fd, target] : {std::pair{in, 0}, std::pair{out, 1}}) {
    if (fd < 0)
      posix_spawn_file_actions_addclose(&actions, target);
    else
      posix_spawn_file_actions_adddup2(&actions, fd, target);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // no controlling terminal
  char program[] = VELMORAS_BINARY;
  char* argv[] = {program, nullptr};
  char* envp[] = {nullptr};
  pid_t pid = -1;
  posix_spawn(&pid, program, &actions, &attributes, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Waits at most 10 s; the wait status, or -1 after killing a program that hung.
int Finish(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

int InputFile(const std::string& bytes) {
  char path[] = "/tmp/velmoras-fault-XXXXXX";
  const int fd = mkostemp(path, O_CLOEXEC);
  (void)!write(fd, bytes.data(), bytes.size());
  lseek(fd, 0, SEEK_SET);
  unlink(path);
  return fd;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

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

TEST(OutputFaults, AFullDeviceOrAClosedStreamIsIgnoredAndTheRunGoesOn) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  for (const int out : {full, -1}) {
    const int in = InputFile(kRectangle);
    EXPECT_TRUE(EndedNormally(Finish(Start(in, out))));
    close(in);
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
  const pid_t pid = Start(in, pipeFds[1]);
  close(pipeFds[1]);
  char first[16];
  EXPECT_GT(read(pipeFds[0], first, sizeof first), 0);
  close(pipeFds[0]);  // every later write fails with a broken pipe
  EXPECT_TRUE(EndedNormally(Finish(pid)));
  close(in);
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

  const int closed = Start(-1, -1);  // no standard input at all: as an empty one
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
