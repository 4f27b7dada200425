// The terminal's signal handlers and the record they work from.
#include "platform/terminal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/stream_io.h"

namespace velmoras {

SignalRecord g_signal;

namespace {

// Every signal whose default action ends the process, but SIGPIPE and SIGXFSZ (ignored: a failed
// write is not reported) and SIGKILL. The real-time signals are added when the handlers are set.
// SIGINT has a handler of its own (OnInterrupt).
constexpr int kEndingSignals[] = {
    SIGHUP, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
    SIGPWR, SIGSYS,
#if defined(SIGSTKFLT)
    SIGSTKFLT,  // not on every CPU (MIPS has none)
#endif
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,  // faults: handled on the alternate stack
};
constexpr int kNoticedSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// The signals that have handlers, with what was there before (restored at the end). A fixed table:
// nothing is allocated for the handlers. Room for every signal number: the real-time signals go up
// to 64 on x86-64 and ARM, up to 127 on MIPS.
struct Handled {
  int signal;
  struct sigaction previous;
};
Handled g_handled[NSIG];
std::size_t g_handledCount = 0;

// The handlers' stack, so that a stack overflow can still give the terminal back.
alignas(16) char g_alternateStack[64 * 1024];

void EveryHandledSignal(sigset_t& set) {
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  for (const int s : kEndingSignals)
    sigaddset(&set, s);
  for (const int s : kNoticedSignals)
    sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    sigaddset(&set, s);
}

void Wake() {
  const int saved = errno;
  (void)!::write(g_signal.wake[1], "", 1);
  errno = saved;
}

// Gives the terminal back, then lets the signal end the process as it would have.
void OnEndingSignal(int signal) {
  UndoTakeOver(true, {});
  ::raise(signal);  // the handler was reset to the default action on entry (SA_RESETHAND)
}

// The run's break while it is one (noted, and the key or input wait woken), otherwise an ending.
void OnInterrupt(int signal) {
  if (g_signal.interruptIsBreak) {
    g_signal.interrupted = 1;
    Wake();
    return;
  }
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(signal, &plain, nullptr);
  OnEndingSignal(signal);
}

void OnNoticedSignal(int signal) {
  const int saved = errno;
  if (signal == SIGTSTP) {
    // Stops as the default action would, with the terminal given back; on continuing the handler is
    // put back and the run takes the terminal over again.
    UndoTakeOver(true, {});
    struct sigaction plain {}, ours {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGTSTP, &plain, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);
    ::sigaction(SIGTSTP, &ours, nullptr);
    g_signal.resumed = 1;
  } else if (signal == SIGCONT) {
    g_signal.resumed = 1;  // after a stop of any kind (SIGSTOP too): the shell has had the terminal
  } else {
    g_signal.resized = 1;
  }
  Wake();
  errno = saved;
}

}  // namespace

SignalsBlocked::SignalsBlocked() {
  sigset_t set;
  EveryHandledSignal(set);
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalsBlocked::~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void UndoTakeOver(bool fromSignal, std::string_view tail) {
  if (!g_signal.owed)
    return;
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &previous);
  // CAN first: a signal may come in the middle of a sequence being sent, which CAN breaks off.
  if (fromSignal)
    (void)WriteAll(g_signal.fd, "\x18");
  (void)WriteAll(g_signal.fd, std::string_view(g_signal.undo, g_signal.undoLength));
  (void)WriteAll(g_signal.fd, tail);
  ::tcsetattr(g_signal.fd, TCSANOW, &g_signal.found);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  g_signal.owed = 0;
}

void InstallHandlers() {
  stack_t stack{};
  stack.ss_sp = g_alternateStack;
  stack.ss_size = sizeof g_alternateStack;
  ::sigaltstack(&stack, nullptr);
  sigset_t all;
  EveryHandledSignal(all);
  auto install = [&](int signal, void (*handler)(int), int flags) {
    struct sigaction found {};
    if (g_handledCount == std::size(g_handled) || ::sigaction(signal, nullptr, &found) != 0 ||
        found.sa_handler == SIG_IGN)
      return;  // a signal ignored when the run began stays ignored (nohup, a background job)
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags | SA_ONSTACK;
    action.sa_mask = all;
    ::sigaction(signal, &action, nullptr);
    g_handled[g_handledCount++] = {signal, found};
  };
  install(SIGINT, OnInterrupt, SA_NODEFER);
  for (const int s : kEndingSignals)
    install(s, OnEndingSignal, SA_RESETHAND | SA_NODEFER);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    install(s, OnEndingSignal, SA_RESETHAND | SA_NODEFER);
  for (const int s : kNoticedSignals)
    install(s, OnNoticedSignal, 0);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < g_handledCount; ++i)
    ::sigaction(g_handled[i].signal, &g_handled[i].previous, nullptr);
  g_handledCount = 0;
}

}  // namespace velmoras
