// What makes the driver one converter: its banner, notice and print file
// patterns, fixed in each program.
#pragma once

namespace qvx::core {

struct ConverterSettings {
  const char* banner;
  const char* notice[2];     // the maker's notice after the banner
  const char* patterns[4];   // input file patterns in search order, nullptr-ended
  bool binaryInput;          // "rb" instead of "rt"
  const char* program;       // the command's name, for its messages, usage and version
};

}  // namespace qvx::core
