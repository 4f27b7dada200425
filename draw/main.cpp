// velmoras-draw: the command line, the input and output files, and the exit status. Reads the answers
// fed to velmoras, or a transcript it wrote, and writes the section as one SVG picture.
//
//   velmoras-draw [--plastic] [FILE] [-o OUT.svg]
//   velmoras-draw --json [FILE] [-o OUT.json]
//   velmoras-draw --version | --help
//
// Exit status: 0 the picture was written; 1 bad input, or a file that cannot be read or written;
// 2 a bad option.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "draw/dialogue.h"
#include "draw/json.h"
#include "draw/svg.h"

namespace {

// Parses the options, reads the whole section, checks it, derives further quantities from it and
// writes one finished text. The order matters: DeriveQuantities needs the result of CheckSection,
// and both writers need the two of them. The output file is opened only once the text is complete,
// so bad input leaves an existing file as it was. Failures are told on standard error and end in a
// non-zero status.
constexpr const char* kVersion = "velmoras-draw " VELMORAS_VERSION "\n";

// At most 80 columns a line.
constexpr const char* kHelp =
    "Usage: velmoras-draw [--plastic] [FILE] [-o OUT.svg]\n"
    "       velmoras-draw --json [FILE] [-o OUT.json]\n"
    "       velmoras-draw --version | --help\n"
    "Draws a section typed for velmoras as one SVG picture: the areas filled by\n"
    "weight, the node numbers, each area's winding, the centroid with its axes and\n"
    "the program's six results; overlapping areas, outlines that cross themselves\n"
    "and results that single precision made doubtful are marked and told.\n"
    "FILE (standard input when it is missing or -) holds the answers fed to\n"
    "velmoras, one a line (ended by CR, LF or CR LF), or a transcript velmoras\n"
    "wrote with both streams redirected. The picture goes to OUT.svg, or to\n"
    "standard output. Below the results it gives what they lead to (principal\n"
    "axes, radii of gyration, elastic and plastic moduli), in binary64.\n"
    "  --plastic  draws the equal-area (plastic neutral) axes too\n"
    "  --json     writes all of it as one JSON object instead of the picture\n"
    "The manual: man velmoras-draw\n"
    "Exit status: 0 drawn; 1 bad input, input larger than any dialogue, or a file\n"
    "that cannot be read or written; 2 a bad option.\n";

// The two names point into argv and are not copied. inputGiven is kept apart from input because
// "-" counts as a named file yet leaves input null.
struct Options {
  const char* input = nullptr;   // nullptr: standard input
  const char* output = nullptr;  // nullptr: standard output
  bool inputGiven = false;       // a FILE (or -) was named
  bool help = false;
  bool version = false;
  bool json = false;
  bool plastic = false;
};

// Reads the command line; on a bad option writes its one-line message and gives false.
bool ParseOptions(int argc, char** argv, Options& options) {
  // Gives false so that a caller can report and leave in one return statement.
  const auto bad = [](const std::string& message) {
    std::fprintf(stderr, "velmoras-draw: %s (try --help)\n", message.c_str());
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--plastic") {
      options.plastic = true;
    } else if (arg == "-o") {
      // Tested before the index moves on, so the step below stays inside argv.
      if (i + 1 == argc)
        return bad("-o needs a file name");
      if (options.output)
        return bad("-o given twice");
      // The next argument is taken whatever it looks like: "-o --json" names a file "--json", and
      // "-o -" a file "-", not standard output.
      options.output = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" has size 1, so it gets past this test and is taken as the input.
      return bad("unknown option " + std::string(arg));
    } else {
      if (options.inputGiven)
        return bad("more than one input file: " + std::string(arg));
      options.inputGiven = true;
      options.input = arg == "-" ? nullptr : argv[i];
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options))
    return 2;
  // Answered before any input is opened, so neither waits on standard input. When both are given,
  // help wins; a bad option anywhere on the line has already ended the run with 2.
  if (options.help || options.version) {
    // fputs may only fill the buffer, so a full disk can show first at the flush.
    if (std::fputs(options.help ? kHelp : kVersion, stdout) >= 0 && std::fflush(stdout) == 0)
      return 0;
    std::fprintf(stderr, "velmoras-draw: cannot write standard output: %s\n", std::strerror(errno));
    return 1;
  }

  const char* inputName = options.input ? options.input : "standard input";
  // Binary mode hands over CR and LF bytes untouched, where text mode on some platforms would
  // change them before LineReader sees them.
  std::FILE* in = options.input ? std::fopen(options.input, "rb") : stdin;
  if (in == nullptr) {
    std::fprintf(stderr, "velmoras-draw: cannot read %s: %s\n", inputName, std::strerror(errno));
    return 1;
  }
  velmoras::draw::LineReader reader(in);
  const auto read = velmoras::draw::ReadSection(reader);
  if (in != stdin)
    std::fclose(in);
  if (reader.ReadError() != 0) {
    std::fprintf(stderr, "velmoras-draw: cannot read %s: %s\n", inputName, std::strerror(reader.ReadError()));
    return 1;
  }
  if (const auto* bad = std::get_if<velmoras::draw::BadInput>(&read)) {
    if (bad->line == 0)
      std::fprintf(stderr, "velmoras-draw: %s: %s\n", inputName, bad->message.c_str());
    else
      std::fprintf(stderr, "velmoras-draw: %s: line %d: %s\n", inputName, bad->line, bad->message.c_str());
    return 1;
  }
  const auto& section = std::get<velmoras::draw::DrawnSection>(read);
  const velmoras::draw::SectionChecks checks = velmoras::draw::CheckSection(section);
  const velmoras::draw::DerivedOrReason derived = velmoras::draw::DeriveQuantities(section, checks);
  // Despite its name, svg holds the JSON text under --json; --plastic then changes nothing, as
  // only DrawSvg is given it.
  const std::string svg = options.json ? velmoras::draw::WriteJson(section, checks, derived)
                                       : velmoras::draw::DrawSvg(section, checks, derived, {options.plastic});

  const char* outputName = options.output ? options.output : "standard output";
  std::FILE* out = options.output ? std::fopen(options.output, "wb") : stdout;
  // The tests stop at the first failure, so a file that did not open never reaches fwrite. The
  // flush brings out write errors while they can still change the exit status.
  const bool written =
      out != nullptr && std::fwrite(svg.data(), 1, svg.size(), out) == svg.size() && std::fflush(out) == 0;
  // Closing can itself report a failed write, so its result counts too. Standard output is only
  // flushed, not closed.
  if (!written || (out != stdout && std::fclose(out) != 0)) {
    std::fprintf(stderr, "velmoras-draw: cannot write %s: %s\n", outputName, std::strerror(errno));
    return 1;
  }
  return 0;
}
