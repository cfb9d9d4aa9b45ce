// The drive table from QVXMOUNT; see mounts.h.
#include "platform/host/mounts.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/host/ascii.h"

namespace qvx::host {
namespace {

// Builds the drive table from QVXMOUNT and answers lookups from it. Readers go through table(),
// which runs initMounts while the table is not ready; initMounts itself uses rawTable(), so it
// does not call itself.
struct MountTable {
  bool ready = false;
  bool mounted[kDriveCount] = {};
  std::string root[kDriveCount];
};

MountTable& rawTable() {
  static MountTable t;
  return t;
}

MountTable& table() {
  if (!rawTable().ready) initMounts();
  return rawTable();
}

// Parses "A=/media/floppy;C=/" into the table; returns how many drives it took.
int parseMounts(MountTable& t, const char* spec) {
  int taken = 0;
  const char* p = spec;
  while (*p != '\0') {
    const char* end = std::strchr(p, ';');
    std::string entry = end ? std::string(p, end) : std::string(p);
    p = end ? end + 1 : p + std::strlen(p);
    // An entry needs a letter, "=" and at least one character; others are passed over and the scan
    // goes on. For "c=/srv/" the drive is 2 and the root loses its final slash. A repeated letter
    // replaces the earlier root.
    if (entry.size() < 3 || entry[1] != '=' || !isAsciiLetter(entry[0])) continue;
    int drive = asciiUpper(entry[0]) - 'A';
    t.mounted[drive] = true;
    t.root[drive] = canonicalRoot(entry.substr(2));
    ++taken;
  }
  return taken;
}

}  // namespace

void initMounts() {
  MountTable& t = rawTable();
  t = MountTable{};
  t.ready = true;
  const char* spec = std::getenv("QVXMOUNT");
  if (spec == nullptr || parseMounts(t, spec) == 0) parseMounts(t, "C=/");
}

bool driveMounted(int drive) { return drive >= 0 && drive < kDriveCount && table().mounted[drive]; }

const std::string& driveRoot(int drive) {
  // A static string, so the returned reference outlives the call.
  static const std::string none;
  return driveMounted(drive) ? table().root[drive] : none;
}

std::string canonicalRoot(std::string path) {
  char real[PATH_MAX];
  // When realpath fails, the path stays as written, less its final slashes.
  if (realpath(path.c_str(), real) != nullptr) path = real;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

int highestMountedDrive() {
  MountTable& t = table();
  for (int d = kDriveCount - 1; d >= 0; --d) {
    if (t.mounted[d]) return d;
  }
  return -1;
}

}  // namespace qvx::host
