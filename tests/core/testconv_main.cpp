// testconv: the converter driver with the scripted parser, for end-to-end
// tests of the driver.
#include "tests/core/script_parser.h"

int main(int argc, char** argv) {
  qvx::test::ScriptParser parser;
  return qvx::core::runConverter(qvx::test::kScriptSettings, parser, argc, argv);
}
