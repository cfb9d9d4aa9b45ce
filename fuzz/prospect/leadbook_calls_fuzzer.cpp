// Reads routine calls from an argument list made of the input split at NUL
// bytes, as leadbook reads its command line; nothing runs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "prospect/routine_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<const char*> args;
  for (const std::string& w : words) args.push_back(w.c_str());
  const int count = static_cast<int>(args.size());

  char message[256];
  qvx::prospect::RoutineCall call;
  for (int at = 0, used = 0; at < count; at += used) {
    if (!qvx::prospect::readCall(count, args.data(), at, call, used, message, sizeof message)) {
      if (std::strlen(message) >= sizeof message) __builtin_trap();
      break;
    }
    // A call takes its name and exactly its parameters.
    if (call.info == nullptr || used != 1 + call.info->parameterCount || at + used > count) __builtin_trap();
  }
  return 0;
}
