#include "cluster/signals.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>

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

void SetSignalledChild(pid_t pid) {
  signalled_child.store(pid);
}

}  // namespace zorvan::cluster
