// The scratch file: opened with O_TMPFILE where the file system can, else
// made with a unique name and unlinked at once.
#include "platform/scratch_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/environment.h"
#include "platform/descriptor_io.h"
#include "platform/dos_errors.h"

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
  if (int error = WriteAllAt(fd_, data, size, size_)) {
    FileError(DosErrorFor(error, FileOperation::Write, ""), kScratchName);
  }
  size_ += size;
}

std::size_t ScratchFile::ReadAt(char* buffer, std::size_t capacity, std::uint64_t offset) {
  ssize_t n = ReadAllAt(fd_, buffer, capacity, offset);
  if (n < 0) FileError(DosErrorFor(errno, FileOperation::Read, ""), kScratchName);
  return static_cast<std::size_t>(n);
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
