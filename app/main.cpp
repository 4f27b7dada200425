// The program's entry point: the routine run on the real machine. A command line of the one word
// --version or --help prints that and ends before the console is taken; any other command line is
// ignored and the dialogue runs.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/section.h"
#include "lifecycle/run.h"
#include "numeric/settings.h"
#include "platform/native_platform.h"

namespace {

constexpr const char* kVersion = "velmoras " VELMORAS_VERSION "\n";

// At most 80 columns a line.
constexpr const char* kHelp =
    "Usage: velmoras\n"
    "       velmoras --version | --help\n"
    "Asks in Spanish for a plane cross-section, area by area: the number of areas,\n"
    "then for each area its number of nodes, its weight (1 solid, -1 a hole, any\n"
    "other value scales it) and the X and Y coordinates of its nodes, typed\n"
    "counter-clockwise. Prints the total area, the centroid, and the second moments\n"
    "IX, IY and IXY about axes through the centroid.\n"
    "\n"
    "The answers may come from a file: each line must then end with a carriage\n"
    "return (CR). A file with LF line ends is fed as\n"
    "  tr '\\n' '\\r' < answers.txt | velmoras > transcript.txt\n"
    "With both streams redirected the output is a transcript of the dialogue.\n"
    "Example files are installed in share/doc/velmoras/examples; velmoras-draw\n"
    "draws a section as a picture. The manual: man velmoras\n";

// Writes text to standard output; on a failed write says so on standard error and gives 1.
int PrintAndEnd(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0)
    return 0;
  std::fprintf(stderr, "velmoras: standard output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return PrintAndEnd(kVersion);
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
    return PrintAndEnd(kHelp);
  const auto run = [](velmoras::Platform& platform) {
    return velmoras::RunProgram(platform, velmoras::RunSection);
  };
  return velmoras::RunOnNativePlatform(velmoras::SetUpExtendedArithmetic, run);
}
