// The columns of the "!" guide bars of the open blocks (MARK). Marks are
// kept in the order they were opened and never sorted: a lower column pushed
// after a higher one simply never shows.
#pragma once

#include <array>
#include <cstdint>

namespace nivelo {

/// The most marks that can be open; a further push overwrites the last one.
constexpr int kMaxMarks = 240;

/// The open marks.
struct MarkStack {
  std::array<std::int64_t, kMaxMarks + 1> markColumns{};  ///< Entries 1..markCount; 0 beyond.
  int markCount = 0;                                      ///< Number of open marks.
};

/// Opens a mark at `column`.
void PushMark(MarkStack& marks, std::int64_t column);

/// Removes the newest mark; with none open only entry 0 is cleared.
void PopMark(MarkStack& marks);

}  // namespace nivelo
