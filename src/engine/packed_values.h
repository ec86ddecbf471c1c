// A long sequence of integers that are almost all small, held in a byte
// each: a value in the byte's range is that byte, any other stands aside
// in a short list of its own, found by its index. The lines of a text are
// counted in millions, so what each costs decides how much a run holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace nivelo {

/// Integers held in a byte each when they lie in [kLowest, kLowest + 254].
template <std::int64_t kLowest>
class PackedInts {
 public:

  /// Appends `value`.
  void push_back(std::int64_t value) {
    const std::int64_t offset = value - kLowest;
    if (offset >= 0 && offset < kAside) {
      bytes_.push_back(static_cast<std::uint8_t>(offset));
    } else {
      aside_.emplace_back(bytes_.size(), value);
      bytes_.push_back(kAside);
    }
  }
  /// The value at `k`, which must be below size().
  std::int64_t operator[](std::size_t k) const {
    const std::uint8_t b = bytes_[k];
    if (b != kAside) return kLowest + b;
    // The values aside are in the order of their indexes.
    auto found = std::lower_bound(
        aside_.begin(), aside_.end(), k,
        [](const std::pair<std::size_t, std::int64_t>& e, std::size_t index) { return e.first < index; });
    return found->second;
  }
  /// How many values there are.
  std::size_t size() const { return bytes_.size(); }
  /// True when there are none.
  bool empty() const { return bytes_.empty(); }
  /// Makes room for `n` values without growing again.
  void reserve(std::size_t n) { bytes_.reserve(n); }
  /// Gives back what was reserved beyond the values held.
  void shrink_to_fit() {
    bytes_.shrink_to_fit();
    aside_.shrink_to_fit();
  }
  /// Removes every value and lets go of their room.
  void Release() {
    std::vector<std::uint8_t>().swap(bytes_);
    std::vector<std::pair<std::size_t, std::int64_t>>().swap(aside_);
  }

 private:
  static constexpr std::uint8_t kAside = 255;  // the byte of a value held aside
  std::vector<std::uint8_t> bytes_;
  std::vector<std::pair<std::size_t, std::int64_t>> aside_;  // index, value
};

}  // namespace nivelo
