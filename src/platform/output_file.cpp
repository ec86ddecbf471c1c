// The output file on Linux.
//
// The output is written to a temporary file beside the target and renamed
// over it only when everything has been written and closed, so that a failed
// run never leaves a half-written file where an earlier one stood.
#include "platform/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "base/program_stop.h"
#include "base/quoted_name.h"
#include "platform/descriptor_io.h"
#include "platform/file_queries.h"
#include "platform/paths.h"

namespace nivelo {

namespace {

// re-indented, after its name.
constexpr char kChangedMeanwhile[] = "changed while it was being re-indented; left as it is";

// A fresh temporary name for the file `target`: its name with ".tmp" and
// six random characters, or a short name of our own when that is too long.
std::string TemporaryNameFor(const std::string& target, bool shortForm) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random(static_cast<std::mt19937::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^
      std::hash<std::thread::id>{}(std::this_thread::get_id()) ^ getpid()));
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kChars[random() % (sizeof kChars - 1)];
  return (shortForm ? std::string("nivelo") : target) + ".tmp" + suffix;
}

// Copies the extended attributes of `from` (ACLs among them) to `to`, as
// far as the file system and the user's rights allow: an attribute that may
// not be set (one of the system's own, say) is left out.
void CopyAttributes(int from, int to) {
  std::vector<char> names(1024);
  ssize_t length;
  for (;;) {
    length = flistxattr(from, names.data(), names.size());
    if (length >= 0) break;
    if (errno != ERANGE) return;
    ssize_t needed = flistxattr(from, nullptr, 0);
    if (needed < 0) return;
    names.resize(static_cast<std::size_t>(needed) + 1024);
  }
  std::vector<char> value(4096);
  for (ssize_t pos = 0; pos < length;) {
    const char* name = names.data() + pos;
    pos += static_cast<ssize_t>(std::strlen(name)) + 1;
    ssize_t size;
    for (;;) {
      size = fgetxattr(from, name, value.data(), value.size());
      if (size >= 0 || errno != ERANGE) break;
      ssize_t needed = fgetxattr(from, name, nullptr, 0);
      if (needed < 0) break;
      value.resize(static_cast<std::size_t>(needed) + 1024);
    }
    if (size >= 0) fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0);
  }
}

}  // namespace

