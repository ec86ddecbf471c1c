// Reading a small file only when the user alone controls it.
#include "platform/trusted_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/dos_errors.h"

namespace nivelo {

namespace {

// The state of a file whose status is `info`, for the running user: the
// kind of entry first, then whom it belongs to and who may write it, then
// whether it has other names. Where the system lets anyone link any file,
// a second name that another user put in a shared directory would pass
// for the user's own file, and could be a secret of theirs.
TrustedFileState StateOf(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return TrustedFileState::SymbolicLink;
  if (!S_ISREG(info.st_mode)) return TrustedFileState::NotRegular;
  TrustedFileState trust = TrustOf(info.st_uid, info.st_mode, geteuid());
  if (trust == TrustedFileState::Read && info.st_nlink > 1) return TrustedFileState::HardLink;
  return trust;
}

// Closes `fd`, which was only read.
void CloseQuietly(int fd) {
  // A descriptor that was only read has nothing left to lose on close.
  (void)close(fd);
}

}  // namespace

TrustedFileState TrustOf(std::uint32_t owner, std::uint32_t mode, std::uint32_t user) {
  constexpr std::uint32_t kRoot = 0;
  if (owner != user && owner != kRoot) return TrustedFileState::OwnedByOther;
  if ((mode & (S_IWGRP | S_IWOTH)) != 0) return TrustedFileState::WritableByOthers;
  return TrustedFileState::Read;
}

TrustedFile ReadTrustedFile(const std::string& hostPath, std::uint64_t limit) {
  TrustedFile file;
  // The entry itself first, so that a device or FIFO is never even opened.
  struct stat info;
  if (hostPath.empty() || lstat(hostPath.c_str(), &info) != 0) return file;
  file.state = StateOf(info);
  if (file.state != TrustedFileState::Read) return file;

  // Then the file that is really opened: something may have taken the
  // entry's place meanwhile. A link is not followed, and the open does not
  // wait for a FIFO's writer.
  int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      file.state = TrustedFileState::Absent;
    } else if (error == ELOOP) {
      file.state = TrustedFileState::SymbolicLink;
    } else {
      file.state = TrustedFileState::Failed;
      file.dosError = DosErrorFor(error, FileOperation::Open, hostPath);
    }
    return file;
  }
  if (fstat(fd, &info) != 0) {
    file.state = TrustedFileState::Failed;
    file.dosError = DosErrorFor(errno, FileOperation::Read, hostPath);
    CloseQuietly(fd);
    return file;
  }
  file.state = StateOf(info);
  if (file.state == TrustedFileState::Read && static_cast<std::uint64_t>(info.st_size) > limit) {
    file.state = TrustedFileState::TooLarge;
  }
  if (file.state != TrustedFileState::Read) {
    CloseQuietly(fd);
    return file;
  }

  // At most one byte past the limit, in case the file grows while it is read.
  char block[4096];
  for (;;) {
    ssize_t n = ReadSome(fd, block, sizeof block);
    if (n < 0) {
      file.state = TrustedFileState::Failed;
      file.dosError = DosErrorFor(errno, FileOperation::Read, hostPath);
      file.text.clear();
      break;
    }
    if (n == 0) break;
    file.text.append(block, static_cast<std::size_t>(n));
    if (file.text.size() > limit) {
      file.state = TrustedFileState::TooLarge;
      file.text.clear();
      break;
    }
  }
  CloseQuietly(fd);
  return file;
}

}  // namespace nivelo
