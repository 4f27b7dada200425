// The signals that concern the controlling terminal. A process has one controlling terminal, so what
// the handlers need is one record at file scope (g_signal), copied from the terminal's state whenever
// that changes, never on a plain cell. Every signal whose default action ends the process gives the
// terminal back and ends the process by the same signal, but SIGINT while it is the run's break
// (SignalRecord::interruptIsBreak), which is only noted; SIGTSTP gives it back and stops; SIGCONT and
// SIGWINCH only note that the terminal must be looked at again, which the program does before its
// next output or key wait.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <string_view>

namespace velmoras {

// What a signal handler needs to give the terminal back. Changed only with the handled signals
// blocked (SignalsBlocked), so a handler never sees it half written.
struct SignalRecord {
  int fd = -1;
  termios found{};                   // the modes found at start
  termios run{};                     // the run's modes, put on again after a stop
  volatile sig_atomic_t owed = 0;    // the terminal is changed: a giving back is owed
  char undo[192] = {};               // the sequence that gives the display state back
  std::size_t undoLength = 0;
  int wake[2] = {-1, -1};            // a pipe: a byte in it wakes a key wait (resize, resume)
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  // SIGINT is the run's break rather than an ending: the terminal's signal keys are on while the run
  // has it (its standard input is redirected, so the keyboard is not read for Ctrl-C).
  volatile sig_atomic_t interruptIsBreak = 0;
  volatile sig_atomic_t interrupted = 0;  // such a SIGINT came and has not been taken
};
extern SignalRecord g_signal;

// Blocks the handled signals for its lifetime.
class SignalsBlocked {
 public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// Gives the terminal back when a giving back is owed: the undo sequence, then the modes found.
// SIGTTOU is blocked meanwhile, so a run that was sent to the background can still give it back (and
// then end) instead of stopping on tcsetattr. tail follows the undo sequence (the final cursor
// position). Async-signal-safe.
void UndoTakeOver(bool fromSignal, std::string_view tail);

// The handlers in place (with the alternate stack for faults), and the ones found put back.
void InstallHandlers();
void RemoveHandlers();

}  // namespace velmoras
