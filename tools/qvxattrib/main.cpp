// qvxattrib [+A|-A] [+R|-R] [+H|-H] [+S|-S] FILE...: shows and sets the DOS
// attributes of files as the package sees them (platform/dos/attributes.h),
// in the syntax of the DOS ATTRIB command. With no change it lists each file
// as ATTRIB does: the letters A, S, H and R in their columns, then the path.
// "+A" is how a print file that a converter could not convert (and so lost
// its archive bit) is sent through the converter again.
//
// Letters match in either case, as in DOS, so "-h FILE" clears the hidden
// attribute; "-h" alone, with no file to act on, shows the help as on other
// Linux commands. A FILE may be a DOS path with wildcards in its last part
// ("C:\ZEPH\OUT\*.TXT"), as a menu row passes it with no shell to expand it.
// Exit status 0, 1 when some file could not be read or changed (one line on
// standard error naming the path and the cause), 2 for a usage error. A
// name goes to a terminal with its control characters quoted, as ls does;
// to a pipe or a file as it is.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/attributes.h"
#include "platform/dos/entries.h"
#include "platform/dos/find.h"
#include "platform/dos/dos_path.h"
#include "platform/host/ascii.h"
#include "platform/host/option_reader.h"
#include "platform/host/visible_text.h"
#include "qvx/version.h"

