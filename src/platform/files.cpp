// Names, file tests and the input and output files on Linux.
//
// The output is written to a temporary file beside the target and renamed
// over it only when everything has been written and closed, so that a failed
// run never leaves a half-written file where an earlier one stood.
#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/program_stop.h"
#include "base/quoted_name.h"
#include "platform/signals.h"

namespace nivelo {

namespace {

// How many directory listings the name lookups have read.
std::atomic<std::uint64_t> listingsRead{0};

// `name` folded with `fold` for comparing without letter case. Bytes above
// 127 are left as they are: they belong to names in encodings that a DOS
// case table knows nothing of.
std::string Folded(std::string_view name, NameFold fold) {
  std::string folded(name);
  for (char& c : folded) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 128) c = static_cast<char>(fold(byte));
  }
  return folded;
}

// One directory's entries, by folded name: for each, the lowest entry name
// (byte by byte) that folds to it.
using FoldedListing = std::unordered_map<std::string, std::string>;

// Reads the listing of `dir` ("" for the working directory) folded with
// `fold`; false when the directory cannot be read.
bool ReadFoldedListing(const std::string& dir, NameFold fold, FoldedListing& listing) {
  DIR* entries = opendir(dir.empty() ? "." : dir.c_str());
  if (entries == nullptr) return false;
  ++listingsRead;
  while (dirent* entry = readdir(entries)) {
    std::string name = entry->d_name;
    auto [place, added] = listing.try_emplace(Folded(name, fold), name);
    if (!added && name < place->second) place->second = std::move(name);
  }
  closedir(entries);
  return true;
}

// The listings kept while a CachedListings lives, by directory and fold.
struct ListingCache {
  std::mutex lock;
  int scopes = 0;  // how many CachedListings live
  std::map<std::pair<std::string, NameFold>, FoldedListing> listings;
};

ListingCache& TheListingCache() {
  static ListingCache cache;
  return cache;
}

// The entry of directory `dir` ("" for the working directory) that component
// `name` means: itself when it exists as written, else the lowest entry that
// folds to the same text, else `name` unchanged.
std::string MatchComponent(const std::string& dir, const std::string& name, NameFold fold) {
  struct stat info;
  if (lstat((dir + name).c_str(), &info) == 0) return name;
  const std::string key = Folded(name, fold);
  ListingCache& cache = TheListingCache();
  std::lock_guard<std::mutex> guard(cache.lock);
  if (cache.scopes > 0) {
    auto [place, added] = cache.listings.try_emplace({dir, fold});
    if (added && !ReadFoldedListing(dir, fold, place->second)) {
      cache.listings.erase(place);
      return name;
    }
    auto match = place->second.find(key);
    return match == place->second.end() ? name : match->second;
  }
  FoldedListing listing;
  if (!ReadFoldedListing(dir, fold, listing)) return name;
  auto match = listing.find(key);
  return match == listing.end() ? name : match->second;
}

// The directory that holds `hostPath`, for telling a missing file from a
// missing directory.
std::string ParentOf(const std::string& hostPath) {
  std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// What the run says of a file that someone changed while it was being
// re-indented, after its name.
constexpr char kChangedMeanwhile[] = "changed while it was being re-indented; left as it is";

// The usual DOS wording of an error number.
const char* DosErrorText(int dosError) {
  switch (dosError) {
    case 2:
      return "file not found";
    case 3:
      return "path not found";
    case 4:
      return "too many open files";
    case 5:
      return "access denied";
    case 100:
      return "read failure";
    default:
      return "write failure";
  }
}

}  // namespace

namespace {

// The host path of `name` read with "/" between directories; with
// `dosSeparators`, "\\" too where the part before it names an existing
// directory.
std::string ResolveName(std::string_view name, NameFold fold, bool dosSeparators) {
  std::string path;       // the directories resolved so far, each ending in "/"
  std::string component;  // the component being collected
  if (!name.empty() && name.front() == '/') path = "/";
  for (char c : name) {
    if (c == '/') {
      if (!component.empty()) path += MatchComponent(path, component, fold) + '/';
      component.clear();
    } else if (c == '\\' && dosSeparators && !component.empty()) {
      std::string matched = MatchComponent(path, component, fold);
      if (IsDirectory(path + matched)) {
        path += matched + '/';
        component.clear();
      } else {
        component += c;  // not a directory: the backslash is part of the name
      }
    } else {
      component += c;
    }
  }
  if (!component.empty()) path += MatchComponent(path, component, fold);
  return path;
}

}  // namespace

