// vantorconv: converts Vantor and single premium print files ("WPUL*",
// "WPSP*") into presentation case files.
#include "converters/core/converter.h"
#include "converters/vantor/vantor_parser.h"

int main(int argc, char** argv) {
  qvx::vantor::VantorParser parser;
  return qvx::core::runConverter(qvx::vantor::kVantorSettings, parser, argc, argv);
}