namespace {

namespace dos = qvx::dos;

using qvx::host::nameFor;

constexpr const char* kUsage = "Usage: qvxattrib [+A|-A] [+R|-R] [+H|-H] [+S|-S] FILE...\n";

void usage(FILE* to) {
  std::fputs(kUsage, to);
  std::fputs("Shows or changes files' DOS attributes as the package's programs see them.\n"
             "  +  sets an attribute     A  archive (a converter takes only print files\n"
             "                              that have it)\n"
             "  -  clears an attribute   R  read-only   H  hidden   S  system\n"
             "With no change each file is listed with the letters of its attributes. Letters\n"
             "match in either case. FILE may be a DOS path with * and ? in its last part.\n"
             "Options: --help, --version; -- ends them.\n"
             "Exit status 0, 1 when a file could not be read or changed, 2 for a usage error.\n",
             to);
}

int usageError(const std::string& message) { return qvx::host::usageError("qvxattrib", message); }

struct Letter {
  char letter;
  uint8_t bit;
  const char* name;
};
constexpr Letter kLetters[] = {
    {'A', dos::kAttrArchive, "archive"},
    {'R', dos::kAttrReadOnly, "read-only"},
    {'H', dos::kAttrHidden, "hidden"},
    {'S', dos::kAttrSystem, "system"},
};

const Letter* letterOf(char c) {
  for (const Letter& l : kLetters)
    if (l.letter == qvx::host::asciiUpper(c)) return &l;
  return nullptr;
}

// "  A  SHR     PATH", the columns of the DOS ATTRIB listing.
void list(const std::string& path, uint8_t attr) {
  std::printf("  %c  %c%c%c     %s\n", attr & dos::kAttrArchive ? 'A' : ' ', attr & dos::kAttrSystem ? 'S' : ' ',
              attr & dos::kAttrHidden ? 'H' : ' ', attr & dos::kAttrReadOnly ? 'R' : ' ', nameFor(stdout, path).c_str());
}

bool fail(const std::string& path, const char* cause) {
  std::fprintf(stderr, "qvxattrib: %s: %s\n", nameFor(stderr, path).c_str(), cause);
  return false;
}

// Why a change that setAttributes accepted did not show afterwards.
const char* notKeptCause(const std::string& path, uint8_t attr, uint8_t bit) {
  if (attr & dos::kAttrDirectory) return "a directory keeps only the read-only attribute here";
  if (bit == dos::kAttrHidden && dos::splitPath(path).name.substr(0, 1) == ".")
    return "a name that begins with \".\" is always hidden";
  return "this file system keeps no DOS attributes (no extended attributes)";
}

bool apply(const std::string& path, uint8_t set, uint8_t clear) {
  uint8_t attr = 0;
  if (!dos::getAttributes(path.c_str(), attr)) return fail(path, std::strerror(errno));
  if (set == 0 && clear == 0) {
    list(path, attr);
    return true;
  }
  const uint8_t wanted = static_cast<uint8_t>((attr & ~clear) | set);
  int error = 0;
  if (!dos::setAttributes(path.c_str(), wanted)) error = errno != 0 ? errno : EIO;
  uint8_t now = 0;
  if (!dos::getAttributes(path.c_str(), now)) return fail(path, std::strerror(errno));
  bool ok = true;
  for (const Letter& l : kLetters) {
    if ((now & l.bit) == (wanted & l.bit)) continue;
    if (error != 0) return fail(path, std::strerror(error));
    std::string cause = std::string("the ") + l.name + " attribute could not be " +
                        (set & l.bit ? "set: " : "cleared: ") + notKeptCause(path, now, l.bit);
    ok = fail(path, cause.c_str()) && ok;
  }
  return ok;
}

bool hasWildcard(const std::string& path) {
  return dos::splitPath(path).name.find_first_of("*?") != std::string_view::npos;
}

// A FILE with wildcards that names no file as it stands is a DOS search, as
// ATTRIB made it: every file that matches, hidden and system ones too.
bool applyAll(const std::string& file, uint8_t set, uint8_t clear) {
  if (file.empty()) return fail(file, "an empty name names no file");
  if (!hasWildcard(file) || dos::pathExists(file.c_str())) return apply(file, set, clear);
  dos::DirectorySearch search;
  dos::FindData found;
  if (!search.findFirst(file.c_str(), dos::kAttrHidden | dos::kAttrSystem, found))
    return fail(file, "no file matches");
  // The directory searched: "A:*.TXT" lies in A:'s current directory.
  const std::string prefix(dos::directoryPart(file));
  bool ok = true;
  do {
    ok = apply(prefix + found.name, set, clear) && ok;
  } while (search.findNext(found));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  uint8_t set = 0, clear = 0;
  std::vector<std::string> files;
  bool helpLetter = false;
  qvx::host::OptionReader reader(argc, argv);
  qvx::host::Argument a{};
  while (reader.next(a)) {
    const std::string arg = a.text;
    // The attribute letters come first: "-h" is the hidden attribute here.
    if (!a.optionsEnded && (arg[0] == '+' || arg[0] == '-') && arg.size() == 2 && letterOf(arg[1]) != nullptr) {
      const Letter& l = *letterOf(arg[1]);
      if (((arg[0] == '+' ? clear : set) & l.bit) != 0)
        return usageError("+" + std::string(1, l.letter) + " and -" + std::string(1, l.letter) + " both given");
      (arg[0] == '+' ? set : clear) |= l.bit;
      if (arg == "-h") helpLetter = true;
      continue;
    }
    switch (a.kind) {
      case qvx::host::Argument::Kind::help:
        usage(stdout);
        return 0;
      case qvx::host::Argument::Kind::version:
        qvx::printVersion("qvxattrib");
        return 0;
      case qvx::host::Argument::Kind::option:
        return usageError("unknown option \"" + nameFor(stderr, arg) + "\"");
      case qvx::host::Argument::Kind::operand:
        break;
    }
    if (!a.optionsEnded && arg[0] == '+')
      return usageError("unknown attribute \"" + nameFor(stderr, arg) + "\" (A, R, H or S)");
    files.push_back(arg);
  }
  if (files.empty()) {
    if (helpLetter && argc == 2) {
      usage(stdout);
      return 0;
    }
    return usageError("no file given");
  }
  bool ok = true;
  for (const std::string& file : files) ok = applyAll(file, set, clear) && ok;
  return ok ? 0 : 1;
}
