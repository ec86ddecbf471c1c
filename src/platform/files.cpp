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
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <unordered_map>
#include <utility>

#include "base/program_stop.h"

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

std::string HostPathFor(std::string_view name, NameFold fold) {
  std::string path;       // the directories resolved so far, each ending in "/"
  std::string component;  // the component being collected
  if (!name.empty() && name.front() == '/') path = "/";
  for (char c : name) {
    if (c == '/') {
      if (!component.empty()) path += MatchComponent(path, component, fold) + '/';
      component.clear();
    } else if (c == '\\' && !component.empty()) {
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

bool FileIdentity(const std::string& hostPath, std::uint64_t& device, std::uint64_t& inode) {
  struct stat info;
  if (hostPath.empty() || stat(hostPath.c_str(), &info) != 0) return false;
  device = static_cast<std::uint64_t>(info.st_dev);
  inode = static_cast<std::uint64_t>(info.st_ino);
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
                     "): " + std::string(displayName) + "\n";
  throw ProgramStop{std::move(text), dosError};
}

// ---------------------------------------------------------------------------
// The input file.

InputFile::InputFile(std::string hostPath, std::string displayName)
    : hostPath_(std::move(hostPath)), displayName_(std::move(displayName)) {
  fd_ = open(hostPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) FileError(DosErrorNumber(errno, FileOperation::Open, hostPath_), displayName_);
  struct stat info;
  int error = fstat(fd_, &info) != 0   ? errno
              : S_ISDIR(info.st_mode)  ? EISDIR
              : !S_ISREG(info.st_mode) ? EACCES
                                       : 0;
  if (error != 0) {
    close(fd_);
    fd_ = -1;
    FileError(DosErrorNumber(error, FileOperation::Open, hostPath_), displayName_);
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t n = read(fd_, buffer, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) {
      FileError(DosErrorNumber(errno, FileOperation::Read, hostPath_), displayName_);
    }
  }
}

void InputFile::Close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && close(fd) != 0 && errno != EINTR) {
    FileError(DosErrorNumber(errno, FileOperation::Read, hostPath_), displayName_);
  }
}

// ---------------------------------------------------------------------------
// The output file.

namespace {

// The temporary files being written, so that a signal that ends the process
// can still remove them. A signal can come at any moment, so this is the one
// piece of state that lives in static storage; each slot points at the path
// of a live OutputFile while its temporary file exists. Files re-indented in
// place are written by one thread per core, so there is a slot for each of
// the cores of a large machine.
constexpr int kTemporarySlots = 256;
std::atomic<const char*> temporaryFiles[kTemporarySlots];

// The signals that end a process from the terminal or from outside.
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Removes the temporary files, then lets the signal end the process.
void RemoveTemporaryFilesOnSignal(int signal) {
  for (auto& slot : temporaryFiles) {
    if (const char* path = slot.load()) unlink(path);
  }
  ::signal(signal, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(signal);
}

// Installs the removing handler once, for every ending signal that is not
// ignored (an ignored signal stays ignored).
void InstallRemovingHandlers() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int signal : kEndingSignals) {
      struct sigaction previous {};
      sigaction(signal, nullptr, &previous);
      if (previous.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = RemoveTemporaryFilesOnSignal;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
  });
}

// Records `path` as a temporary file to remove on a signal; false when all
// slots are taken (the file is then only removed on the normal ways out).
bool RegisterTemporaryFile(const char* path) {
  for (auto& slot : temporaryFiles) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return true;
  }
  return false;
}

// Forgets `path` again.
void UnregisterTemporaryFile(const char* path) {
  for (auto& slot : temporaryFiles) {
    const char* expected = path;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

// A fresh temporary name beside `target`: the target's name with ".tmp" and
// six random characters, or a short name of our own when that is too long.
std::string TemporaryNameFor(const std::string& target, bool shortForm, std::mt19937& random) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kChars[random() % (sizeof kChars - 1)];
  if (!shortForm) return target + ".tmp" + suffix;
  std::size_t slash = target.find_last_of('/');
  std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  return directory + "nivelo.tmp" + suffix;
}

}  // namespace

OutputFile::OutputFile(std::string hostPath, std::string displayName)
    : targetPath_(std::move(hostPath)), displayName_(std::move(displayName)) {
  // A size limit must show as a failed write, not end the process.
  signal(SIGXFSZ, SIG_IGN);

  // Writing through a link replaces the file it points to, not the link,
  // and creates that file when the link leads nowhere yet. A chain of links
  // too long to follow is refused rather than replaced.
  targetPath_ = FollowFinalLink(targetPath_);
  struct stat info;
  if (lstat(targetPath_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    Fail(ELOOP, FileOperation::Create);
  }

  bool replacing = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  if (stat(targetPath_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) Fail(EISDIR, FileOperation::Create);
    if (!S_ISREG(info.st_mode)) Fail(EACCES, FileOperation::Create);
    // The target would be rewritten in place on DOS: it must be writable.
    int probe = open(targetPath_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) Fail(errno, FileOperation::Create);
    close(probe);
    replacing = true;
    mode = info.st_mode & 07777;
    owner = info.st_uid;
    group = info.st_gid;
  } else if (errno != ENOENT) {
    Fail(errno, FileOperation::Create);
  }

  InstallRemovingHandlers();
  std::mt19937 random(std::random_device{}());
  bool shortForm = false;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::string candidate = TemporaryNameFor(targetPath_, shortForm, random);
    // Created with 0666 so that a new file gets the usual umask bits.
    fd_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ >= 0) {
      temporaryPath_ = candidate;
      registered_ = RegisterTemporaryFile(temporaryPath_.c_str());
    } else if (errno == ENAMETOOLONG && !shortForm) {
      shortForm = true;
    } else if (errno != EEXIST || attempt > 100) {
      Fail(errno, FileOperation::Create);
    }
  }
  if (replacing) {
    // The owner first, as a change of owner clears the set-id bits that the
    // mode then restores. Only root may give a file away; for anyone else a
    // refusal just leaves the new file with its writer, which is harmless.
    bool ownerKept = fchown(fd_, owner, group) == 0;
    static_cast<void>(ownerKept);
    if (fchmod(fd_, mode) != 0) Fail(errno, FileOperation::Create);
  }
}

OutputFile::~OutputFile() {
  Discard();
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
  }
}

void OutputFile::Commit() {
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && errno != EINTR) Fail(errno, FileOperation::Close);
  if (rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) Fail(errno, FileOperation::Close);
  Forget();
}

void OutputFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  Forget();
}

void OutputFile::Forget() {
  if (registered_) UnregisterTemporaryFile(temporaryPath_.c_str());
  registered_ = false;
  temporaryPath_.clear();
}

void OutputFile::Fail(int error, FileOperation operation) {
  Discard();
  FileError(DosErrorNumber(error, operation, targetPath_), displayName_);
}

}  // namespace nivelo
