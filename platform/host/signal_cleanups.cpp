// The clean-ups at a fatal signal; see signal_cleanups.h.
#include "platform/host/signal_cleanups.h"

#include <cerrno>
#include <csignal>

namespace qvx::host {
namespace {

constexpr int kSignalLimit = 64;  // SignalSet has a bit for each number below

struct Entry {
  SignalCleanup cleanup;
  SignalSet signals;
  SignalCleanup resume;
};

// Changed only with every signal blocked (SignalsHeld), so the handler
// never sees the table half-way through a change.
struct Registry {
  Entry entries[kMaxSignalCleanups] = {};
  int count = 0;
  SignalSet handled = 0;  // signals our handler is installed for
  struct sigaction previous[kSignalLimit] = {};
};

Registry registry;

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Gives `sig` the disposition it had before our handler took it.
void handBack(int sig) {
  if ((registry.handled & signalBit(sig)) == 0) return;
  sigaction(sig, &registry.previous[sig], nullptr);
  registry.handled &= ~signalBit(sig);
}

void runResumes() {
  for (int i = 0; i < registry.count; ++i) {
    const Entry& e = registry.entries[i];
    if ((e.signals & kStopSignal) && e.resume != nullptr) e.resume(SIGCONT);
  }
}

// SIGTSTP after its clean-ups: the stop of the disposition from before, and
// our handler again once the program goes on.
void stopAsBefore() {
  struct sigaction ours {};
  sigaction(SIGTSTP, &registry.previous[SIGTSTP], &ours);
  sigset_t stop, saved;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, &saved);
  raise(SIGTSTP);
  // Here once continued; the SIGCONT that did it waits, blocked, and its
  // handler runs the resumes. Without one the program never stopped.
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  sigset_t pending;
  if (sigpending(&pending) == 0 && !sigismember(&pending, SIGCONT)) runResumes();
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
  int savedErrno = errno;
  for (int i = registry.count - 1; i >= 0; --i) {
    if (registry.entries[i].signals & signalBit(sig)) registry.entries[i].cleanup(sig);
  }
  if (sig == SIGTSTP) {
    stopAsBefore();
    errno = savedErrno;
    return;
  }
  handBack(sig);
  // A signal that was sent (by a process, or by the terminal for a signal
  // key or a hang-up) is sent again, to the disposition from before; a
  // fault comes back by itself when the faulting instruction runs again,
  // with what the handler from before needs to know about it.
  const bool fault = (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) && info != nullptr &&
                     info->si_code > 0;
  if (!fault) raise(sig);
  errno = savedErrno;
}

void onContinue(int) {
  int savedErrno = errno;
  runResumes();
  errno = savedErrno;
}

void takeSignal(int sig) {
  if ((registry.handled & signalBit(sig)) != 0) return;
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  if (sig == SIGCONT) {
    // Not restarted: a read that stopped the program (SIGTTIN, sent on
    // with "bg") and finds nothing left to read when it goes on must not
    // block what the resumes asked for.
    sa.sa_handler = onContinue;
  } else {
    sa.sa_sigaction = onFatalSignal;
    sa.sa_flags = SA_SIGINFO;
  }
  // The clean-ups run once through, not again from inside for another
  // signal.
  sigfillset(&sa.sa_mask);
  if (sigaction(sig, &sa, &registry.previous[sig]) == 0) registry.handled |= signalBit(sig);
}

// Takes SIGCONT while a clean-up is about SIGTSTP, and hands back the
// signals that no clean-up is about any more.
void settleSignals() {
  SignalSet wanted = 0;
  for (int i = 0; i < registry.count; ++i) wanted |= registry.entries[i].signals;
  if (wanted & kStopSignal) {
    wanted |= signalBit(SIGCONT);
    takeSignal(SIGCONT);
  }
  for (int sig = 1; sig < kSignalLimit; ++sig) {
    if ((wanted & signalBit(sig)) == 0) handBack(sig);
  }
}

}  // namespace

bool addSignalCleanup(SignalCleanup cleanup, SignalSet signals, SignalCleanup resume) {
  SignalsHeld held;
  Entry* entry = nullptr;
  for (int i = 0; i < registry.count; ++i) {
    if (registry.entries[i].cleanup == cleanup) entry = &registry.entries[i];
  }
  if (entry == nullptr) {
    if (registry.count == kMaxSignalCleanups) return false;
    entry = &registry.entries[registry.count++];
    entry->cleanup = cleanup;
  }
  // Bit 0 is no signal; SIGCONT is the resumes' own.
  entry->signals = signals & ~(SignalSet{1} | signalBit(SIGCONT));
  entry->resume = resume;
  for (int sig = 1; sig < kSignalLimit; ++sig) {
    if (entry->signals & signalBit(sig)) takeSignal(sig);
  }
  settleSignals();
  return true;
}

void removeSignalCleanup(SignalCleanup cleanup) {
  SignalsHeld held;
  int kept = 0;
  for (int i = 0; i < registry.count; ++i) {
    if (registry.entries[i].cleanup != cleanup) registry.entries[kept++] = registry.entries[i];
  }
  registry.count = kept;
  settleSignals();
}

}  // namespace qvx::host