std::string HostPathFor(std::string_view name, NameFold fold) {
  // A name is read as the host reads it first: an entry named so, with
  // every "\\" in its name, is the one meant. The DOS reading of "\\" is
  // for names that the host has no entry for.
  if (name.find('\\') != std::string_view::npos) {
    std::string literal = ResolveName(name, fold, false);
    struct stat info;
    if (lstat(literal.c_str(), &info) == 0) return literal;
  }
  return ResolveName(name, fold, true);
}

std::string HostPathIn(const std::string& hostDirectory, const std::string& name, NameFold fold) {
  return hostDirectory + MatchComponent(hostDirectory, name, fold);
}

CachedListings::CachedListings() {
  ListingCache& cache = TheListingCache();
  std::lock_guard<std::mutex> guard(cache.lock);
  ++cache.scopes;
}

CachedListings::~CachedListings() {
  ListingCache& cache = TheListingCache();
  std::lock_guard<std::mutex> guard(cache.lock);
  if (--cache.scopes == 0) cache.listings.clear();
}

std::uint64_t DirectoryListingsRead() {
  return listingsRead.load();
}

bool IsDirectory(const std::string& hostPath) {
  struct stat info;
  return !hostPath.empty() && stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CanOpenRegularFile(const std::string& hostPath, bool forWriting) {
  struct stat info;
  if (hostPath.empty() || stat(hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  int flags = (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = open(hostPath.c_str(), flags);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool EntryExists(const std::string& hostPath) {
  struct stat info;
  if (hostPath.empty() || lstat(hostPath.c_str(), &info) != 0) return false;
  return !(stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

std::string FollowFinalLink(const std::string& hostPath) {
  constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup
  std::string path = hostPath;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat info;
    if (path.empty() || lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) break;
    if (static_cast<std::size_t>(n) == target.size()) {
      // Changed while being read: read it again, with room to spare.
      target.assign(PATH_MAX, '\0');
      n = readlink(path.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<std::size_t>(n) == target.size()) break;
    }
    target.resize(static_cast<std::size_t>(n));
    if (target.front() == '/') {
      path = target;
    } else {
      std::size_t slash = path.find_last_of('/');
      path = slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
  }
  return path;
}

std::vector<DirectoryEntry> ReadDirectory(const std::string& hostPath, int& dosError) {
  std::vector<DirectoryEntry> entries;
  dosError = 0;
  DIR* listing = opendir(hostPath.c_str());
  if (listing == nullptr) {
    dosError = DosErrorNumber(errno, FileOperation::Open, hostPath);
    return entries;
  }
  std::string prefix = hostPath.empty() || hostPath.back() == '/' ? hostPath : hostPath + '/';
  for (;;) {
    errno = 0;
    dirent* entry = readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) dosError = DosErrorNumber(errno, FileOperation::Read, hostPath);
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry found;
    found.name = name;
    found.isDirectory = entry->d_type == DT_DIR;
    found.isRegular = entry->d_type == DT_REG;
    struct stat info;
    if (entry->d_type == DT_UNKNOWN && lstat((prefix + name).c_str(), &info) == 0) {
      // Some file systems do not say; ask the entry itself.
      found.isDirectory = S_ISDIR(info.st_mode);
      found.isRegular = S_ISREG(info.st_mode);
    }
    entries.push_back(std::move(found));
  }
  closedir(listing);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

bool FileIdentity(const std::string& hostPath, std::uint64_t& device, std::uint64_t& inode,
                  std::uint64_t* links) {
  struct stat info;
  if (hostPath.empty() || stat(hostPath.c_str(), &info) != 0) return false;
  device = static_cast<std::uint64_t>(info.st_dev);
  inode = static_cast<std::uint64_t>(info.st_ino);
  if (links != nullptr) *links = static_cast<std::uint64_t>(info.st_nlink);
  return true;
}

int DosErrorNumber(int error, FileOperation operation, const std::string& hostPath) {
  switch (error) {
    case ENOENT:
      if (operation == FileOperation::Open || operation == FileOperation::Create) {
        return IsDirectory(ParentOf(hostPath)) ? 2 : 3;
      }
      break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    default:
      break;
  }
  return operation == FileOperation::Open || operation == FileOperation::Read ? 100 : 101;
}

void FileError(int dosError, std::string_view displayName) {
  std::string text = "I/O error " + std::to_string(dosError) + " (" + DosErrorText(dosError) +
                     "): " + QuotedName(displayName) + "\n";
  throw ProgramStop{std::move(text), dosError};
}

namespace {

// Reads what is there, up to `capacity` bytes, from `fd`, trying again when a
// signal interrupts the read; 0 at the end. A failed read stops the run.
std::size_t ReadSome(int fd, char* buffer, std::size_t capacity, const std::string& hostPath,
                     const std::string& displayName) {
  for (;;) {
    ssize_t n = read(fd, buffer, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) FileError(DosErrorNumber(errno, FileOperation::Read, hostPath), displayName);
  }
}

// The state of the file that `info` describes.
FileState StateOf(const struct stat& info) {
  FileState state;
  state.device = static_cast<std::uint64_t>(info.st_dev);
  state.inode = static_cast<std::uint64_t>(info.st_ino);
  state.size = static_cast<std::int64_t>(info.st_size);
  state.changed =
      static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  state.modified =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  state.links = static_cast<std::uint64_t>(info.st_nlink);
  return state;
}

// The error that opening something of mode `mode` as a file gives: none for
// a regular file.
int NotAFileError(mode_t mode) {
  return S_ISREG(mode) ? 0 : S_ISDIR(mode) ? EISDIR : EACCES;
}

// Opens `name` in `directory` for reading without ever blocking on it (a
// FIFO with no writer would): first the entry is checked, then it is opened
// without waiting, then the open file is checked again, as the entry may
// have been swapped in between. Returns the descriptor, or -1 with `error`.
int OpenRegularFile(int directory, const char* name, int flags, struct stat& info, int& error) {
  if (fstatat(directory, name, &info, flags & O_NOFOLLOW ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    error = errno;
    return -1;
  }
  if ((error = NotAFileError(info.st_mode)) != 0) return -1;
  int fd = openat(directory, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = errno == ELOOP && (flags & O_NOFOLLOW) ? EACCES : errno;
    return -1;
  }
  error = fstat(fd, &info) != 0 ? errno : NotAFileError(info.st_mode);
  if (error != 0) {
    close(fd);
    return -1;
  }
  // Regular files never block; reads go on as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Reads up to `capacity` bytes at `offset`, fewer only at the end; -1 with
// errno on failure.
ssize_t ReadFully(int fd, char* buffer, std::size_t capacity, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < capacity) {
    ssize_t n = pread(fd, buffer + done, capacity - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// The directory part of `hostPath` as a path to open, and its last component.
void SplitPath(const std::string& hostPath, std::string& directory, std::string& name) {
  std::size_t slash = hostPath.find_last_of('/');
  directory = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// The input file.

InputFile::InputFile(std::string hostPath, std::string displayName)
    : hostPath_(std::move(hostPath)), displayName_(std::move(displayName)) {
  struct stat info;
  int error = 0;
  fd_ = OpenRegularFile(AT_FDCWD, hostPath_.c_str(), O_RDONLY, info, error);
  if (fd_ < 0) FileError(DosErrorNumber(error, FileOperation::Open, hostPath_), displayName_);
  state_ = StateOf(info);
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity) {
  return ReadSome(fd_, buffer, capacity, hostPath_, displayName_);
}

void InputFile::Close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && close(fd) != 0 && errno != EINTR) {
    FileError(DosErrorNumber(errno, FileOperation::Read, hostPath_), displayName_);
  }
}

// ---------------------------------------------------------------------------
// A file of a tree.

PinnedFile::PinnedFile(const std::string& hostPath, std::size_t trustedLength,
                       std::string displayName)
    : hostPath_(hostPath), displayName_(std::move(displayName)) {
  trustedLength = std::min(trustedLength, hostPath.size());
  std::string start = hostPath.substr(0, trustedLength);
  int error = 0;
  directory_ = open(start.empty() ? "." : start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) error = errno;
  // Each directory below the start, without following a link.
  std::size_t pos = trustedLength;
  while (error == 0) {
    while (pos < hostPath.size() && hostPath[pos] == '/') ++pos;
    std::size_t slash = hostPath.find('/', pos);
    if (slash == std::string::npos) break;
    std::string component = hostPath.substr(pos, slash - pos);
    int next = openat(directory_, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      error = errno;
    } else {
      close(directory_);
      directory_ = next;
    }
    pos = slash;
  }
  if (error == 0) {
    name_ = hostPath.substr(pos);
    struct stat info;
    fd_ = OpenRegularFile(directory_, name_.c_str(), O_RDONLY | O_NOFOLLOW, info, error);
    if (fd_ >= 0) state_ = StateOf(info);
  }
  if (error != 0) {
    if (directory_ >= 0) close(directory_);
    directory_ = -1;
    FileError(DosErrorNumber(error, FileOperation::Open, hostPath_), displayName_);
  }
}

PinnedFile::~PinnedFile() {
  if (fd_ >= 0) close(fd_);
  if (directory_ >= 0) close(directory_);
}

std::size_t PinnedFile::Read(char* buffer, std::size_t capacity) {
  return ReadSome(fd_, buffer, capacity, hostPath_, displayName_);
}

std::size_t PinnedFile::ReadAt(char* buffer, std::size_t capacity, std::uint64_t offset) {
  ssize_t n = ReadFully(fd_, buffer, capacity, offset);
  if (n < 0) FileError(DosErrorNumber(errno, FileOperation::Read, hostPath_), displayName_);
  return static_cast<std::size_t>(n);
}

// ---------------------------------------------------------------------------
// The output file.

namespace {

// The registry of the temporary files that exist, so that a signal that ends
// the process can still remove them. A signal can come at any moment and in
// any thread, so the registry is a list of records that live in the
// OutputFile objects, guarded by a spin lock that the signal handler can
// take too. Whoever holds the lock holds back the ending signals in its own
// thread, so the handler never waits for the thread it interrupted; in
// another thread it waits until the list is whole. Once a signal has come,
// the handler keeps the lock for good: no temporary file is created after
// it has removed them all.
std::atomic_flag registryLock = ATOMIC_FLAG_INIT;
std::atomic<pid_t> registryHolder{0};  // the thread that holds the lock, or 0
OutputFile::Record* registryHead = nullptr;
std::atomic<bool> stopAsked{false};

// The calling thread's id, which the kernel gives each thread.
pid_t ThisThread() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

// Takes the registry lock, the ending signals held back in this thread, and
// gives both back when it goes.
class RegistryHold {
 public:
  RegistryHold() {
    while (registryLock.test_and_set(std::memory_order_acquire)) sched_yield();
    registryHolder.store(ThisThread());
  }
  ~RegistryHold() {
    registryHolder.store(0);
    registryLock.clear(std::memory_order_release);
  }
  RegistryHold(const RegistryHold&) = delete;
  RegistryHold& operator=(const RegistryHold&) = delete;

 private:
  EndingSignalsHeld held_;  // made before the lock is taken, undone after it is given back
};

// Adds `record` to the registry; the caller holds the lock.
void Enter(OutputFile::Record& record) {
  record.previous = nullptr;
  record.next = registryHead;
  if (registryHead != nullptr) registryHead->previous = &record;
  registryHead = &record;
}

// Takes `record` out of the registry, if it is in; the caller holds the lock.
void Leave(OutputFile::Record& record) {
  if (record.name == nullptr) return;
  if (record.previous != nullptr) record.previous->next = record.next;
  if (record.next != nullptr) record.next->previous = record.previous;
  if (registryHead == &record) registryHead = record.next;
  record = OutputFile::Record{};
}

// Removes the temporary files, as a signal is about to end the process.
void RemoveTemporaryFiles() {
  stopAsked.store(true);
  // Only a signal that cannot be held back (an abort) interrupts the
  // holder itself, which may be changing the list: it is left alone.
  if (registryHolder.load() == ThisThread()) return;
  while (registryLock.test_and_set(std::memory_order_acquire)) sched_yield();
  for (OutputFile::Record* record = registryHead; record != nullptr; record = record->next) {
    unlinkat(record->directory, record->name, 0);
  }
  // The lock stays taken.
}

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
  std::string directory;
  SplitPath(targetPath_, directory, targetName_);
  directory_ = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
  CleanUpOnEndingSignal(RemoveTemporaryFiles);

  struct stat info;
  bool replacing = false;
  if (fstatat(directory_, targetName_.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
    if (int error = NotAFileError(info.st_mode)) Fail(error, FileOperation::Create);
    // The target would be rewritten in place on DOS: it must be writable.
    // It stays open: its attributes are copied from it, and a target with
    // other names gets the new text written back into it.
    int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
    target_ = openat(directory_, targetName_.c_str(), flags);
    if (target_ < 0) Fail(errno == ELOOP ? EACCES : errno, FileOperation::Create);
    if (fstat(target_, &info) != 0) Fail(errno, FileOperation::Create);
    if (int error = NotAFileError(info.st_mode)) Fail(error, FileOperation::Create);
    targetState_ = StateOf(info);
    replacing = true;
  } else if (errno != ENOENT || mustExist) {
    Fail(errno, FileOperation::Create);
  }

  std::string directory, ignored;
  SplitPath(targetPath_, directory, ignored);
  std::string prefix = targetPath_.find('/') == std::string::npos ? "" : directory + "/";
  if (prefix == "//") prefix = "/";
  bool shortForm = false;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::string candidate = TemporaryNameFor(targetName_, shortForm);
    int error = 0;
    {
      RegistryHold hold;
      if (stopAsked.load()) {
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
          Enter(record_);
        } else {
          error = errno;
        }
      }
    }
    if (fd_ >= 0) {
      temporaryPath_ = prefix + temporaryName_;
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
    CopyAttributes(target_, fd_);
  }
}

OutputFile::~OutputFile() {
  Discard();
  if (target_ >= 0) close(target_);
  if (directory_ >= 0 && ownsDirectory_) close(directory_);
}

bool OutputFile::Replaces(const FileState& state) const {
  return target_ >= 0 && targetState_.device == state.device && targetState_.inode == state.inode;
}

void OutputFile::KeepChangesOf(const InputFile& source) {
  guard_ = source.state_;
  sourceFd_ = source.fd_;
  guarded_ = true;
}

void OutputFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, FileOperation::Write);
    }
    if (n == 0) Fail(ENOSPC, FileOperation::Write);
    data += n;
    size -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
}

void OutputFile::Commit() {
  if (guarded_) {
    struct stat info;
    // The name must still lead to the file that was read, unchanged, and
    // so must the target opened for a write back.
    bool targetMoved = target_ >= 0 &&
                       (targetState_.device != guard_.device || targetState_.inode != guard_.inode);
    if (targetMoved || fstatat(directory_, targetName_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        StateOf(info) != guard_) {
      Discard();
      throw ProgramStop{QuotedName(displayName_) + ": " + kChangedMeanwhile + "\n", 1};
    }
  }
  if (target_ >= 0 && targetState_.links > 1) {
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
    RegistryHold hold;
    if (renameat(directory_, temporaryName_.c_str(), directory_, targetName_.c_str()) != 0) {
      error = errno;
    } else {
      Leave(record_);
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
    RegistryHold hold;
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
    if (outcome != Outcome::NotReplaced) Leave(record_);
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
  int error = ReserveRoomInTarget();
  {
    RegistryHold hold;
    std::vector<char> block(1u << 16);
    std::uint64_t offset = 0;
    while (error == 0 && offset < written_) {
      ssize_t n = ReadFully(fd_, block.data(), block.size(), offset);
      if (n <= 0) {
        error = n < 0 ? errno : EIO;
        break;
      }
      for (ssize_t done = 0; done < n;) {
        ssize_t m = pwrite(target_, block.data() + done, static_cast<std::size_t>(n - done),
                           static_cast<off_t>(offset + static_cast<std::uint64_t>(done)));
        if (m < 0 && errno == EINTR) continue;
        if (m <= 0) {
          error = m < 0 ? errno : ENOSPC;
          break;
        }
        done += m;
      }
      offset += static_cast<std::uint64_t>(n);
    }
    if (error == 0 && ftruncate(target_, static_cast<off_t>(written_)) != 0) error = errno;
    int target = target_;
    target_ = -1;
    if (close(target) != 0 && errno != EINTR && error == 0) error = errno;
    if (error == 0) unlinkat(directory_, temporaryName_.c_str(), 0);
    Leave(record_);
  }
  close(fd_);
  fd_ = -1;
  std::string kept = temporaryPath_;
  temporaryName_.clear();
  temporaryPath_.clear();
  if (error != 0) {
    int dosError = DosErrorNumber(error, FileOperation::Write, targetPath_);
    std::string text = "I/O error " + std::to_string(dosError) + " (" + DosErrorText(dosError) +
                       "): " + QuotedName(displayName_) + "\n" + QuotedName(displayName_) +
                       ": the re-indented text is kept in " + QuotedName(kept) + "\n";
    throw ProgramStop{std::move(text), dosError};
  }
}

void OutputFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporaryName_.empty()) {
    RegistryHold hold;
    unlinkat(directory_, temporaryName_.c_str(), 0);
    Leave(record_);
  }
  temporaryName_.clear();
  temporaryPath_.clear();
}

void OutputFile::Fail(int error, FileOperation operation) {
  Discard();
  FileError(DosErrorNumber(error, operation, targetPath_), displayName_);
}

}  // namespace nivelo
