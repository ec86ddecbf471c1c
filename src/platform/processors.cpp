// The processor count from the scheduler's affinity mask, which is what the
// process may really use; the library's count of installed processors is the
// fallback. The free descriptors from the limit on open files, less those
// in use.
#include "platform/processors.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>

#include <thread>

namespace nivelo {

unsigned UsableProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
    int count = CPU_COUNT(&mask);
    if (count > 0) return static_cast<unsigned>(count);
  }
  unsigned installed = std::thread::hardware_concurrency();
  return installed > 0 ? installed : 1;
}

unsigned FreeFileDescriptors(unsigned wanted) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  // Far from the limit there is no need to count the descriptors in use.
  constexpr rlim_t kInUseAtMost = 64;
  if (limit.rlim_cur >= static_cast<rlim_t>(wanted) + kInUseAtMost) return wanted;
  unsigned free = 0;
  for (rlim_t fd = 0; fd < limit.rlim_cur; ++fd) {
    if (fcntl(static_cast<int>(fd), F_GETFD) < 0) ++free;
  }
  return free < wanted ? free : wanted;
}

}  // namespace nivelo
