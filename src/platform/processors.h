// How many processors this process may run on, for sizing its pool of
// worker threads.
#pragma once

namespace nivelo {

/// The number of processors the process may use (its affinity mask, so that
/// `taskset` and container limits count), at least 1.
unsigned UsableProcessors();

}  // namespace nivelo
