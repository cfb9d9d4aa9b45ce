// survconv: the converter for survivorship whole life illustrations, the
// common converter driver with the survivorship report parser.
#include "converters/core/converter.h"
#include "converters/surv/survivorship_parser.h"

int main(int argc, char** argv) {
  qvx::surv::SurvivorshipParser parser;
  return qvx::core::runConverter(qvx::surv::kSurvivorshipSettings, parser, argc, argv);
}
