// The menu's run log; see run_log.h.
#include "menu/run_log.h"

#include <cstring>
#include <ctime>
#include <set>
#include <time.h>

#include "menu/session.h"
#include "platform/bios/cp437.h"
#include "platform/dos/drives.h"
#include "platform/dos/entries.h"
#include "platform/dos/process.h"
#include "platform/host/clock.h"
#include "platform/host/state_dir.h"
#include "platform/host/visible_text.h"

namespace qvx::menu {
namespace {

// An argument as it would have to be typed to be one: in double quotes when
// it is empty or holds a blank or a quote.
std::string argumentText(const std::vector<std::string>& arguments) {
  std::string out;
  for (const std::string& a : arguments) {
    // An empty argument still adds a pair of quotes, so after the first argument the text is never
    // empty and no separating blank is lost.
    if (!out.empty()) out += ' ';
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      out += host::visibleLine(a);
      continue;
    }
    std::string quoted = "\"";
    for (char c : a) {
      // Backslashes are doubled only inside quotes: C:\X stays as it is, while C:\MY DIR becomes
      // "C:\\MY DIR".
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    out += host::visibleLine(quoted) + '"';
  }
  return out;
}

// The record's first line: local time with its offset from UTC, and what
// happened.
std::string heading(const char* what) {
  time_t now = static_cast<time_t>(host::clock().hostTime());
  struct tm tm;
  char when[40] = "";
  // If the time cannot be converted, tm is left unread and the heading starts with an empty time,
  // so the record is still written.
  if (localtime_r(&now, &tm) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S %z", &tm);
  return std::string(when) + " " + what + "\n";
}

std::string menuFileLine(const MenuSession& session) {
  // The host path is empty when the menu file was not found; the name it was asked for by is then
  // the best there is.
  const std::string& file = session.menuFileHostPath.empty() ? session.menuFileName : session.menuFileHostPath;
  return "  menu file: " + host::visibleLine(file) + "\n";
}

// Titles are kept as CP437 screen cells, and the log is read on the host, so they are turned into
// UTF-8.
std::string itemLine(const std::string& title) { return "  item: " + bios::cp437ToUtf8Text(title) + "\n"; }



std::string lookedLines(const Looked& looked) {
  // Without places there is no heading either, so callers can add the result unconditionally.
  if (looked.empty()) return "";
  return "  looked in:\n" + lookedList(looked);
}

std::string endText(const dos::ChildRecord& record) {
  std::string how;
  // Tested first, since the signal and the exit status are used only when the end is known. A
  // signal other than 0 then takes precedence over the status.
  if (!record.endKnown) {
    how = "its end could not be read";
  } else if (record.signal != 0) {
    // strsignal may return null, and building a string from that is undefined, so the name is
    // added only when there is one.
    const char* name = strsignal(record.signal);
    how = "killed by signal " + std::to_string(record.signal) + (name != nullptr ? std::string(" (") + name + ")" : "");
  } else {
    how = "exit status " + std::to_string(record.exitStatus);
  }
  char took[32];
  // Milliseconds as seconds with three decimals: 1234 gives "1.234".
  std::snprintf(took, sizeof took, "%.3f", static_cast<double>(record.milliseconds) / 1000.0);
  return "  ended: " + how + ", after " + took + " s\n";
}

std::string standardErrorLines(const dos::ChildRecord& record) {
  std::string out;
  if (record.standardError.empty()) {
    out = "  standard error: nothing\n";
  } else {
    out = record.standardErrorCut ? "  standard error (its first " + std::to_string(record.standardError.size()) +
                                        " bytes; it wrote more, not kept):\n"
                                  : "  standard error:\n";
    size_t start = 0;
    // Each line is indented by itself. With "a\nb\n" start ends at 4, the size, so the last
    // newline adds no blank line; text without a last newline runs to its end and is kept too.
    while (start < record.standardError.size()) {
      size_t end = record.standardError.find('\n', start);
      if (end == std::string::npos) end = record.standardError.size();
      out += "    " + host::visibleLine(record.standardError.substr(start, end - start)) + "\n";
      start = end + 1;
    }
  }
  if (record.standardErrorHeld) {
    out += "  (a program it started still held standard error; what that writes is not kept)\n";
  }
  return out;
}

// Used both for writing and by runLogPath, so the path shown to people and the file written keep
// the same name.
constexpr const char* kRunLogName = "menu.log";

// Records end with a newline of their own; the one added here leaves a blank line between them.
bool append(const std::string& record) { return host::appendStateLog(kRunLogName, record + "\n", kRunLogLimit); }

// Numbers other than the three loader codes share the general wording; logProgramNotStarted adds
// the system's text to tell them apart.
const char* loaderReason(int error) {
  switch (error) {
    case dos::kLoadNotFound:
      return "not found";
    case dos::kLoadNotExecutable:
      return "not a valid executable file";
    case dos::kLoadNoMemory:
      return "not enough memory to execute";
    default:
      return "error in execution";
  }
}

}  // namespace

std::string lookedList(const Looked& looked, bool* folder) {
  // Steps overlap (the current directory is also the first of the PATH
  // step's places, and often the menu's own).
  std::set<std::string> shown;
  std::string out;
  for (const std::string& place : looked) {
    const std::string path = shownPath(place);
    // Compared as shown, not as DOS paths, so two spellings that lead to the same host path are
    // listed once, at the first one's place.
    if (!shown.insert(path).second) continue;
    const bool isFolder = dos::directoryExists(place.c_str());
    // Set to true but never to false: the caller has to clear it before the call. A null pointer
    // means the answer is not wanted.
    if (isFolder && folder != nullptr) *folder = true;
    out += "    " + host::visibleLine(path) + (isFolder ? " (a folder)\n" : "\n");
  }
  return out;
}

std::string shownPath(const std::string& dosPath) {
  std::string host;
  return dos::resolvePath(dosPath.c_str(), host) ? host : dosPath;
}

void logProgramRun(const MenuSession& session, const std::string& title, const dos::ChildRecord& record) {
  (void)append(heading("program run") + menuFileLine(session) + itemLine(title) + "  program: " + host::visibleLine(record.program) +
         "\n" + "  arguments: " + argumentText(record.arguments) + "\n" + endText(record) +
         standardErrorLines(record));
}

void logProgramNotStarted(const MenuSession& session, const std::string& title, const std::string& program,
                          int error, const Looked& looked) {
  // The bracket opened here is closed where the record is put together, after the system's text if
  // there is any: "error in execution (error 13: Permission denied)".
  std::string reason = std::string(loaderReason(error)) + " (error " + std::to_string(error);
  if (error != dos::kLoadNotFound && error != dos::kLoadNotExecutable && error != dos::kLoadNoMemory) {
    reason += ": " + std::string(std::strerror(error));
  }
  (void)append(heading("program not started") + menuFileLine(session) + itemLine(title) + "  program: " +
         writtenText(session.table, program) + "\n" + "  reason: " + reason + ")\n" + lookedLines(looked));
}

std::string runLogPath() {
  const std::string directory = host::stateDirectoryPath();
  return directory.empty() ? "" : directory + "/" + kRunLogName;
}

void logMessageFile(const MenuSession& session, const char* what, const std::string& dosPath,
                    const std::string& why) {
  // The joined heading is a temporary that lives to the end of the whole expression, so its
  // c_str() stays valid while heading copies it.
  append(heading((std::string("message file ") + what).c_str()) + menuFileLine(session) + "  file: " +
         host::visibleLine(shownPath(dosPath)) + "\n" + "  reason: " + why + "\n");
}

bool logFatal(const MenuSession& session, const std::string& line, const Looked& looked) {
  // The screen's line is CP437 and is converted like a title. Unlike the other records, this one
  // passes on whether it was written, so the caller can tell.
  return append(heading(("fatal: " + bios::cp437ToUtf8Text(line)).c_str()) + menuFileLine(session) + lookedLines(looked));
}

}  // namespace qvx::menu
