// The reader: the input's lines, the replay through the program's routine, and the section read back
// from the replay's transcript.
#include "draw/dialogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/section.h"
#include "console/number_format.h"
#include "console/scan_number.h"
#include "draw/input.h"
#include "draw/scripted_platform.h"
#include "errors/messages.h"
#include "lifecycle/run.h"
#include "errors/run_time_error.h"

namespace velmoras::draw {
namespace {

constexpr std::string_view kTitle = "PROGRAMA PARA EL CALCULO DE VELMORAS";
constexpr std::string_view kPrompt = "? ";
constexpr std::string_view kAreaCountQuestion = "NUMERO DE AREAS";
constexpr std::string_view kNodeCountQuestion = "# NUDOS DEL AREA";
constexpr std::string_view kWeightQuestion = "PESO DEL AREA";
constexpr std::string_view kXQuestion = "COORDENADA X NUDO#";
constexpr std::string_view kYQuestion = "COORDENADA Y NUDO#";
constexpr std::string_view kResultLabels[] = {"AREA=", "X CENTROIDE", "Y CENTROIDE", "IX=", "IY=", "IXY="};
constexpr std::size_t kQuotedLength = 40;  // characters of a line quoted in a message

std::string_view Text(MessageId id) { return MessageText(NormalMessageId(id)); }

// Lines ended by CR, LF or CR LF; a line end at the very end opens no further line.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
        ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty())
    lines.push_back(std::move(line));
  return lines;
}

// The bell that the line editor sounds for a refused key is no part of a line's text.
std::string WithoutBells(std::string line) {
  std::erase(line, '\a');
  return line;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A line as a message quotes it: printable ASCII as it is, other bytes as \xNN, long lines cut short.
std::string Quoted(std::string_view line) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < line.size() && i < kQuotedLength; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 32 || c > 126 || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      quoted += hex;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  if (line.size() > kQuotedLength)
    quoted += "...";
  return quoted + "\"";
}

// A failure report as the run writes it: the message's text, then where it happened.
bool IsFailureReport(std::string_view line) {
  return line.find(" in module VELMORAS at address ") != line.npos;
}

// A number as the program prints it, without the blank before a positive one.
std::string Printed(Real value) { return std::string(Trimmed(FormatReal(value))); }

// The question as the program writes it above its "? ".
std::string QuestionText(const Asked& asked) {
  switch (asked.question) {
    case Question::AreaCount: return std::string(kAreaCountQuestion);
    case Question::NodeCount: return std::string(kNodeCountQuestion) + " " + Printed(asked.area);
    case Question::Weight: return std::string(kWeightQuestion) + " " + Printed(asked.area);
    case Question::NodeX: return std::string(kXQuestion) + " " + Printed(asked.node);
    case Question::NodeY: return std::string(kYQuestion) + " " + Printed(asked.node);
  }
  return {};
}

}  // namespace

void SectionRecorder::EntryEnds() {
  if (!inSums && !section.areas.empty())
    section.areas.back().complete = true;
}

void SectionRecorder::RunEnded(const RunState& ended, std::string report) {
  if (ended.failureId == 0 && section.values) {
    section.failedArea.reset();
    return;
  }
  section.results.clear();
  section.values.reset();
  section.xc.reset();
  section.yc.reset();
  section.failure = std::move(report);
  section.failedIn = inCentroid ? FailedIn::Centroid : inSums ? FailedIn::AreaSums : FailedIn::Entry;
  if (section.failedIn == FailedIn::Entry)
    section.failedArea = section.areas.empty() ? std::nullopt : std::optional<std::size_t>(section.areas.size() - 1);
  else if (section.failedIn == FailedIn::Centroid)
    section.failedArea.reset();
}

