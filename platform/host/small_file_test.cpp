// Small files read whole and the kinds of file at a path: a file of the
// limit's size against one byte more, and what is no regular file turned
// down by its kind without a wait (a FIFO with no writer among them).
#include "platform/host/small_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace qvx::host {
namespace {

constexpr size_t kLimit = 8;

TEST(SmallFile, ReadsUpToTheLimitAndTurnsDownWhatIsNoRegularFile) {
  test::TempDir dir;
  dir.write("full", std::string(kLimit, 'x'));
  dir.write("over", std::string(kLimit + 1, 'x'));
  dir.write("empty", "");
  dir.mkdir("folder");
  ASSERT_EQ(symlink(dir.file("folder").c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.file("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  using Outcome = SmallFile::Outcome;
  struct Case {
    std::string path;
    std::optional<FileKind> kind;  // none: nothing there
    Outcome outcome;
    size_t bytes;
  } cases[] = {
      {dir.file("full"), FileKind::regular, Outcome::read, kLimit},
      {dir.file("over"), FileKind::regular, Outcome::tooLarge, 0},
      {dir.file("empty"), FileKind::regular, Outcome::read, 0},
      {dir.file("none"), std::nullopt, Outcome::failed, 0},
      {dir.file("folder"), FileKind::directory, Outcome::notRegular, 0},
      {dir.file("link"), FileKind::directory, Outcome::notRegular, 0},
      {dir.file("fifo"), FileKind::fifo, Outcome::notRegular, 0},
      {"/dev/null", FileKind::characterDevice, Outcome::notRegular, 0},
      {socketPath, FileKind::socket, Outcome::failed, 0},  // a socket cannot be opened at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileKind kind{};
    errno = 0;
    EXPECT_EQ(fileKindAt(c.path, kind), c.kind.has_value());
    if (c.kind) {
      EXPECT_EQ(kind, *c.kind);
    } else {
      EXPECT_EQ(errno, ENOENT);
    }
    SmallFile file = readSmallFile(c.path, kLimit);
    EXPECT_EQ(file.outcome, c.outcome);
    EXPECT_EQ(file.bytes.size(), c.bytes);
    if (c.outcome == Outcome::notRegular) {
      EXPECT_EQ(file.kind, *c.kind);
    }
    if (c.outcome == Outcome::failed) {
      EXPECT_NE(file.error, 0);
    }
  }
  close(sock);
}

}  // namespace
}  // namespace qvx::host
