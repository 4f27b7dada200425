// Start-up, the endings and the closing sequence.
#include "lifecycle/run.h"

#include <cstdio>
#include <new>
#include <string>

#include "errors/run_time_error.h"

namespace velmoras {
namespace {

// A system too old to run on: the run ends at once, writing nothing.
struct SilentEnd {};

bool NeedsPause(const Run& run) {
  const MessageId id = run.state.failureId;
  const ConsoleState& console = run.console.state;
  // A terminal of another session is its shell's again once the run has ended: no key is waited for.
  return id != 0 && id < kFirstStartUpFailure && ScreenAndKeyboard(console) && console.controllingTerminal;
}

void Pause(Run& run) {
  Platform& platform = run.platform;
  WriteDirect(run.console, "\r\n");
  WriteDirect(run.console, MessageText(messages::kHitAnyKey));
  platform.FlushStandardOutput();
  platform.Sleep(kPauseSettleMilliseconds);
  platform.DiscardTypeAhead();
  while (platform.ReadKey().id == KeyId::ScreenChanged)  // no key: the wait goes on
    FollowScreen(run.console);
  WriteDirect(run.console, "\r\n");
}

// Output that never reached standard output is told once, after everything else has been written: the
// run's own output is as it would be, and only the status and standard error say what was lost.
int TellLostOutput(Platform& platform, int status) {
  const std::string_view reason = platform.LostOutput();
  if (reason.empty())
    return status;
  platform.WriteStandardError("velmoras: standard output: ");
  platform.WriteStandardError(reason);
  platform.WriteStandardError("\n");
  return status == 0 ? kLostOutputStatus : status;
}

// Gives back what start-up changed, in the reverse order, then the exit status.
int ClosingSequence(Run& run, int status) {
  if (NeedsPause(run))
    Pause(run);
  Platform& platform = run.platform;
  if (run.state.breakCheckingSaved)
    platform.SetBreakChecking(run.state.savedBreakChecking);
  if (run.state.consoleTaken) {
    const ConsoleState& console = run.console.state;
    platform.GiveBackConsole({console.cursorLine, console.cursorColumn});
  }
  platform.FlushStandardOutput();
  return TellLostOutput(platform, status);
}

// BASE:OFFSET in upper-case hexadecimal, in a buffer of the caller's (nothing allocated).
struct LocationText {
  char text[16];
  operator std::string_view() const { return text; }
};
LocationText Location(int statement) {
  LocationText location;
  std::snprintf(location.text, sizeof location.text, "%04X:%04X", kLocationBase & 0xFFFFu,
                static_cast<unsigned>(statement) & 0xFFFFu);
  return location;
}

// The text of a failure's report, without the line ends around it, handed to write piece by piece
// (std::string_view each): the report allocates nothing.
template <class Write>
void ReportText(MessageId id, int statement, Write write) {
  if (id >= kFirstLowLevelFault) {
    write(MessageText(messages::kLowLevelHeader));
    write(MessageText(id));
    return;
  }
  write(MessageText(id));
  if (id < kFirstStartUpFailure) {
    write(MessageText(messages::kIn));
    write(MessageText(messages::kModule));
    write("VELMORAS");
    write(MessageText(messages::kAtAddress));
    write(Location(statement));
  }
}

// The report of a failure that reached the run; returns the exit status it ends with.
int ReportFailure(Run& run, MessageId id) {
  run.state.failureId = id;
  const auto write = [&run](std::string_view piece) { WriteDirect(run.console, piece); };
  if (id >= kFirstLowLevelFault) {
    ReportText(id, run.state.statement, write);
    return 255;
  }
  write("\r\n");
  ReportText(id, run.state.statement, write);
  write("\r\n");
  return 0;
}

// The run from StartUp to its ending, whichever it is; gives the exit status.
int RunToItsEnd(Run& run, const Routine& routine) {
  try {
    StartUp(run);
    routine(run);
  } catch (const BreakRequest&) {
    BreakProgram(run);
    return ClosingSequence(run, 0);
  } catch (const SilentEnd&) {
    return 0;
  } catch (const RunTimeFailure& failure) {
    return ClosingSequence(run, ReportFailure(run, failure.id));
  } catch (const std::bad_alloc&) {
    // Memory for the run's own data (not a per-area array, which fails with error 7 and its
    // location): the start-up failure, as NoRoomForData raises it.
    return ClosingSequence(run, ReportFailure(run, messages::kNoRoomForDataArea));
  }
  return EndProgram(run);
}

}  // namespace

void StartUp(Run& run) {
  Platform& platform = run.platform;
  const SystemVersion version = platform.Version();
  if (version.major < 2)
    throw SilentEnd{};
  const bool arithmetic = platform.SetUpFloatingPoint();
  if (const auto no87 = platform.Environment("NO87")) {
    const std::size_t first = no87->find_first_not_of(' ');
    if (first != std::string::npos) {
      WriteDirect(run.console, std::string_view(*no87).substr(first));
      WriteDirect(run.console, "\r\n");
    }
  }
  if (!arithmetic)
    RunTimeError(messages::kFloatingPointNotLoaded);
  if (version.major == 2 && version.minor < 10)
    RunTimeError(messages::kRequiresVersion);
  // Failures of a device behind a redirected stream are raised by the platform's stream operations.
  OpenConsole(run.console);
  if (EchoesTyping(run.console.state))
    platform.TakeOverKeyboard();
  else
    platform.TakeOverConsole(run.console.state.windowBottom);
  run.state.consoleTaken = true;
  switch (platform.ReserveMemory()) {
    case MemoryReport::Granted: break;
    case MemoryReport::NoRoomForDataArea: RunTimeError(messages::kNoRoomForDataArea);
    case MemoryReport::ArenaDamaged: RunTimeError(messages::kMemoryArenaError);
    case MemoryReport::Refused: RunTimeError(messages::kFarHeapCorrupt);
  }
  // The break is read from the keyboard as a key of its own. Standard input that is not the keyboard
  // leaves the system's break checking as it is: a run that reads a pipe can still be interrupted,
  // and the interrupt ends it as the break key would.
  if (!run.console.state.fromStandardInput) {
    run.state.savedBreakChecking = platform.BreakChecking();
    run.state.breakCheckingSaved = true;
    platform.SetBreakChecking(false);
  }
  platform.SetUpFloatingPoint();  // the routine starts from the start settings
}

int EndProgram(Run& run) {
  run.state.failureId = 0;
  return ClosingSequence(run, 0);
}

void BreakProgram(Run& run) {
  run.platform.DiscardTypeAhead();
  run.state.failureId = messages::kBreak;
  WriteDirect(run.console, MessageText(messages::kBreak));
}

std::string EndingText(const RunState& ended) {
  if (ended.failureId == 0)
    return {};
  if (ended.failureId == messages::kBreak)
    return std::string(MessageText(messages::kBreak));
  std::string text;
  ReportText(ended.failureId, ended.statement, [&text](std::string_view piece) { text += piece; });
  return text;
}

int RunProgram(Platform& platform, const Routine& routine, RunState* ended) {
  Run run{platform};
  const int status = RunToItsEnd(run, routine);
  if (ended != nullptr)
    *ended = run.state;
  return status;
}

}  // namespace velmoras