OutputFile::OutputFile(std::string hostPath, std::string displayName)
    : targetPath_(std::move(hostPath)), displayName_(std::move(displayName)) {
  // Writing through a link replaces the file it points to, not the link,
  // and creates that file when the link leads nowhere yet. A chain of links
  // too long to follow is refused rather than replaced.
  targetPath_ = FollowFinalLink(targetPath_);
  struct stat info;
  if (lstat(targetPath_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    Fail(ELOOP, FileOperation::Create);
  }
  std::size_t slash = targetPath_.find_last_of('/');
  targetName_ = slash == std::string::npos ? targetPath_ : targetPath_.substr(slash + 1);
  directory_ = open(ParentDirectory(targetPath_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) Fail(errno, FileOperation::Create);
  Prepare(false, true);
}

OutputFile::OutputFile(const PinnedFile& source)
    : targetPath_(source.hostPath_), displayName_(source.displayName_), targetName_(source.name_) {
  // The source's own directory, which outlives this object: one open file
  // less for each worker.
  directory_ = source.directory_;
  ownsDirectory_ = false;
  guard_ = source.state_;
  sourceFd_ = source.fd_;
  guarded_ = true;
  Prepare(true, false);
}

void OutputFile::Prepare(bool mustExist, bool followLink) {
  // Before the first temporary file: a signal that ends the process removes it.
  RemoveTemporaryFilesOnEndingSignal();

  struct stat info;
  bool replacing = false;
  int attributesFrom = -1;  // where the target's extended attributes are read
  if (fstatat(directory_, targetName_.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
    if (int error = NotAFileError(info.st_mode)) Fail(error, FileOperation::Create);
    // The target would be rewritten in place on DOS: it must be writable.
    if (sourceFd_ >= 0) {
      // It is the file that was read, open already: its attributes are read
      // from there, and it is opened for writing only should it get the new
      // text written back into it (see WriteBack).
      if (faccessat(directory_, targetName_.c_str(), W_OK, 0) != 0) {
        Fail(errno, FileOperation::Create);
      }
      attributesFrom = sourceFd_;
    } else {
      // It stays open: its attributes are copied from it, and a target with
      // other names gets the new text written back into it.
      int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
      target_ = openat(directory_, targetName_.c_str(), flags);
      if (target_ < 0) Fail(errno == ELOOP ? EACCES : errno, FileOperation::Create);
      if (fstat(target_, &info) != 0) Fail(errno, FileOperation::Create);
      if (int error = NotAFileError(info.st_mode)) Fail(error, FileOperation::Create);
      attributesFrom = target_;
    }
    targetState_ = StateOf(info);
    targetSeen_ = true;
    replacing = true;
  } else if (errno != ENOENT || mustExist) {
    Fail(errno, FileOperation::Create);
  }

  bool shortForm = false;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::string candidate = TemporaryNameFor(targetName_, shortForm);
    int error = 0;
    {
      TemporaryFilesHeld hold;
      if (hold.Ending()) {
        error = EINTR;  // the process is ending: no new file
      } else {
        // A new file gets the usual umask bits; a replacement is private
        // until it has the target's own.
        fd_ = openat(directory_, candidate.c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, replacing ? 0600 : 0666);
        if (fd_ >= 0) {
          temporaryName_ = candidate;
          record_.directory = directory_;
          record_.name = temporaryName_.c_str();
          hold.Enter(record_);
        } else {
          error = errno;
        }
      }
    }
    if (fd_ >= 0) {
      temporaryPath_ = SiblingPath(targetPath_, temporaryName_);
    } else if (error == ENAMETOOLONG && !shortForm) {
      shortForm = true;
    } else if (error != EEXIST || attempt > 100) {
      Fail(error, FileOperation::Create);
    }
  }
  if (replacing) {
    // The owner first, as a change of owner clears the set-id bits that the
    // mode then restores. Only root may give a file away; anyone else may
    // still give it a group of their own, so the group is set on its own
    // when both together are refused.
    if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
      int ignored = fchown(fd_, static_cast<uid_t>(-1), info.st_gid);
      static_cast<void>(ignored);
    }
    if (fchmod(fd_, info.st_mode & 07777) != 0) Fail(errno, FileOperation::Create);
    // After the mode, which would otherwise change an ACL's mask.
    CopyAttributes(attributesFrom, fd_);
  }
}

OutputFile::~OutputFile() {
  Discard();
  if (target_ >= 0) close(target_);
  if (directory_ >= 0 && ownsDirectory_) close(directory_);
}

bool OutputFile::Replaces(const FileState& state) const {
  return targetSeen_ && targetState_.device == state.device && targetState_.inode == state.inode;
}

void OutputFile::KeepChangesOf(const InputFile& source) {
  guard_ = source.state_;
  sourceFd_ = source.fd_;
  guarded_ = true;
}

void OutputFile::Write(const char* data, std::size_t size) {
  if (int error = WriteAll(fd_, data, size)) Fail(error, FileOperation::Write);
  written_ += size;
}

void OutputFile::Commit() {
  if (guarded_) {
    struct stat info;
    // The name must still lead to the file that was read, unchanged, and
    // so must the target opened for a write back.
    bool targetMoved = targetSeen_ &&
                       (targetState_.device != guard_.device || targetState_.inode != guard_.inode);
    if (targetMoved || fstatat(directory_, targetName_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        StateOf(info) != guard_) {
      Discard();
      throw ProgramStop{QuotedName(displayName_) + ": " + kChangedMeanwhile + "\n", 1};
    }
  }
  if (targetSeen_ && targetState_.links > 1) {
    WriteBack();
    return;
  }
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && errno != EINTR) Fail(errno, FileOperation::Close);
  if (guarded_) {
    ReplaceWatchingForEdits();
    return;
  }
  int error = 0;
  {
    TemporaryFilesHeld hold;
    if (renameat(directory_, temporaryName_.c_str(), directory_, targetName_.c_str()) != 0) {
      error = errno;
    } else {
      hold.Leave(record_);
      temporaryName_.clear();
      temporaryPath_.clear();
    }
  }
  if (error != 0) Fail(error, FileOperation::Close);
}

void OutputFile::ReplaceWatchingForEdits() {
  // Someone who holds the file open may still write to it after the check
  // above. So the new text and the file trade places in one step, and the
  // file, under the temporary name now, is looked at once more: if it is no
  // longer the file that was read, as it was read, the two trade places
  // again, and the edit is back under its name, with the new text kept
  // beside it. Signals wait meanwhile, so that neither is ever removed.
  enum class Outcome {
    Replaced,     // done: the file that was read is gone
    EditKept,     // the edited file under its name, the new text beside it
    EditAside,    // the new text under the name, the edited file beside it
    NoExchange,   // renamed over the file, as the file system cannot exchange
    NotReplaced,  // nothing was renamed: `error` says why
  };
  Outcome outcome = Outcome::NotReplaced;
  int error = 0;
  {
    TemporaryFilesHeld hold;
    if (renameat2(directory_, temporaryName_.c_str(), directory_, targetName_.c_str(),
                  RENAME_EXCHANGE) == 0) {
      struct stat info;
      FileState now;
      if (fstatat(directory_, temporaryName_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        now = StateOf(info);
      }
      // The exchange itself changes the status change time, not the rest.
      if (now.device == guard_.device && now.inode == guard_.inode && now.size == guard_.size &&
          now.modified == guard_.modified) {
        unlinkat(directory_, temporaryName_.c_str(), 0);
        outcome = Outcome::Replaced;
      } else if (renameat2(directory_, temporaryName_.c_str(), directory_, targetName_.c_str(),
                           RENAME_EXCHANGE) == 0) {
        outcome = Outcome::EditKept;
      } else {
        outcome = Outcome::EditAside;
      }
    } else if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      error = errno;
    } else if (renameat(directory_, temporaryName_.c_str(), directory_, targetName_.c_str()) != 0) {
      error = errno;
    } else {
      outcome = Outcome::NoExchange;
    }
    // From here on the temporary name holds a file to keep, or nothing.
    if (outcome != Outcome::NotReplaced) hold.Leave(record_);
  }
  if (outcome == Outcome::NotReplaced) Fail(error, FileOperation::Close);
  const std::string kept = QuotedName(temporaryPath_);
  temporaryName_.clear();
  temporaryPath_.clear();
  const std::string name = QuotedName(displayName_);
  switch (outcome) {
    case Outcome::EditKept:
      throw ProgramStop{
          name + ": " + kChangedMeanwhile + "\n" + name + ": the re-indented text is kept in " +
              kept + "\n",
          1};
    case Outcome::EditAside:
      throw ProgramStop{
          name + ": changed while it was being re-indented; the changed text is kept in " + kept +
              "\n",
          1};
    case Outcome::NoExchange: {
      // The file that was read is still open: it may have changed after all.
      struct stat info;
      if (sourceFd_ >= 0 && fstat(sourceFd_, &info) == 0 &&
          (info.st_size != guard_.size || StateOf(info).modified != guard_.modified)) {
        throw ProgramStop{name + ": changed while it was being replaced; the change is lost\n", 1};
      }
      return;
    }
    default:
      return;
  }
}

int OutputFile::OpenTargetForWriteBack() {
  if (target_ >= 0) return 0;
  const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  target_ = openat(directory_, targetName_.c_str(), flags);
  if (target_ < 0) return errno == ELOOP ? EACCES : errno;
  // Still the file that was checked before the write back.
  struct stat info;
  if (fstat(target_, &info) != 0) return errno;
  if (static_cast<std::uint64_t>(info.st_dev) != targetState_.device ||
      static_cast<std::uint64_t>(info.st_ino) != targetState_.inode) {
    return EACCES;
  }
  return 0;
}

int OutputFile::ReserveRoomInTarget() {
  // A limit on the file size is not checked when space is reserved.
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      written_ > static_cast<std::uint64_t>(limit.rlim_cur)) {
    return EFBIG;
  }
  if (written_ == 0) return 0;
  // Blocks for the whole length, where there are none yet; the size and
  // the text stay as they are until they are written.
  int result;
  do {
    result = fallocate(target_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(written_));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // A file system that cannot reserve space: at least there must be as much
  // free as the text needs beyond what the target has already.
  struct stat info;
  struct statvfs space;
  if (fstat(target_, &info) != 0 || fstatvfs(target_, &space) != 0) return 0;
  std::uint64_t held = static_cast<std::uint64_t>(info.st_blocks) * 512;
  std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  return written_ > held && written_ - held > free ? ENOSPC : 0;
}

void OutputFile::WriteBack() {
  // The temporary file holds the whole new text until the target has it
  // all; a signal meanwhile waits, so that it never finds the target half
  // written with the text that would mend it removed.
  // The room for the whole text is made sure of first: should the disk be
  // full, the target must not be left half written.
  int error = OpenTargetForWriteBack();
  if (error == 0) error = ReserveRoomInTarget();
  {
    TemporaryFilesHeld hold;
    std::vector<char> block(1u << 16);
    std::uint64_t offset = 0;
    while (error == 0 && offset < written_) {
      ssize_t n = ReadAllAt(fd_, block.data(), block.size(), offset);
      if (n <= 0) {
        error = n < 0 ? errno : EIO;
        break;
      }
      error = WriteAllAt(target_, block.data(), static_cast<std::size_t>(n), offset);
      offset += static_cast<std::uint64_t>(n);
    }
    if (error == 0 && ftruncate(target_, static_cast<off_t>(written_)) != 0) error = errno;
    int target = target_;
    target_ = -1;
    if (target >= 0 && close(target) != 0 && errno != EINTR && error == 0) error = errno;
    if (error == 0) unlinkat(directory_, temporaryName_.c_str(), 0);
    hold.Leave(record_);
  }
  close(fd_);
  fd_ = -1;
  std::string kept = temporaryPath_;
  temporaryName_.clear();
  temporaryPath_.clear();
  if (error != 0) {
    ProgramStop stop =
        FileErrorStop(DosErrorFor(error, FileOperation::Write, targetPath_), displayName_);
    stop.text += QuotedName(displayName_) + ": the re-indented text is kept in " +
                 QuotedName(kept) + "\n";
    throw stop;
  }
}

void OutputFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporaryName_.empty()) {
    TemporaryFilesHeld hold;
    unlinkat(directory_, temporaryName_.c_str(), 0);
    hold.Leave(record_);
  }
  temporaryName_.clear();
  temporaryPath_.clear();
}

void OutputFile::Fail(int error, FileOperation operation) {
  Discard();
  FileError(DosErrorFor(error, operation, targetPath_), displayName_);
}


}  // namespace nivelo
