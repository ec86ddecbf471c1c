// An 80-by-25 screen in memory that interprets the ANSI sequences the help
// viewer sends: clear screen, cursor placement, intensity, CR, LF with
// scrolling, and VT100 auto-wrap (a character in column 80 leaves the cursor
// there until the next character wraps). The unit tests feed it the bytes of
// an AnsiScreen, the terminal tests the bytes read from a pseudo-terminal.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace nivelo::test {

/// A terminal screen that remembers text and intensity of every cell.
class ScreenModel {
 public:
  static constexpr int kColumns = 80;  ///< Screen width.
  static constexpr int kRows = 25;     ///< Screen height.

  ScreenModel() { Clear(); }

  /// Interprets `bytes`; a sequence split across calls is continued.
  void Feed(std::string_view bytes) {
    for (char c : bytes) FeedByte(static_cast<unsigned char>(c));
  }

  /// The text of `row` (1 to 25), trailing blanks removed.
  std::string Row(int row) const {
    std::string text(cells_[row - 1].data(), kColumns);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  /// For `row`, '#' where a character shows in high intensity and '.'
  /// elsewhere, trailing '.' removed.
  std::string BrightMask(int row) const {
    std::string mask;
    for (int c = 0; c < kColumns; ++c) mask += bright_[row - 1][c] ? '#' : '.';
    mask.erase(mask.find_last_not_of('.') + 1);
    return mask;
  }

  /// All rows joined with line feeds, trailing empty rows left out.
  std::string Text() const {
    std::string text;
    int last = kRows;
    while (last > 0 && Row(last).empty()) --last;
    for (int r = 1; r <= last; ++r) text += Row(r) + "\n";
    return text;
  }

  /// How often the screen was cleared.
  int Clears() const { return clears_; }
  /// The cursor row (1 to 25).
  int CursorRow() const { return row_ + 1; }
  /// The cursor column (1 to 80).
  int CursorColumn() const { return column_ + 1; }
  /// Whether text written now shows in high intensity.
  bool BrightNow() const { return bold_ || brightColour_; }

 private:
  void Clear() {
    for (auto& row : cells_) row.fill(' ');
    for (auto& row : bright_) row.fill(false);
  }

  void LineFeed() {
    if (row_ < kRows - 1) {
      ++row_;
      return;
    }
    for (int r = 0; r + 1 < kRows; ++r) {
      cells_[r] = cells_[r + 1];
      bright_[r] = bright_[r + 1];
    }
    cells_[kRows - 1].fill(' ');
    bright_[kRows - 1].fill(false);
  }

  void Put(unsigned char c) {
    if (wrapPending_) {
      wrapPending_ = false;
      column_ = 0;
      LineFeed();
    }
    cells_[row_][column_] = static_cast<char>(c);
    bright_[row_][column_] = BrightNow();
    if (column_ == kColumns - 1) {
      wrapPending_ = true;
    } else {
      ++column_;
    }
  }

  // The numeric parameter at `index` of the sequence being read, or `fallback`.
  int Parameter(std::size_t index, int fallback) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
      start = parameters_.find(';', start);
      if (start == std::string::npos) return fallback;
      ++start;
    }
    std::size_t end = parameters_.find(';', start);
    std::string piece = parameters_.substr(start, end == std::string::npos ? end : end - start);
    return piece.empty() ? fallback : std::stoi(piece);
  }

  void SelectGraphics() {
    std::size_t count = 1;
    for (char c : parameters_) count += c == ';';
    for (std::size_t i = 0; i < count; ++i) {
      int p = Parameter(i, 0);
      if (p == 0) bold_ = brightColour_ = false;
      if (p == 1) bold_ = true;
      if (p == 22) bold_ = false;
      if (p >= 30 && p <= 37) brightColour_ = false;
      if (p >= 90 && p <= 97) brightColour_ = true;
    }
  }

  void Finish(unsigned char final) {
    switch (final) {
      case 'H':
        row_ = std::min(std::max(Parameter(0, 1), 1), kRows) - 1;
        column_ = std::min(std::max(Parameter(1, 1), 1), kColumns) - 1;
        wrapPending_ = false;
        break;
      case 'J':
        if (Parameter(0, 0) == 2) {
          Clear();
          ++clears_;
        }
        break;
      case 'm':
        SelectGraphics();
        break;
      default:
        break;
    }
  }

  void FeedByte(unsigned char c) {
    switch (state_) {
      case State::Text:
        if (c == 0x1b) {
          state_ = State::Escape;
        } else if (c == '\r') {
          column_ = 0;
          wrapPending_ = false;
        } else if (c == '\n') {
          wrapPending_ = false;
          LineFeed();
        } else if (c >= 0x20) {
          Put(c);
        }
        break;
      case State::Escape:
        if (c == '[') {
          state_ = State::Sequence;
          parameters_.clear();
        } else {
          state_ = State::Text;
        }
        break;
      case State::Sequence:
        if (c >= 0x40 && c <= 0x7e) {
          Finish(c);
          state_ = State::Text;
        } else {
          parameters_ += static_cast<char>(c);
        }
        break;
    }
  }

  enum class State { Text, Escape, Sequence };
  State state_ = State::Text;     // where in an escape sequence we are
  std::string parameters_;        // parameter bytes of the sequence being read
  std::array<std::array<char, kColumns>, kRows> cells_{};   // the characters
  std::array<std::array<bool, kColumns>, kRows> bright_{};  // their intensity
  int row_ = 0;                   // cursor row, from 0
  int column_ = 0;                // cursor column, from 0
  bool wrapPending_ = false;      // a character stands in column 80
  bool bold_ = false;             // SGR 1 is on
  bool brightColour_ = false;     // a bright colour (90 to 97) is selected
  int clears_ = 0;                // clear-screen count
};

}  // namespace nivelo::test