SectionObserver SectionRecorder::Observer() {
  SectionObserver observer;
  observer.asking = [this](const Asked& asked) {
    lastAsked = asked;
    if (asked.question == Question::NodeCount) {
      EntryEnds();
      section.areas.emplace_back().number = Printed(asked.area);
    }
  };
  observer.taken = [this](const Asked& asked, Real value) {
    ++answersTaken;
    switch (asked.question) {
      case Question::AreaCount: break;
      case Question::NodeCount: section.areas.back().nodeCount = value; break;
      case Question::Weight: section.areas.back().weight = value; break;
      case Question::NodeX: nodeX = value; break;
      case Question::NodeY: section.areas.back().nodes.push_back(DrawnNode{Printed(asked.node), nodeX, value});
    }
  };
  observer.summing = [this](Real) {
    EntryEnds();
    inSums = true;
    section.failedArea = section.failedArea ? *section.failedArea + 1 : 0;
  };
  observer.centring = [this] {
    EntryEnds();
    inCentroid = true;
  };
  observer.computed = [this](const SectionResults& results) {
    section.values = results;
    section.xc = results.xc;
    section.yc = results.yc;
    const Real values[] = {results.area, results.xc, results.yc, results.ix, results.iy, results.ixy};
    for (std::size_t i = 0; i < std::size(kResultLabels); ++i)
      section.results.push_back(std::string(kResultLabels[i]) + FormatReal(values[i]) + " ");
  };
  return observer;
}

