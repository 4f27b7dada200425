// The reader: the input's lines, the replay through the program's routine, and the section read back
// from the replay's transcript.
#include "draw/dialogue.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/section.h"
#include "console/scan_number.h"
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

// The replay of a dialogue: what the program wrote, taken apart.
enum class Ending { Results, Failure, InputEnded, Break };

struct PromptLine {
  std::size_t line = 0;  // index in the replay's lines
  std::string text;      // the line read, as written after "? "
  std::string refusal;   // for a refused line: the program's reason ("Redo from start", ...)
};

struct Replay {
  std::vector<std::string> lines;   // the transcript's lines, bells removed
  std::vector<PromptLine> prompts;  // every "? " in order; prompt k read the k-th answer
  Ending ending = Ending::Failure;
};

Replay RunReplay(const std::vector<std::string>& answers) {
  std::string script;
  for (const std::string& answer : answers)
    script += answer + "\r";
  ScriptedPlatform platform(std::move(script));
  (void)RunProgram(platform, RunSection);
  const std::string& output = platform.Output();

  Replay replay;
  for (std::string& line : SplitLines(output))
    replay.lines.push_back(WithoutBells(std::move(line)));
  const std::vector<std::string>& lines = replay.lines;
  const std::string_view last = lines.empty() ? std::string_view() : std::string_view(lines.back());
  if (std::string_view(output).ends_with(Text(messages::kBreak)))
    replay.ending = Ending::Break;
  else if (last.starts_with(Text(errors::kInputPastEndOfFile)) && IsFailureReport(last))
    replay.ending = Ending::InputEnded;
  else if (last.starts_with(kResultLabels[5]))
    replay.ending = Ending::Results;

  const auto at = [&lines](std::size_t i) { return i < lines.size() ? std::string_view(lines[i]) : ""; };
  const std::string_view redo = Text(messages::kRedoFromStart);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with(kPrompt))
      continue;
    PromptLine prompt{i, lines[i].substr(kPrompt.size()), ""};
    if (at(i + 1).empty()) {
      const std::string_view reason = at(i + 2);
      if (reason == redo)
        prompt.refusal = redo;
      else if ((reason == Text(errors::kOverflow) || reason == Text(errors::kTypeMismatch)) &&
               at(i + 3) == redo)
        prompt.refusal = reason;
    }
    replay.prompts.push_back(std::move(prompt));
  }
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

// The first line where a transcript and the replay of its answers part, or nothing.
std::optional<BadInput> CompareWithReplay(const std::vector<std::string>& lines, std::size_t title,
                                          const Replay& replay) {
  const std::size_t shown = lines.size() - title;
  for (std::size_t j = 0; j < std::max(shown, replay.lines.size()); ++j) {
    const int number = static_cast<int>(title + j) + 1;
    if (j == shown)
      return BadInput{number,
                      "the transcript ends here, but the program goes on with " + Quoted(replay.lines[j])};
    if (j == replay.lines.size())
      return BadInput{number, "the program's run has ended before this line"};
    if (WithoutBells(lines[title + j]) != replay.lines[j])
      return BadInput{number, "the program writes " + Quoted(replay.lines[j]) + " here, not " +
                                  Quoted(WithoutBells(lines[title + j]))};
  }
  return std::nullopt;
}

// The question a prompt answers, from the last question line above it.
std::string QuestionAbove(const Replay& replay, std::size_t line) {
  for (std::size_t i = line; i-- > 0;) {
    const std::string& text = replay.lines[i];
    if (text.starts_with(kAreaCountQuestion) || text.starts_with(kNodeCountQuestion) ||
        text.starts_with(kWeightQuestion) || text.starts_with(kXQuestion) || text.starts_with(kYQuestion))
      return std::string(Trimmed(text));
  }
  return "the first question";
}

Real ValueOf(std::string_view text, std::size_t position) {
  Real value;
  (void)Intercept([&] { value = ScanNumber(text, position).value; });
  return value;
}

