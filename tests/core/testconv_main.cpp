// testconv: the converter driver with the scripted parser, for end-to-end
// tests of the driver.
//
// QVXTEST_PAUSE="OPERATION:N:MARKER" stops the run right before its Nth host
// operation of that kind (open, sync, remove, ...; see host/faults.h): it
// creates the file MARKER and goes on once the test has removed it, so that
// the test can act as another process would at that very moment.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/host/faults.h"
#include "converters/core/converter.h"
#include "tests/core/script_parser.h"

namespace {

struct Pause {
  qvx::host::FaultOp op = qvx::host::FaultOp::open;
  int nth = 0;
  std::string marker;
  int seen = 0;
};

Pause pause;

bool opNamed(const std::string& name, qvx::host::FaultOp& op) {
  using qvx::host::FaultOp;
  static const struct {
    const char* name;
    FaultOp op;
  } kOps[] = {{"open", FaultOp::open},     {"create", FaultOp::create}, {"write", FaultOp::write},
              {"sync", FaultOp::sync},     {"close", FaultOp::close},   {"remove", FaultOp::remove},
              {"rename", FaultOp::rename}, {"setAttributes", FaultOp::setAttributes}};
  for (const auto& k : kOps) {
    if (name == k.name) {
      op = k.op;
      return true;
    }
  }
  return false;
}

void pauseAt(qvx::host::FaultOp op) {
  if (op != pause.op || ++pause.seen != pause.nth) return;
  int fd = ::open(pause.marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
  for (int waited = 0; waited < 60000 && ::access(pause.marker.c_str(), F_OK) == 0; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void planPause() {
  const char* text = std::getenv("QVXTEST_PAUSE");
  if (text == nullptr) return;
  std::string spec = text;
  size_t first = spec.find(':');
  size_t second = first == std::string::npos ? first : spec.find(':', first + 1);
  if (second == std::string::npos || !opNamed(spec.substr(0, first), pause.op)) return;
  pause.nth = std::atoi(spec.substr(first + 1, second - first - 1).c_str());
  pause.marker = spec.substr(second + 1);
  qvx::host::watchOperations(pauseAt);
}

}  // namespace

int main(int argc, char** argv) {
  planPause();
  qvx::test::ScriptParser parser;
  return qvx::core::runConverter(qvx::test::kScriptSettings, parser, argc, argv);
}
