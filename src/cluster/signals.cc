#include "cluster/signals.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "cluster/exit_text.h"

namespace zorvan::cluster {
namespace {

volatile sig_atomic_t received_signal = 0;
std::atomic<pid_t> signalled_child{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

constexpr int kForwarded[] = {SIGINT, SIGTERM};

extern "C" void PassOn(int signal_number) {
  const int saved_errno = errno;
  const pid_t child = signalled_child.load();
  if (child > 0) {
    received_signal = signal_number;
    ::kill(child, signal_number);
  } else {
    // Nothing runs that could go on changing the cluster: end as the signal
    // would have ended the program (it is raised again once this returns).
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
  }
  errno = saved_errno;
}

sigset_t ForwardedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kForwarded) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

void ForwardTerminationSignals() {
  struct sigaction action = {};
  action.sa_handler = PassOn;
  action.sa_flags = SA_RESTART;
  action.sa_mask = ForwardedSet();
  for (int signal_number : kForwarded) {
    struct sigaction previous = {};
    // A signal ignored by whoever started us stays ignored.
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

void IgnoreBrokenPipes() {
  ::signal(SIGPIPE, SIG_IGN);
}

int ReceivedSignal() {
  return received_signal;
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  const sigset_t held = ForwardedSet();
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_mask_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

Status StopUnlessSignalled() {
  const int signal_number = received_signal;
  if (signal_number == 0) return Ok();
  return Error("received signal: " + SignalName(signal_number));
}

Status SleepUnlessSignalled(std::chrono::nanoseconds duration) {
  using std::chrono::steady_clock;
  // Held, the signals wait to be taken here instead of running the handler.
  const TerminationSignalsHeld held;
  sigset_t waited_for = ForwardedSet();
  for (int signal_number : kForwarded) {
    // A signal ignored by whoever started us stays ignored here too.
    struct sigaction current = {};
    if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      sigdelset(&waited_for, signal_number);
    }
  }
  const steady_clock::time_point end = steady_clock::now() + duration;
  while (received_signal == 0) {
    const auto left = end - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return Ok();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    const int taken = ::sigtimedwait(&waited_for, nullptr, &timeout);
    if (taken > 0) received_signal = taken;
    // Otherwise the time is up (EAGAIN), or another signal's handler ran.
  }
  return StopUnlessSignalled();
}

void SetSignalledChild(pid_t pid) {
  signalled_child.store(pid);
}

}  // namespace zorvan::cluster
