// The programs' command lines: velmoras's --version or --help alone prints and ends before the
// dialogue, and every other command line is ignored and the dialogue runs as without one; both
// programs tell their version and their help in 80 columns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using namespace velmoras::testing;

// One area of four nodes and weight 1, then the corners (0,0), (4,0), (4,3) and (0,3) as X and Y;
// a carriage return ends each answer.
const std::string kRectangle = "1\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r";

// The program with these arguments, the rectangle as its standard input.
Transcript RunWith(const std::vector<std::string>& arguments) {
  Launch launch;
  launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
  return RunOnFiles(std::move(launch), kRectangle);
}

TEST(CommandLine, HelpPrintsAndEndsBeforeTheDialogue) {
  const auto help = RunWith({"--help"});
  EXPECT_EQ(help.status, 0);
  // The rectangle waits on standard input, so a dialogue started by mistake would have answers to
  // run on and would show this text.
  EXPECT_EQ(help.output.find("PROGRAMA"), std::string::npos) << "the dialogue ran";
  EXPECT_NE(help.output.find("man velmoras"), std::string::npos);
  EXPECT_NE(help.output.find("tr '\\n' '\\r'"), std::string::npos);
}

TEST(CommandLine, BothProgramsTellTheirVersionAndHelpInEightyColumns) {
  const std::pair<const char*, std::string> programs[] = {{kProgram, "velmoras"},
                                                          {VELMORAS_DRAW, "velmoras-draw"}};
  for (const auto& [program, name] : programs) {
    Launch version, help;
    version.argv = {program, "--version"};
    help.argv = {program, "--help"};
    const Transcript said = RunOnFiles(std::move(version), "");
    EXPECT_EQ(said.status, 0) << name;
    EXPECT_EQ(said.output, name + " " VELMORAS_VERSION "\n");
    const Transcript told = RunOnFiles(std::move(help), "");
    EXPECT_EQ(told.status, 0) << name;
    EXPECT_NE(told.output.find("man " + name), std::string::npos) << told.output;
    std::istringstream lines(told.output);
    for (std::string line; std::getline(lines, line);)
      EXPECT_LE(line.size(), 80u) << name << ": " << line;
  }
}

TEST(CommandLine, AFailedWriteEndsWithStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    // /dev/full opens like an ordinary file but refuses each write with ENOSPC, whose text ends
    // the message expected below.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const int errors = FileHolding("");
    Launch launch;
    launch.argv.push_back(option);
    launch.out = full;
    launch.err = errors;
    const pid_t pid = StartProcess(std::move(launch));
    close(full);
    EXPECT_EQ(ExitStatus(WaitForExit(pid)), 1) << option;
    // The child's writes moved the file offset it shares with this descriptor; without going back
    // to the start the read would find nothing.
    lseek(errors, 0, SEEK_SET);
    const std::string said = ReadToEnd(errors);
    close(errors);
    EXPECT_EQ(said, "velmoras: standard output: No space left on device\n") << option;
  }
}

TEST(CommandLine, AnyOtherCommandLineIsIgnored) {
  const auto plain = RunWith({});
  // Makes sure the plain run got as far as its IXY result; otherwise two runs that both broke off
  // early would compare equal below.
  ASSERT_NE(plain.output.find("IXY= 0 \r\n"), std::string::npos);
  // An option counts only as the sole argument and spelled exactly: two options together, an extra
  // word, short forms, a longer or upper-case spelling and an empty argument must all leave the
  // dialogue running.
  const std::vector<std::vector<std::string>> others = {
      {"--help", "--version"}, {"--version", "x"}, {"-h"}, {"-V"}, {"--helpx"}, {"--HELP"}, {""}};
  for (const auto& arguments : others) {
    const auto run = RunWith(arguments);
    EXPECT_EQ(run.status, 0) << arguments[0];
    EXPECT_EQ(run.output, plain.output) << arguments[0];
  }
}

}  // namespace
