// The read and write loops: everything is moved, also through a descriptor
// that someone left non-blocking, and positioned reads and writes leave the
// descriptor's own position alone.
#include "platform/descriptor_io.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::ScratchDir;

// A pipe whose two ends are closed with the object.
struct Pipe {
  // -1 marks an end that is not open, which the destructor skips.
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0); }
  // A test that closes an end itself must set it to -1, or its number would be closed twice and
  // might by then belong to another file.
  ~Pipe() {
    if (ends[0] >= 0) close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
  }
  // End 0 reads and end 1 writes. The flags already set are kept.
  void MakeNonBlocking(int end) {
    fcntl(ends[end], F_SETFL, fcntl(ends[end], F_GETFL) | O_NONBLOCK);
  }
};

TEST(DescriptorIo, WriteAllMovesMoreThanAFullPipeHoldsThroughANonBlockingEnd) {
  Pipe pipe;
  pipe.MakeNonBlocking(1);
  const std::string text(1 << 20, 'p');  // far more than a pipe holds
  std::string received;
  // The reader must run during the write: with nobody emptying the full pipe, WriteAll could not
  // finish.
  std::thread reader([&] {
    char block[4096];
    for (;;) {
      ssize_t n = read(pipe.ends[0], block, sizeof block);
      if (n <= 0) break;
      received.append(block, static_cast<std::size_t>(n));
    }
  });
  EXPECT_EQ(WriteAll(pipe.ends[1], text.data(), text.size()), 0);
  // The reader's loop ends only once the write end is closed, so closing must come before join.
  close(pipe.ends[1]);
  pipe.ends[1] = -1;
  reader.join();
  EXPECT_EQ(received, text);
}

TEST(DescriptorIo, ReadSomeWaitsOnANonBlockingEndUntilThereIsSomething) {
  Pipe pipe;
  pipe.MakeNonBlocking(0);
  // The read below may start before this thread writes, and then finds the pipe empty.
  std::thread writer([&] { EXPECT_EQ(WriteAll(pipe.ends[1], "late", 4), 0); });
  char buffer[16];
  std::string got;
  while (got.size() < 4) {
    ssize_t n = ReadSome(pipe.ends[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    got.append(buffer, static_cast<std::size_t>(n));
  }
  writer.join();
  EXPECT_EQ(got, "late");
  close(pipe.ends[1]);
  pipe.ends[1] = -1;
  EXPECT_EQ(ReadSome(pipe.ends[0], buffer, sizeof buffer), 0) << "the end of the pipe";
}

TEST(DescriptorIo, FailuresComeBackWithTheirError) {
  Pipe pipe;
  close(pipe.ends[0]);
  pipe.ends[0] = -1;
  // WriteAll returns the error number itself, while ReadSome returns -1 and leaves the number in
  // errno.
  EXPECT_EQ(WriteAll(-1, "x", 1), EBADF);
  char byte;
  EXPECT_EQ(ReadSome(-1, &byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(ReadAllAt(pipe.ends[1], &byte, 1, 0), -1) << "a pipe has no offsets";
}

TEST(DescriptorIo, PositionedReadsAndWritesLeaveThePositionAlone) {
  ScratchDir dir;
  std::string path = dir / "f";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(WriteAll(fd, "0123456789", 10), 0);
  // Position 2 is the marker that the positioned calls must not move.
  ASSERT_EQ(lseek(fd, 2, SEEK_SET), 2);
  EXPECT_EQ(WriteAllAt(fd, "ab", 2, 5), 0);
  char buffer[32] = {};
  // The file now holds 01234ab789, so from offset 3 only 10 - 3 = 7 bytes are left of the 32 asked
  // for.
  EXPECT_EQ(ReadAllAt(fd, buffer, sizeof buffer, 3), 7) << "fewer only at the end";
  EXPECT_EQ(std::string(buffer, 7), "34ab789");
  EXPECT_EQ(ReadAllAt(fd, buffer, 4, 10), 0);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 2);
  EXPECT_EQ(ReadSome(fd, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "234");
  close(fd);
}

}  // namespace
}  // namespace nivelo
