// A converter's --watch; see watch_loop.h.
#include "converters/core/watch_loop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/dos/drives.h"
#include "platform/dos/entries.h"
#include "platform/dos/find.h"
#include "platform/dos/held_file.h"

namespace qvx::core {
namespace {

// How long a watch waits before it looks again at a print file that another
// run of ours held, or at a claim that a live run held, when it came to it.
constexpr int kLookAgainMs = 2000;
// A print file whose work failed for a cause that only time mends (its case
// file could not be written, another program holds it) is tried again after
// this long, then after twice as long each time, up to the last.
constexpr int kFirstRetryMs = 1000;
constexpr int kLastRetryMs = 60000;

}  // namespace

WatchLoop::WatchLoop(const ConverterSettings& settings, RunReport& report, CaseDestination& destination,
                     const std::string& prefix, const std::string& shownPrefix)
    : settings_(settings), report_(report), destination_(destination), prefix_(prefix), shownPrefix_(shownPrefix) {}

WatchLoop::End WatchLoop::run(WatchedRun& run) {
  std::string shown = shownPrefix_.empty() ? std::string(".") : shownPrefix_;
  host::HostEntry at;
  if (dos::locateDirectory(prefix_.c_str(), at)) {
    // Claim names too, so that a claim a run beside it leaves behind is
    // seen when it is made.
    watch_ = host::watchDirectory(at, host::signalBit(SIGTERM) | host::signalBit(SIGINT), [this](const char* name) {
      return isPrintFileName(name) || isPrintFileName(dos::claimedName(name).c_str());
    });
  }
  if (watch_ == nullptr) {
    int error = errno;
    report_.note("cannot watch the source directory " + shown + ": " + std::strerror(error));
    return End::cannotWatch;
  }
  report_.note("watching " + shown + " for print files");
  destination_.followNames();
  noteMissingDestination();
  // Print files left under claim names by runs killed while deleting them
  // get their names back, as at the start of a run.
  for (const dos::Claim& claim : dos::recoverClaims(prefix_.c_str())) claimFound(claim);
  bool all = true;  // a whole listing: at the start, and after news was lost
  std::vector<std::string> arrived;
  for (;;) {
    if ((all || !arrived.empty()) && !run.convert(all ? nullptr : &arrived)) return End::noMemory;
    run.endWake();
    // What this wake-up marked as done comes back as news of its own (the
    // archive attribute changed): no print file passed over, when it comes.
    markedLastWake_.swap(markedThisWake_);
    markedThisWake_.clear();
    host::WatchNews news;
    if (!watch_->wait(-1, news)) {
      report_.note("the watch of " + shownPrefix_ + " failed: " + std::strerror(errno));
      return End::sourceGone;
    }
    if (news.stopSignal != 0) {
      report_.note(std::string("stopped by ") + (news.stopSignal == SIGINT ? "SIGINT" : "SIGTERM"));
      return End::stopped;
    }
    if (news.gone) {
      report_.note("the source directory " + shownPrefix_ + " went away; the watch ends");
      return End::sourceGone;
    }
    all = news.relisted;
    arrived.clear();
    for (const std::string& name : news.files) {
      if (dos::claimedName(name).empty()) {
        arrived.push_back(name);
      } else if (std::optional<std::string> back = recoverClaim(name)) {
        arrived.push_back(*back);
      }
    }
  }
}

bool WatchLoop::stopping() { return watch_ != nullptr && watch_->stopRequested() != 0; }

void WatchLoop::tryAgain(const std::string& name, Again again) {
  if (again == Again::never) {
    retryMs_.erase(name);
    return;
  }
  if (again == Again::soon) {
    watch_->lookAgain(name, kLookAgainMs);
    return;
  }
  int& ms = retryMs_[name];
  ms = ms == 0 ? kFirstRetryMs : std::min(2 * ms, kLastRetryMs);
  watch_->lookAgain(name, ms);
}

bool WatchLoop::isPrintFileName(const char* name) const {
  if (name[0] == '.' || name[0] == '\0') return false;
  for (const char* const* pattern = settings_.patterns; *pattern != nullptr; ++pattern) {
    if (dos::matchesWildcard(*pattern, name)) return true;
  }
  return false;
}

// A file found under a claim name, at the start or as it arrives: what it
// came to is said, and one that a live run holds is looked at again soon.
void WatchLoop::claimFound(const dos::Claim& claim) {
  report_.claimRecovered(shownPrefix_, claim);
  if (claim.state == dos::Claim::State::held) watch_->lookAgain(claim.hiddenName, kLookAgainMs);
}

// A claim name that arrived: the name the file has again, if it has one.
std::optional<std::string> WatchLoop::recoverClaim(const std::string& hiddenName) {
  dos::Claim claim = dos::recoverClaim(prefix_.c_str(), hiddenName);
  claimFound(claim);
  if (claim.state != dos::Claim::State::back) return std::nullopt;
  return claim.name;
}

// A watch says at its start that its destination is not there: every print
// file waits for it.
void WatchLoop::noteMissingDestination() {
  if (!destination_.named()) return;
  std::string directory = caseDirectory(destination_.named(), "", "");
  if (!dos::directoryExists(directory.empty() ? "." : directory.c_str())) report_.destinationMissing(directory);
}

}  // namespace qvx::core
