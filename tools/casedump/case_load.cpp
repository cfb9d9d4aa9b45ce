// Taking a case file's bytes; see case_load.h.
#include "tools/casedump/case_load.h"

#include <cstring>
#include <utility>

#include "platform/host/small_file.h"

namespace qvx::casedump {
namespace {

using host::FileKind;
using host::SmallFile;

// Fetches the bytes of a possible case file, from a path or from standard input, and turns each
// way this can fail into one message. Both entry points pass kLargestCaseFile as the limit and
// hand the outcome to taken, which fills either the bytes or the error. The message carries no
// path, so the caller has to add it.
std::string whatItIs(FileKind kind) {
  switch (kind) {
    case FileKind::directory:
      return "is a directory";
    case FileKind::fifo:
      return "a FIFO";
    case FileKind::characterDevice:
      return "a character device";
    case FileKind::blockDevice:
      return "a block device";
    case FileKind::socket:
      return "a socket";
    case FileKind::regular:  // never turned down for its kind
    case FileKind::other:
      return "not a regular file";
  }
  return "not a regular file";
}

// The bytes when they can be a case file, else the cause in casedump's words.
bool taken(SmallFile file, std::string& bytes, std::string& error) {
  // Cleared before the outcome is looked at, so after a failure the caller finds no bytes left
  // from an earlier file.
  bytes.clear();
  switch (file.outcome) {
    case SmallFile::Outcome::read:
      // A read that succeeds with no bytes still counts as a failure here, so true means at least
      // one byte.
      if (file.bytes.empty()) {
        error = "empty file (0 bytes), not a case file";
        return false;
      }
      bytes = std::move(file.bytes);
      return true;
    case SmallFile::Outcome::failed:
      error = std::strerror(file.error);
      return false;
    case SmallFile::Outcome::notRegular:
      error = whatItIs(file.kind) + ", not a case file";
      return false;
    case SmallFile::Outcome::terminal:
      error = "a terminal, not a case file (give the case file as FILE, or send it through a pipe)";
      return false;
    case SmallFile::Outcome::tooLarge:
      error = "larger than any case file (more than " + std::to_string(kLargestCaseFile) + " bytes)";
      return false;
  }
  return false;
}

}  // namespace

bool loadCaseFile(const std::string& path, std::string& bytes, std::string& error) {
  return taken(host::readSmallFile(path, kLargestCaseFile), bytes, error);
}

bool loadStandardInput(std::string& bytes, std::string& error) {
  return taken(host::readSmallStandardInput(kLargestCaseFile), bytes, error);
}

}  // namespace qvx::casedump
