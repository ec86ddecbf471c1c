// How many processors this process may run on, and how many more files it
// may open, for sizing its pool of worker threads.
#pragma once

namespace nivelo {

/// The number of processors the process may use (its affinity mask, so that
/// `taskset` and container limits count), at least 1.
unsigned UsableProcessors();

/// How many more files the process may open at once under its limit on open
/// files: `wanted` when the limit leaves at least that many, otherwise the
/// exact number still free.
unsigned FreeFileDescriptors(unsigned wanted);

}  // namespace nivelo
