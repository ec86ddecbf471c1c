// The scratch file: opened with O_TMPFILE where the file system can, else
// made with a unique name and unlinked at once.
#include "platform/scratch_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/environment.h"
#include "platform/files.h"

namespace nivelo {

namespace {

// The directory for temporary files.
std::string TemporaryDirectory() {
  std::string directory = EnvironmentValue("TMPDIR");
  return directory.empty() ? "/tmp" : directory;
}

// What a failure to write the scratch file is called in its message.
constexpr char kScratchName[] = "temporary file";

}  // namespace

std::unique_ptr<ScratchFile> ScratchFile::Create() {
  const std::string directory = TemporaryDirectory();
  int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string pattern = directory + "/nivelo-XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    unlink(pattern.c_str());
  }
  return std::unique_ptr<ScratchFile>(new ScratchFile(fd));
}

ScratchFile::~ScratchFile() {
  close(fd_);
}

void ScratchFile::Append(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = pwrite(fd_, data, size, static_cast<off_t>(size_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      FileError(n < 0 ? DosErrorNumber(errno, FileOperation::Write, "") : 101, kScratchName);
    data += n;
    size -= static_cast<std::size_t>(n);
    size_ += static_cast<std::uint64_t>(n);
  }
}

std::size_t ScratchFile::ReadAt(char* buffer, std::size_t capacity, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < capacity) {
    ssize_t n = pread(fd_, buffer + done, capacity - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FileError(DosErrorNumber(errno, FileOperation::Read, ""), kScratchName);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void ScratchFile::Clear() {
  if (size_ == 0) return;
  if (ftruncate(fd_, 0) != 0) {
    // Still empty as far as this object goes; the space comes back when
    // the file is closed.
  }
  size_ = 0;
}

}  // namespace nivelo
