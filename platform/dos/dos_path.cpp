// The lexical rules of DOS paths; see dos_path.h.
#include "platform/dos/dos_path.h"

#include "platform/host/ascii.h"

namespace qvx::dos {

// Splits, extends and normalizes path text by looking at its characters alone. splitPath takes off
// the two-character drive prefix before it looks for a separator; normalizePath builds on that
// split, then lets applyPath push and pop the directories. The views in PathParts point into the
// caller's text, which must outlive them.
int pathDrive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':' || !host::isAsciiLetter(path[0])) return -1;
  return host::asciiUpper(path[0]) - 'A';
}

size_t lastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

PathParts splitPath(std::string_view path) {
  PathParts parts;
  if (hasDrive(path)) {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  size_t sep = lastSeparator(path);
  // Without a separator the name starts at 0 and the directory is empty; in "\IN\X" the last
  // separator is at 3, so the name starts at 4.
  size_t nameAt = sep == std::string_view::npos ? 0 : sep + 1;
  parts.directory = path.substr(0, nameAt);
  parts.name = path.substr(nameAt);
  return parts;
}

bool endsAsDirectory(std::string_view path) {
  return path.empty() || isPathSeparator(path.back()) || path.back() == ':';
}

bool isDosStylePath(std::string_view path) { return hasDrive(path) || path.find('\\') != std::string_view::npos; }

char separatorFor(std::string_view path) {
  bool slash = path.find('/') != std::string_view::npos;
  bool backslash = path.find('\\') != std::string_view::npos;
  // Mixed separators and none at all both give "\".
  return (slash && !backslash) ? '/' : '\\';
}

std::string withFinalSeparator(std::string_view path) {
  std::string out(path);
  if (!endsAsDirectory(path)) out += separatorToAppend(path);
  return out;
}

bool applyPath(std::string_view path, PathComponents& components) {
  // Only the first character decides this; the empty part it then yields in the loop is skipped.
  if (!path.empty() && isPathSeparator(path.front())) components.clear();
  bool withinRoot = true;
  while (!path.empty()) {
    size_t end = 0;
    while (end < path.size() && !isPathSeparator(path[end])) ++end;
    std::string_view part = path.substr(0, end);
    if (part == "..") {
      if (components.empty()) {
        withinRoot = false;
      } else {
        components.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    // The last part has no separator after it, and removing end + 1 characters there would run
    // past the view.
    path.remove_prefix(end < path.size() ? end + 1 : end);
  }
  return withinRoot;
}

PathComponents componentsOf(std::string_view directory) {
  PathComponents components;
  applyPath(directory, components);
  return components;
}

NormalPath normalizePath(std::string_view path, char drive, std::string_view currentDirectory) {
  PathParts parts = splitPath(path);
  std::string_view directory = parts.directory;
  std::string_view name = parts.name;
  // "." and ".." as the last part name directories.
  if (name == "." || name == "..") {
    // The last part joins the directories to be applied: "C:\A\.." applies "\A\..", which leaves
    // no components and gives "C:\".
    directory = path.substr(parts.drive.size());
    name = {};
  }
  PathComponents components;
  if (directory.empty() || !isPathSeparator(directory.front())) components = componentsOf(currentDirectory);
  NormalPath normal;
  normal.aboveRoot = !applyPath(directory, components);
  normal.path = {parts.drive.empty() ? host::asciiUpper(drive) : host::asciiUpper(parts.drive[0]), ':'};
  for (const std::string& c : components) {
    normal.path += '\\';
    normal.path += c;
  }
  // Added even without components, so the root comes out as "C:\" and not "C:", which would mean
  // the current directory.
  normal.path += '\\';
  normal.path += name;
  return normal;
}

}  // namespace qvx::dos
