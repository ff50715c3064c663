#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>

#include "result/result.h"

namespace zorvan::cluster {

// SIGINT and SIGTERM sent to the program (a CI time-out, a supervisor) are
// passed on to the running kubectl or oc, which is then waited for as usual;
// no further child is started after that. With no child running, the signal
// ends the program as it would have without these handlers.
void ForwardTerminationSignals();

// A reader of our output that goes away (`--print-yaml | head`) makes the
// next write fail with EPIPE instead of ending the program between two
// cluster steps without a word. The children get the default action back.
void IgnoreBrokenPipes();

// The SIGINT or SIGTERM received and passed on, or 0.
int ReceivedSignal();

// Fails with "received signal: interrupt" (or "terminated") once a signal
// has been received.
Status StopUnlessSignalled();

// Sleeps for `duration` unless SIGINT or SIGTERM comes first or came
// already; such a signal is then taken as received, just as one passed on to
// a child is, instead of ending the program, and the sleep fails as
// StopUnlessSignalled does.
Status SleepUnlessSignalled(std::chrono::nanoseconds duration);

// Keeps SIGINT and SIGTERM from this thread while a child is started and
// made the one that receives them, so that none comes in between and leaves
// the child running on its own.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t previous_mask_;
};

// The child that receives the signals passed on; 0 for none. Set while the
// signals are held; cleared once the child has ended, before it is reaped.
void SetSignalledChild(pid_t pid);

}  // namespace zorvan::cluster
