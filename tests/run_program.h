// Starting a program from a test, the one way every test does: its arguments, its standard streams,
// its environment, its session, and whatever else is set in the child before it runs. Then the real
// program run with files as its standard streams, for byte-exact transcripts.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velmoras::testing {

// The program under test, as its CMake registration names it (velmoras_program_test), or another
// build of it named by VELMORAS_PROGRAM_UNDER_TEST (the Debian package's, tests/packaging.cmake).
inline const char* ProgramUnderTest() {
  const char* other = std::getenv("VELMORAS_PROGRAM_UNDER_TEST");
  return other != nullptr && *other != '\0' ? other : VELMORAS_PROGRAM;
}
inline const char* const kProgram = ProgramUnderTest();

inline constexpr int kClosed = -1;   // a standard stream the child starts without
inline constexpr int kInherit = -2;  // a standard stream the child shares with the test

// How a child is started. The descriptors are the test's; the child gets them as 0, 1 and 2.
struct Launch {
  std::vector<std::string> argv{kProgram};  // argv[0] is looked up on the PATH
  int in = kInherit;
  int out = kInherit;
  int err = kInherit;
  // The child's whole environment, "NAME=value" each; the test's own when inheritEnvironment.
  std::vector<std::string> environment;
  bool inheritEnvironment = false;
  bool ownSession = true;          // a session of its own: no controlling terminal
  bool wrapped = false;            // run under VELMORAS_WRAPPER when that is set (valgrind)
  std::function<void()> inChild;   // done in the child last, before exec (limits, descriptors)
};

// The words of VELMORAS_WRAPPER (for example "valgrind --error-exitcode=1 --leak-check=full"), which
// then runs the program: the wrapper is found on the PATH and its exit status is the run's.
inline std::vector<std::string> WrapperWords() {
  std::vector<std::string> words;
  const char* wrapper = std::getenv("VELMORAS_WRAPPER");
  std::istringstream in(wrapper ? wrapper : "");
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// Starts the child; its process id, or -1 when it could not be made. Everything the child needs is
// prepared before the fork: the test may have threads, so the child allocates nothing.
inline pid_t StartProcess(Launch launch) {
  std::vector<std::string> words = launch.wrapped ? WrapperWords() : std::vector<std::string>{};
  words.insert(words.end(), launch.argv.begin(), launch.argv.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : launch.environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0)
    return pid;
  if (launch.ownSession)
    setsid();
  const int streams[3] = {launch.in, launch.out, launch.err};
  int moved[3];
  for (int target = 0; target < 3; ++target)  // first out of the way of 0, 1 and 2
    moved[target] = streams[target] >= 0 ? fcntl(streams[target], F_DUPFD_CLOEXEC, 3) : streams[target];
  for (int target = 0; target < 3; ++target) {
    if (moved[target] >= 0)
      dup2(moved[target], target);
    else if (moved[target] == kClosed)
      close(target);
  }
  if (launch.inChild)
    launch.inChild();
  if (launch.inheritEnvironment)
    execvp(argv[0], argv.data());
  else
    execvpe(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Waits for the child at most ms milliseconds: its wait status, or -1 after killing a child that hung.
inline int WaitForExit(pid_t pid, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return status;
    if (std::chrono::steady_clock::now() > end)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// The exit status of a wait status; -1 when the child did not exit normally.
inline int ExitStatus(int status) { return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Reads a descriptor to its end.
inline std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
  return bytes;
}

// A temporary file holding bytes, already unlinked, read from its start; -1 when it cannot be made.
inline int FileHolding(const std::string& bytes) {
  char path[] = "/tmp/velmoras-test-XXXXXX";
  const int fd = mkostemp(path, O_CLOEXEC);
  if (fd < 0)
    return -1;
  unlink(path);
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

struct Transcript {
  std::string output;  // every byte the program wrote to standard output
  std::string errors;  // every byte it wrote to standard error
  int status = -1;     // its exit status; -1 when it did not exit normally
};

// Runs launch with `input` as its standard input and files as its standard output and error, which
// are read back once it has ended.
inline Transcript RunOnFiles(Launch launch, const std::string& input) {
  const int in = FileHolding(input), out = FileHolding(""), err = FileHolding("");
  Transcript result;
  if (in >= 0 && out >= 0 && err >= 0) {
    launch.in = in;
    launch.out = out;
    launch.err = err;
    const pid_t pid = StartProcess(std::move(launch));
    if (pid > 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      result.status = ExitStatus(status);
    }
    lseek(out, 0, SEEK_SET);
    lseek(err, 0, SEEK_SET);
    result.output = ReadToEnd(out);
    result.errors = ReadToEnd(err);
  }
  for (const int fd : {in, out, err})
    if (fd >= 0)
      close(fd);
  return result;
}

// The program with `input` as its standard input and files as its standard output and error, in a
// session of its own (no controlling terminal, so the line width is always 80) and under the wrapper;
// an environment entry may be given as "NAME=value". The program sees no other environment.
inline Transcript RunProgramOnFiles(const std::string& input, const char* extraEnvironment = nullptr) {
  Launch launch;
  launch.wrapped = true;
  if (extraEnvironment != nullptr && *extraEnvironment != '\0')
    launch.environment.push_back(extraEnvironment);
  return RunOnFiles(std::move(launch), input);
}

// Bytes with CR and LF made visible, for failure messages.
inline std::string Visible(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) {
    if (c == '\r') shown += "<CR>";
    else if (c == '\n') shown += "<LF>\n";
    else if (static_cast<unsigned char>(c) < 32) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned char>(c));
      shown += hex;
    } else shown += c;
  }
  return shown;
}

}  // namespace velmoras::testing