namespace {

// How the replay ended.
enum class Ending { Results, Failure, InputEnded, Break };

struct Replay {
  DrawnSection section;
  std::optional<Asked> lastAsked;
  std::size_t answersTaken = 0;
  std::size_t linesTaken = 0;  // lines of the script the run read
  Ending ending = Ending::Failure;
  std::string output;          // what the program wrote
};

// The last line of the program's output, without its line end.
std::string LastLine(std::string_view output) {
  while (!output.empty() && (output.back() == '\r' || output.back() == '\n'))
    output.remove_suffix(1);
  const std::size_t end = output.find_last_of("\r\n");
  return std::string(end == std::string_view::npos ? output : output.substr(end + 1));
}

// Runs the routine on the machine. A machine of lines lets one more line through for each question.
Replay RunReplay(ScriptedPlatform& platform, bool lineByLine) {
  SectionRecorder recorder;
  SectionObserver observer = recorder.Observer();
  if (lineByLine) {
    observer.asking = [&platform, asking = std::move(observer.asking)](const Asked& asked) {
      (void)platform.AllowLine();
      asking(asked);
    };
  }
  RunState ended;
  (void)RunProgram(platform, [&observer](Run& run) { RunObservedSection(run, observer); }, &ended);

  const MessageId id = NormalMessageId(ended.failureId);
  Replay replay;
  replay.ending = ended.failureId == 0 && recorder.section.values         ? Ending::Results
                  : id == messages::kBreak                                 ? Ending::Break
                  : id == NormalMessageId(errors::kInputPastEndOfFile) ? Ending::InputEnded
                                                                           : Ending::Failure;
  replay.output = platform.Output();
  recorder.RunEnded(ended, WithoutBells(LastLine(replay.output)));
  replay.lastAsked = recorder.lastAsked;
  replay.answersTaken = recorder.answersTaken;
  replay.linesTaken = platform.LinesTaken();
  replay.section = std::move(recorder.section);
  return replay;
}

// The answers of a transcript: what follows each "? ". The prompt at which the input ended, or at
// which the run was broken off, read no answer; the break is given back as byte 3, so that the
// replay ends the same way.
struct TranscriptAnswers {
  std::vector<std::string> answers;
  std::vector<int> promptLines;  // the file's line number of every "? ", answered or not
};

TranscriptAnswers AnswersOfTranscript(const std::vector<std::string>& lines, std::size_t title) {
  TranscriptAnswers result;
  const std::string_view breakText = Text(messages::kBreak);
  for (std::size_t i = title; i < lines.size(); ++i) {
    if (!lines[i].starts_with(kPrompt))
      continue;
    result.promptLines.push_back(static_cast<int>(i) + 1);
    std::string answer = lines[i].substr(kPrompt.size());
    const bool lastLine = i + 1 == lines.size();
    if (lastLine && std::string_view(answer).ends_with(breakText)) {
      answer.resize(answer.size() - breakText.size());
      answer += '\x03';
    } else if (i + 2 == lines.size() && IsFailureReport(lines[i + 1])) {
      continue;  // the input ended here
    }
    result.answers.push_back(std::move(answer));
  }
  return result;
}

// The transcript of the answers' replay on a screen of the given width.
Replay ReplayOfTranscript(const std::vector<std::string>& answers, int columns) {
  std::string script;
  for (const std::string& answer : answers)
    script += answer + "\r";
  ScriptedPlatform platform(std::move(script), columns);
  return RunReplay(platform, false);
}

// The first line where a transcript and the replay of its answers part, or nothing.
std::optional<BadInput> CompareWithReplay(const std::vector<std::string>& lines, std::size_t title,
                                          const Replay& replay) {
  std::vector<std::string> written;
  for (std::string& line : SplitLines(replay.output))
    written.push_back(WithoutBells(std::move(line)));
  const std::size_t shown = lines.size() - title;
  for (std::size_t j = 0; j < std::max(shown, written.size()); ++j) {
    const int number = static_cast<int>(title + j) + 1;
    if (j == shown)
      return BadInput{number, "the transcript ends here, but the program goes on with " + Quoted(written[j])};
    if (j == written.size())
      return BadInput{number, "the program's run has ended before this line"};
    if (WithoutBells(lines[title + j]) != written[j])
      return BadInput{number, "the program writes " + Quoted(written[j]) + " here, not " +
                                  Quoted(WithoutBells(lines[title + j]))};
  }
  return std::nullopt;
}

// Why the program refuses a line as an answer: the conversion's failure, then "Redo from start".
std::string Refusal(std::string_view line) {
  const std::optional<MessageId> failure = Intercept([&] { (void)ScanNumber(line, 0); });
  return failure ? std::string(Text(*failure)) : std::string(Text(messages::kRedoFromStart));
}

// The input's own trouble: too large, or a failed read.
BadInput Trouble(const LineReader& reader) {
  if (reader.TooLarge())
    return BadInput{0, "more than " + std::to_string(kLargestInput) +
                           " bytes, more than the largest dialogue of velmoras holds"};
  return BadInput{0, std::string("cannot read it: ") + std::strerror(reader.ReadError())};
}

// Where the program, on a screen of 80 columns, goes on past what a transcript shows on that line,
// the transcript may come from a narrower screen, where the program ends its lines sooner: gives the
// widest screen that would have ended the line there (the replay's line length less one), or 0.
int NarrowerScreen(const std::vector<std::string>& lines, std::size_t title, const BadInput& parted,
                   const Replay& replay) {
  const std::size_t at = static_cast<std::size_t>(parted.line - 1);
  if (at >= lines.size())
    return 0;
  const std::vector<std::string> written = SplitLines(replay.output);
  const std::size_t j = at - title;
  if (j < written.size() && written[j].size() > lines[at].size() && written[j].starts_with(lines[at]))
    return static_cast<int>(std::min<std::size_t>(written[j].size() - 1, 79));
  return 0;
}

std::variant<DrawnSection, BadInput> ReadTranscript(LineReader& reader, std::vector<std::string> lines,
                                                    std::size_t title) {
  while (std::optional<std::string> line = reader.Next()) {
    if (lines.size() == kMostLines)
      return BadInput{0, "more than " + std::to_string(kMostLines) +
                             " lines, more than the largest dialogue of velmoras writes"};
    lines.push_back(std::move(*line));
  }
  if (reader.TooLarge() || reader.ReadError() != 0)
    return Trouble(reader);
  const TranscriptAnswers read = AnswersOfTranscript(lines, title);
  Replay replay = ReplayOfTranscript(read.answers, 80);
  if (auto parted = CompareWithReplay(lines, title, replay)) {
    bool matched = false;
    for (int columns = NarrowerScreen(lines, title, *parted, replay); columns >= 1 && !matched; --columns) {
      Replay narrower = ReplayOfTranscript(read.answers, columns);
      if (!CompareWithReplay(lines, title, narrower)) {
        replay = std::move(narrower);
        matched = true;
      }
    }
    if (!matched)
      return *parted;
  }
  // The run asks for the number of areas before anything can end it, so there is a last prompt.
  const int last = read.promptLines.empty() ? static_cast<int>(lines.size()) : read.promptLines.back();
  const std::string question = replay.lastAsked ? QuestionText(*replay.lastAsked) : "the first question";
  if (replay.ending == Ending::InputEnded)
    return BadInput{last, "the input ends before the answer to " + Quoted(question)};
  if (replay.ending == Ending::Break)
    return BadInput{last, "byte 3 (Ctrl-C) breaks the program's run off"};
  return std::move(replay.section);
}

// A file of answers: answer k is line k + 1, and each is read once, as the program asks for it.
// Once the dialogue is complete the rest is only checked to be blank, line by line.
std::variant<DrawnSection, BadInput> ReadAnswers(LineReader& reader, std::vector<std::string> ahead) {
  std::size_t given = 0;  // lines given to the run
  std::string lastGiven;
  ScriptedPlatform platform([&]() -> std::optional<std::string> {
    std::optional<std::string> line;
    if (given < ahead.size())
      line = ahead[given];
    else
      line = reader.Next();
    if (line) {
      ++given;
      lastGiven = *line;
    }
    return line;
  });
  Replay replay = RunReplay(platform, true);
  if (reader.TooLarge() || reader.ReadError() != 0)
    return Trouble(reader);
  const int next = static_cast<int>(replay.answersTaken) + 1;  // the line the last question read
  const std::string question = replay.lastAsked ? QuestionText(*replay.lastAsked) : "the first question";
  if (replay.ending == Ending::InputEnded) {
    if (replay.linesTaken > replay.answersTaken)
      return BadInput{next, Quoted(lastGiven) + " is not one number: the program answers " +
                                Quoted(Refusal(lastGiven)) + " to " + Quoted(question)};
    return BadInput{next, "the input ends before the answer to " + Quoted(question)};
  }
  if (replay.ending == Ending::Break)
    return BadInput{next, "byte 3 (Ctrl-C) breaks the program's run off"};
  if (replay.ending == Ending::Results) {
    for (std::size_t k = given;; ++k) {
      std::optional<std::string> line;
      if (k < ahead.size())
        line = ahead[k];
      else
        line = reader.Next();
      if (!line)
        break;
      if (!IsBlank(*line))
        return BadInput{static_cast<int>(k) + 1, "the dialogue is complete at line " +
                                                     std::to_string(replay.answersTaken) +
                                                     ": the program reads no more"};
    }
    if (reader.TooLarge() || reader.ReadError() != 0)
      return Trouble(reader);
  }
  return std::move(replay.section);
}

}  // namespace

