// zephconv: converts ZEPH illustration print files ("*.TXT") into case files.
#include "converters/core/converter.h"
#include "converters/zeph/zeph_parser.h"

int main(int argc, char** argv) {
  qvx::zeph::ZephParser parser;
  return qvx::core::runConverter(qvx::zeph::kZephSettings, parser, argc, argv);
}
