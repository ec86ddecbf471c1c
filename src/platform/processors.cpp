// The processor count from the scheduler's affinity mask, which is what the
// process may really use; the library's count of installed processors is the
// fallback.
#include "platform/processors.h"

#include <sched.h>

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

}  // namespace nivelo
