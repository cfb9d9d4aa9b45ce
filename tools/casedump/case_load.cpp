// Taking a case file's bytes from the host; see case_load.h.
#include "tools/casedump/case_load.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace qvx::casedump {
namespace {

const char* kindOf(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::fifo: return "a FIFO";
    case std::filesystem::file_type::character: return "a character device";
    case std::filesystem::file_type::block: return "a block device";
    case std::filesystem::file_type::socket: return "a socket";
    default: return "not a regular file";
  }
}

}  // namespace

bool loadCaseFile(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  // The type is looked at before the file is opened: opening a FIFO would
  // wait for a writer.
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  if (std::filesystem::is_directory(status)) {
    error = "is a directory, not a case file";
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    error = std::string(kindOf(status.type())) + ", not a case file";
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  // One byte more than the largest case file tells a file that is too big.
  bytes.resize(kLargestCaseFile + 1);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
  if (std::ferror(file.get())) {
    error = std::strerror(errno);
    return false;
  }
  bytes.resize(got);
  if (got == 0) {
    error = "empty file (0 bytes), not a case file";
    return false;
  }
  if (got > kLargestCaseFile) {
    error = "larger than any case file (more than " + std::to_string(kLargestCaseFile) + " bytes)";
    return false;
  }
  return true;
}

}  // namespace qvx::casedump