// The section as the replay typed it.
DrawnSection SectionOfReplay(const Replay& replay) {
  enum class Asked { Nothing, AreaCount, NodeCount, Weight, X, Y };
  DrawnSection section;
  Asked asked = Asked::Nothing;
  bool answered = true;  // the question asked last has its accepted answer
  std::string nodeNumber;
  Real nodeX;
  std::size_t next = 0;  // next prompt of replay.prompts
  for (std::size_t i = 0; i < replay.lines.size(); ++i) {
    const std::string& line = replay.lines[i];
    const auto ask = [&](Asked question) {
      asked = question;
      answered = false;
    };
    if (line == kAreaCountQuestion) {
      ask(Asked::AreaCount);
    } else if (line.starts_with(kNodeCountQuestion)) {
      if (!section.areas.empty())
        section.areas.back().complete = true;
      section.areas.emplace_back().number = Trimmed(std::string_view(line).substr(kNodeCountQuestion.size()));
      ask(Asked::NodeCount);
    } else if (line.starts_with(kWeightQuestion)) {
      ask(Asked::Weight);
    } else if (line.starts_with(kXQuestion)) {
      nodeNumber = Trimmed(std::string_view(line).substr(kXQuestion.size()));
      ask(Asked::X);
    } else if (line.starts_with(kYQuestion)) {
      ask(Asked::Y);
    } else if (next < replay.prompts.size() && replay.prompts[next].line == i) {
      const PromptLine& prompt = replay.prompts[next++];
      const bool unanswered = next == replay.prompts.size() &&
                              (replay.ending == Ending::InputEnded || replay.ending == Ending::Break);
      if (!prompt.refusal.empty() || unanswered || answered)
        continue;
      answered = true;
      const Real value = ValueOf(prompt.text, 0);
      if (asked == Asked::NodeCount)
        section.areas.back().nodeCount = value;
      if (asked == Asked::Weight)
        section.areas.back().weight = value;
      if (asked == Asked::X)
        nodeX = value;
      if (asked == Asked::Y)
        section.areas.back().nodes.push_back(DrawnNode{nodeNumber, nodeX, value});
    }
  }
  if (!section.areas.empty())
    section.areas.back().complete = answered && section.areas.back().weight.has_value();

  if (replay.ending == Ending::Results && replay.lines.size() >= std::size(kResultLabels)) {
    section.results.assign(replay.lines.end() - std::size(kResultLabels), replay.lines.end());
    section.xc = ValueOf(section.results[1], kResultLabels[1].size());
    section.yc = ValueOf(section.results[2], kResultLabels[2].size());
  } else if (!replay.lines.empty()) {
    section.failure = replay.lines.back();
  }
  return section;
}

}  // namespace

std::variant<DrawnSection, BadInput> ReadSection(std::string_view input) {
  const std::vector<std::string> lines = SplitLines(input);
  if (std::all_of(lines.begin(), lines.end(), IsBlank))
    return BadInput{1, "the input is empty"};

  // A transcript begins with the title, or with the line NO87 makes and then the title.
  std::optional<std::size_t> title;
  for (std::size_t i = 0; i < lines.size() && i < 2; ++i) {
    if (WithoutBells(lines[i]) == kTitle) {
      title = i;
      break;
    }
  }

  std::vector<std::string> answers;
  std::vector<int> promptLines;
  if (title) {
    TranscriptAnswers read = AnswersOfTranscript(lines, *title);
    answers = std::move(read.answers);
    promptLines = std::move(read.promptLines);
  } else {
    answers = lines;
    for (std::size_t i = 0; i <= lines.size(); ++i)
      promptLines.push_back(static_cast<int>(i) + 1);
  }
  const Replay replay = RunReplay(answers);
  if (title) {
    if (auto parted = CompareWithReplay(lines, *title, replay))
      return *parted;
  }

  // Prompt k read answer k; in a file of answers that is line k + 1.
  const auto lineOf = [&](std::size_t k) {
    return k < promptLines.size() ? promptLines[k] : static_cast<int>(lines.size()) + 1;
  };
  if (!title) {
    for (std::size_t k = 0; k < replay.prompts.size(); ++k) {
      const PromptLine& prompt = replay.prompts[k];
      if (!prompt.refusal.empty())
        return BadInput{lineOf(k), Quoted(prompt.text) + " is not one number: the program answers " +
                                       Quoted(prompt.refusal) + " to " +
                                       Quoted(QuestionAbove(replay, prompt.line))};
    }
  }
  // The run asks for the number of areas before anything can end it, so there is a last prompt.
  const std::size_t last = replay.prompts.empty() ? 0 : replay.prompts.size() - 1;
  if (replay.ending == Ending::InputEnded)
    return BadInput{lineOf(last), "the input ends before the answer to " +
                                      Quoted(QuestionAbove(replay, replay.prompts[last].line))};
  if (replay.ending == Ending::Break)
    return BadInput{lineOf(last), "byte 3 (Ctrl-C) breaks the program's run off"};
  if (!title && replay.ending == Ending::Results) {
    for (std::size_t k = replay.prompts.size(); k < lines.size(); ++k) {
      if (!IsBlank(lines[k]))
        return BadInput{static_cast<int>(k) + 1, "the dialogue is complete at line " +
                                                     std::to_string(replay.prompts.size()) +
                                                     ": the program reads no more"};
    }
  }
  return SectionOfReplay(replay);
}

}  // namespace velmoras::draw
