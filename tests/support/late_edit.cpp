// Loaded into the real binary with LD_PRELOAD, for tests of an edit that
// comes too late for any check before a rename: a writer that holds the old
// file open and writes to it just after another file has taken its name.
// The first rename in the process over an existing file opens that file
// first, lets the rename happen, and then appends the bytes of the
// environment variable LATE_EDIT to the file it opened. Without the
// variable, renames are left alone.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

bool edited = false;

// The file about to be renamed over, opened for the edit; -1 when there is
// nothing to do.
int OpenForTheEdit(int directory, const char* name) {
  if (edited || getenv("LATE_EDIT") == nullptr) return -1;
  int fd = openat(directory, name, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd >= 0) edited = true;
  return fd;
}

void Edit(int fd) {
  if (fd < 0) return;
  const char* text = getenv("LATE_EDIT");
  ssize_t written = write(fd, text, strlen(text));
  static_cast<void>(written);
  close(fd);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  int fd = OpenForTheEdit(toDirectory, to);
  int result = next(fromDirectory, from, toDirectory, to);
  Edit(fd);
  return result;
}

extern "C" int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
                         unsigned int flags) {
  static auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  int fd = OpenForTheEdit(toDirectory, to);
  int result = next(fromDirectory, from, toDirectory, to, flags);
  Edit(fd);
  return result;
}
