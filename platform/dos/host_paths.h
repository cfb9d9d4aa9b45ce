// Between the host's paths and the package's DOS paths, over the drive table
// of drives.h, and where the running program itself lies.
//
// Values that come from the Linux side (the program's own path, an
// environment variable such as "QVX" or "COMSPEC", an entry of a
// ":"-separated "PATH") are host paths when they begin with "/": such a path
// belongs to the drive whose host directory holds it (the longest such
// directory when drives nest), and to no drive when none holds it.
#pragma once

#include <string>

namespace qvx::dos {

// "/home/agent/x" -> "C:\home\agent\x" (with C=/). False when no mounted
// drive holds the path.
bool hostToDosPath(const std::string& hostPath, std::string& dosPath);

// A value from the Linux side as a DOS path: a host path ("/...") through
// hostToDosPath, anything else as it stands.
bool valueAsDosPath(const std::string& value, std::string& dosPath);

// A value from the Linux side as a host path: "/..." as it stands, anything
// else resolved as a DOS path (resolvePath).
bool valueAsHostPath(const std::string& value, std::string& hostPath);

// The full host path of the running program's file (as DOS 3 hands a program
// its own path), or "" when the system cannot tell.
std::string ownProgramPath();

}  // namespace qvx::dos
