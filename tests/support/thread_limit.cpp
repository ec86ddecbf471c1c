// Loaded into the real binary with LD_PRELOAD, for tests of a system that
// gives the process fewer threads than it asks for (a low limit on
// processes, a container's pids limit): the first THREADS_ALLOWED threads
// start, every one after them fails to start with EAGAIN, as
// pthread_create does when the limit is reached. Without the variable,
// threads are left alone.
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>

namespace {

std::atomic<long> started{0};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*run)(void*), void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (const char* allowed = getenv("THREADS_ALLOWED")) {
    if (started.fetch_add(1) >= strtol(allowed, nullptr, 10)) return EAGAIN;
  }
  return next(thread, attributes, run, argument);
}
