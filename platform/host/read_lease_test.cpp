// Read leases: refused while a file is open for writing, a break told by
// asking, and the process's one policy for the break's SIGIO.
#include "platform/host/read_lease.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/forked_child.h"
#include "tests/support/test_support.h"

namespace qvx::host {
namespace {

using State = ReadLease::State;

class ReadLeaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("F", "data");
    reader = open(dir.file("F").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ReadLease probe(reader);
    if (probe.state() == State::none) GTEST_SKIP() << "no read leases here";
  }
  void TearDown() override {
    if (reader >= 0) close(reader);
  }
  // A writer that does not wait: it fails with EWOULDBLOCK while a lease
  // holds it back, and starts the lease's break.
  int openForWriting() { return open(dir.file("F").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); }

  test::TempDir dir;
  int reader = -1;
};

TEST_F(ReadLeaseTest, RefusedWhileAFileIsOpenForWritingAndNoneToBeHadOnAPipe) {
  int writer = openForWriting();
  ASSERT_GE(writer, 0);
  EXPECT_EQ(ReadLease(reader).state(), State::writing);
  close(writer);
  EXPECT_EQ(ReadLease(reader).state(), State::held);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(ReadLease(fds[0]).state(), State::none);
  EXPECT_FALSE(ReadLease(fds[0]).broken());
  close(fds[0]);
  close(fds[1]);
}

// A writer that comes while the lease is held waits for it, the holder can
// tell, and the break's SIGIO ends nothing; given back, the writer opens at
// once.
TEST_F(ReadLeaseTest, AWriterThatComesMeanwhileBreaksItAndTheHolderCanTell) {
  {
    ReadLease lease(reader);
    ASSERT_TRUE(lease.held());
    EXPECT_FALSE(lease.broken());
    EXPECT_LT(openForWriting(), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_TRUE(lease.broken());
    errno = EXDEV;
  }
  EXPECT_EQ(errno, EXDEV) << "giving it back keeps errno";
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGIO, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  int writer = openForWriting();
  EXPECT_GE(writer, 0);
  close(writer);
}

void saySignal(int) { test::childSays("SIGIO"); }

TEST_F(ReadLeaseTest, AHandlerOfTheProgramsOwnKeepsTheBreaksSignal) {
  std::string said;
  int status = test::runForked(
      [this] {
        std::signal(SIGIO, saySignal);
        ReadLease lease(reader);
        if (!lease.held() || openForWriting() >= 0) _exit(2);
        _exit(0);
      },
      said);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(said, "SIGIO");
}

}  // namespace
}  // namespace qvx::host
