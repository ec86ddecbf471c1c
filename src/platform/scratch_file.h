// A file for data too large to hold in memory while it waits, as sort(1)
// keeps its runs: in the directory for temporary files ($TMPDIR, else
// /tmp), without a name, so that it goes away with the object or with the
// process, however that ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nivelo {

/// A nameless file that grows at its end and is read anywhere.
class ScratchFile {
 public:
  /// A new empty file; null when none can be made.
  static std::unique_ptr<ScratchFile> Create();
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  /// Adds `size` bytes at the end; a failure (a full disk) stops the run
  /// with a write failure.
  void Append(const char* data, std::size_t size);
  /// Reads up to `capacity` bytes from `offset` on; fewer only at the end.
  std::size_t ReadAt(char* buffer, std::size_t capacity, std::uint64_t offset);
  /// Empties the file, giving its space back.
  void Clear();

 private:
  explicit ScratchFile(int fd) : fd_(fd) {}
  int fd_;
  std::uint64_t size_ = 0;
};

}  // namespace nivelo
