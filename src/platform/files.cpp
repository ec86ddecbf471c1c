// Names, file tests and the input and output files on Linux.
//
// The output is written to a temporary file beside the target and renamed
// over it only when everything has been written and closed, so that a failed
// run never leaves a half-written file where an earlier one stood.
#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/program_stop.h"

namespace nivelo {

namespace {

// True when the two names differ at most in what `fold` folds away.
bool SameFolded(std::string_view a, std::string_view b, NameFold fold) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The entry of directory `dir` ("" for the working directory) that component
// `name` means: itself when it exists as written, else the lowest entry that
// folds to the same text, else `name` unchanged.
std::string MatchComponent(const std::string& dir, const std::string& name, NameFold fold) {
  struct stat info;
  if (lstat((dir + name).c_str(), &info) == 0) return name;
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (listing == nullptr) return name;
  std::string best;
  bool found = false;
  while (dirent* entry = readdir(listing)) {
    std::string_view candidate(entry->d_name);
    if (SameFolded(candidate, name, fold) && (!found || candidate < best)) {
      best = std::string(candidate);
      found = true;
    }
  }
  closedir(listing);
  return found ? best : name;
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
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 100: return "read failure";
    default: return "write failure";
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

}  // namespace nivelo
