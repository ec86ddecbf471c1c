// Where the engine's bytes come from and go to. The engine buffers by block
// itself, so these are called once per block, never once per byte. Each has
// one implementation over memory (here) and one over files (platform layer).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace nivelo {

/// A source of bytes read block by block.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Fills up to `capacity` bytes of `buffer`; returns 0 only at the end.
  virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;
  /// When the source holds all its bytes in memory already: sets `rest` to
  /// the bytes not read yet and returns true, so that a reader that needs
  /// the whole text need not copy it. Reading nothing, it changes nothing.
  virtual bool InMemory(std::string_view& rest) const {
    (void)rest;
    return false;
  }
};

/// A block of bytes that can change hands.
struct OwnedBlock {
  std::unique_ptr<char[]> bytes;  ///< The storage.
  std::size_t capacity = 0;       ///< Its size.
};

/// A sink of bytes written block by block.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes all `size` bytes or throws a ProgramStop.
  virtual void Write(const char* data, std::size_t size) = 0;
  /// Writes the first `size` bytes of `block` as Write does. A sink that
  /// would copy them may take the block itself instead, and leave a block
  /// of its own of at least the same capacity in its place.
  virtual void WriteBlock(OwnedBlock& block, std::size_t size) { Write(block.bytes.get(), size); }
};

/// A source over bytes held in memory.
class MemorySource : public ByteSource {
 public:
  /// Reads `bytes`, which must outlive the source.
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    std::size_t n = bytes_.size() - pos_ < capacity ? bytes_.size() - pos_ : capacity;
    bytes_.copy(buffer, n, pos_);
    pos_ += n;
    return n;
  }
  bool InMemory(std::string_view& rest) const override {
    rest = bytes_.substr(pos_);
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

/// A sink that collects everything in a string.
class MemorySink : public ByteSink {
 public:
  void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
  std::string bytes;  ///< Everything written so far.
};

}  // namespace nivelo