std::variant<DrawnSection, BadInput> ReadSection(LineReader& reader) {
  // The first two lines tell a transcript. When both are blank the input is empty unless a line
  // further on is not; those further lines are not kept, for a blank first answer is the whole
  // dialogue (no areas, and a failure at the centroid).
  std::vector<std::string> ahead;
  while (ahead.size() < 2) {
    std::optional<std::string> line = reader.Next();
    if (!line)
      break;
    ahead.push_back(std::move(*line));
  }
  bool blank = std::all_of(ahead.begin(), ahead.end(), IsBlank);
  if (blank && ahead.size() == 2) {
    while (std::optional<std::string> line = reader.Next()) {
      if (!IsBlank(*line)) {
        blank = false;
        break;
      }
    }
  }
  if (reader.TooLarge() || reader.ReadError() != 0)
    return Trouble(reader);
  if (blank)
    return BadInput{1, "the input is empty"};

  // A transcript begins with the title, or with the line NO87 makes and then the title.
  for (std::size_t i = 0; i < ahead.size() && i < 2; ++i) {
    if (WithoutBells(ahead[i]) == kTitle)
      return ReadTranscript(reader, std::move(ahead), i);
  }
  return ReadAnswers(reader, std::move(ahead));
}

std::variant<DrawnSection, BadInput> ReadSection(std::string_view input) {
  LineReader reader(input);
  return ReadSection(reader);
}

}  // namespace velmoras::draw
