// Running a program of the package with its standard output or standard
// error on a pseudo-terminal, as when a person runs it, and taking the bytes
// exactly as it wrote them (the terminal is raw, so no line end is changed).
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace qvx::test {

enum class OnTerminal { output, error, both };

// The stream(s) `which` names go to the terminal, the other to a pipe;
// RunResult keeps each stream's bytes where it belongs (with both, the
// terminal's bytes are in `out`). Standard input is options.input through a
// pipe; options.cwd, env and unsetEnv apply.
RunResult runOnTerminal(const std::string& program, const std::vector<std::string>& args, OnTerminal which,
                        const RunOptions& options = {});

}  // namespace qvx::test
