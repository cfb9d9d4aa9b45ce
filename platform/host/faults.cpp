// Fault plans; see faults.h.
#include "platform/host/faults.h"

#include <cerrno>

namespace qvx::host {
namespace {

// Keeps one plan for each kind of operation, which faultNow counts down and fires; planning the
// same kind again replaces it whole.
struct Plan {
  int countdown = 0;  // 0: nothing planned
  int error = 0;
  bool persistent = false;
  bool firing = false;
};

// Holds only while lock is the last enumerator: one added after it would index past the end of
// plans.
constexpr int kOps = static_cast<int>(FaultOp::lock) + 1;
Plan plans[kOps];
void (*watching)(FaultOp) = nullptr;
bool renamesByLink = false;

}  // namespace

void planFault(FaultOp op, int nth, int error, bool persistent) {
  plans[static_cast<int>(op)] = Plan{nth, error, persistent, false};
}

void clearFaults() {
  for (Plan& p : plans) p = Plan{};
  watching = nullptr;
  renamesByLink = false;
}

void watchOperations(void (*watcher)(FaultOp)) { watching = watcher; }

bool faultNow(FaultOp op) {
  if (watching != nullptr) watching(op);
  Plan& p = plans[static_cast<int>(op)];
  if (p.firing) {
    errno = p.error;
    return true;
  }
  // With nth 2, the first call leaves 1 and passes, the second reaches 0 and fails; a one-off plan
  // then rests at 0, as if nothing were planned.
  if (p.countdown == 0 || --p.countdown > 0) return false;
  p.firing = p.persistent;
  errno = p.error;
  return true;
}

void planRenamesByLink(bool planned) { renamesByLink = planned; }

bool renamesByLinkPlanned() { return renamesByLink; }

}  // namespace qvx::host
