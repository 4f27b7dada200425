// Runs the real program with files as its standard input and output, for byte-exact transcripts.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace velmoras::testing {

struct Transcript {
  std::string output;  // every byte the program wrote to standard output
  int status = -1;     // its exit status; -1 when it did not exit normally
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

// Runs the program with `input` as its standard input (a file) and a file as its standard output;
// environment entries may be added as "NAME=value". The program sees no other environment.
inline Transcript RunProgramOnFiles(const std::string& input, const char* extraEnvironment = nullptr) {
  char inPath[] = "/tmp/velmoras-in-XXXXXX";
  char outPath[] = "/tmp/velmoras-out-XXXXXX";
  const int in = mkstemp(inPath);
  const int out = mkstemp(outPath);
  if (in < 0 || out < 0 || write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    return {};
  lseek(in, 0, SEEK_SET);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  char program[] = VELMORAS_BINARY;
  std::vector<std::string> words = WrapperWords();
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(program);
  argv.push_back(nullptr);
  std::string extra = extraEnvironment ? extraEnvironment : "";
  char* envp[] = {extra.empty() ? nullptr : extra.data(), nullptr};
  pid_t pid = -1;
  Transcript result;
  // A session of its own: no controlling terminal, so the line width is always 80.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(in);
  close(out);
  std::ifstream file(outPath, std::ios::binary);
  result.output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  unlink(inPath);
  unlink(outPath);
  return result;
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
