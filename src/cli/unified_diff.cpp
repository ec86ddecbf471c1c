// The diff: lines become numbers (equal lines, equal numbers), a
// divide-and-conquer search for the middle of a shortest edit script marks
// the lines that were removed and added, and the marks become hunks.
//
// The search is the classic one that works in linear space: from both ends
// at once, along the diagonals of the edit graph, until the two fronts meet;
// the meeting point splits the problem in two. When a split costs more than
// a bound of edits, the furthest point that the forward front has reached
// serves as the split instead. Any point splits correctly, so the result is
// still a valid script, only perhaps a longer one; the bound keeps the time
// near linear for texts where almost every line changed.
#include "cli/unified_diff.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/quoted_name.h"
#include "platform/clock.h"

namespace nivelo {

namespace {

// The lines of a text, each with its line end.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// The comparison of two lists of line numbers: marks the removed and the
// added lines.
class EditSearch {
 public:
  EditSearch(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b)
      : a_(a), b_(b), removed(a.size(), false), added(b.size(), false) {
    std::size_t diagonals = a.size() + b.size() + 3;
    forward_.assign(diagonals, 0);
    backward_.assign(diagonals, 0);
    offset_ = static_cast<long>(b.size()) + 1;
    // Enough for a file whose lines mostly stand where they stood.
    costBound_ = 256;
    while (costBound_ * costBound_ < static_cast<long>(diagonals)) costBound_ *= 2;
  }

  // Marks the whole difference.
  void Run() {
    // The ranges still to compare; a stack of our own, as splits can nest deep.
    struct Range {
      long xoff, xlim, yoff, ylim;
    };
    std::vector<Range> pending = {{0, static_cast<long>(a_.size()), 0, static_cast<long>(b_.size())}};
    while (!pending.empty()) {
      Range r = pending.back();
      pending.pop_back();
      // Equal lines at both ends belong to no edit.
      while (r.xoff < r.xlim && r.yoff < r.ylim && a_[r.xoff] == b_[r.yoff]) ++r.xoff, ++r.yoff;
      while (r.xlim > r.xoff && r.ylim > r.yoff && a_[r.xlim - 1] == b_[r.ylim - 1]) --r.xlim, --r.ylim;
      if (r.xoff == r.xlim) {
        for (long y = r.yoff; y < r.ylim; ++y) added[y] = true;
      } else if (r.yoff == r.ylim) {
        for (long x = r.xoff; x < r.xlim; ++x) removed[x] = true;
      } else {
        auto [xmid, ymid] = Split(r.xoff, r.xlim, r.yoff, r.ylim);
        pending.push_back({xmid, r.xlim, ymid, r.ylim});
        pending.push_back({r.xoff, xmid, r.yoff, ymid});
      }
    }
  }

 private:
  const std::vector<std::int32_t>& a_;  // the old lines
  const std::vector<std::int32_t>& b_;  // the new lines
  std::vector<long> forward_;           // per diagonal: furthest x of the forward front
  std::vector<long> backward_;          // per diagonal: least x of the backward front
  long offset_ = 0;                     // index of diagonal 0 in the two fronts
  long costBound_ = 0;                  // edits a split may cost before it is cut short

  long& Fwd(long d) { return forward_[static_cast<std::size_t>(d + offset_)]; }
  long& Bwd(long d) { return backward_[static_cast<std::size_t>(d + offset_)]; }

  // A point of a good edit script through the range, strictly inside it.
  // The range starts and ends with lines that differ.
  std::pair<long, long> Split(long xoff, long xlim, long yoff, long ylim) {
    const long dmin = xoff - ylim, dmax = xlim - yoff;  // the diagonals of the range
    const long fmid = xoff - yoff, bmid = xlim - ylim;  // where the fronts start
    const bool odd = ((fmid - bmid) & 1) != 0;
    long fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
    Fwd(fmid) = xoff;
    Bwd(bmid) = xlim;
    for (long cost = 1;; ++cost) {
      // The forward front, one edit further.
      if (fmin > dmin) {
        Fwd(--fmin - 1) = -1;
      } else {
        ++fmin;
      }
      if (fmax < dmax) {
        Fwd(++fmax + 1) = -1;
      } else {
        --fmax;
      }
      for (long d = fmax; d >= fmin; d -= 2) {
        long low = Fwd(d - 1), high = Fwd(d + 1);
        long x = low < high ? high : low + 1;
        long y = x - d;
        while (x < xlim && y < ylim && a_[x] == b_[y]) ++x, ++y;
        Fwd(d) = x;
        if (odd && bmin <= d && d <= bmax && Bwd(d) <= x) return {x, y};
      }
      // The backward front, one edit further.
      if (bmin > dmin) {
        Bwd(--bmin - 1) = LONG_MAX;
      } else {
        ++bmin;
      }
      if (bmax < dmax) {
        Bwd(++bmax + 1) = LONG_MAX;
      } else {
        --bmax;
      }
      for (long d = bmax; d >= bmin; d -= 2) {
        long low = Bwd(d - 1), high = Bwd(d + 1);
        long x = low < high ? low : high - 1;
        long y = x - d;
        while (x > xoff && y > yoff && a_[x - 1] == b_[y - 1]) --x, --y;
        Bwd(d) = x;
        if (!odd && fmin <= d && d <= fmax && x <= Fwd(d)) return {x, y};
      }
      if (cost >= costBound_) return FurthestForward(xoff, xlim, yoff, ylim, fmin, fmax);
    }
  }

  // The point of the forward front furthest from the range's start, kept
  // inside the range and off both of its corners.
  std::pair<long, long> FurthestForward(long xoff, long xlim, long yoff, long ylim, long fmin,
                                        long fmax) {
    long bestX = -1, bestY = -1;
    for (long d = fmax; d >= fmin; d -= 2) {
      long x = std::min(Fwd(d), xlim);
      long y = x - d;
      if (y > ylim) {
        y = ylim;
        x = y + d;
      }
      if (x < xoff || y < yoff) continue;
      if ((x == xlim && y == ylim) || (x == xoff && y == yoff)) continue;
      if (x + y > bestX + bestY) bestX = x, bestY = y;
    }
    if (bestX < 0) return {(xoff + xlim + 1) / 2, (yoff + ylim) / 2};
    return {bestX, bestY};
  }

 public:
  std::vector<bool> removed;  ///< Per old line: not in the new text.
  std::vector<bool> added;    ///< Per new line: not in the old text.
};

// The colour sequences of one kind of line, or none.
struct Paint {
  const char* start;  // before the line
  const char* stop;   // before its line end
};

// Writes the range "START,COUNT" of a hunk side, as diff does: the count is
// left out when it is 1, and an empty side names the line before it.
void AppendRange(std::string& out, std::size_t first, std::size_t count) {
  out += std::to_string(count == 0 ? first : first + 1);
  if (count != 1) {
    out += ',';
    out += std::to_string(count);
  }
}

// Writes one line of a hunk: its mark, its text and its line end.
void AppendLine(std::string& out, char mark, std::string_view line, const Paint& paint) {
  std::string_view end;
  if (!line.empty() && line.back() == '\n') {
    std::size_t cut = line.size() - 1;
    if (cut > 0 && line[cut - 1] == '\r') --cut;
    end = line.substr(cut);
    line = line.substr(0, cut);
  }
  out += paint.start;
  out += mark;
  out += line;
  out += paint.stop;
  if (end.empty()) {
    out += "\n\\ No newline at end of file\n";
  } else {
    out += end;
  }
}

// The name of `file` in the diff's first two lines, without a leading "./".
std::string_view NameInHeader(const DiffFile& file) {
  std::string_view name = file.name;
  while (name.size() > 2 && name.substr(0, 2) == "./") {
    name.remove_prefix(2);
    while (name.size() > 1 && name.front() == '/') name.remove_prefix(1);
  }
  return name;
}

// Writes a first or second line of the diff: `mark` ("---" or "+++"), the
// name and, for a name with a blank or a tab, the time.
void AppendHeader(std::string& out, const char* mark, std::string_view name, std::int64_t time,
                  const Paint& paint) {
  out += paint.start;
  out += mark;
  out += ' ';
  out += QuotedName(name);
  if (name.find_first_of(" \t") != std::string_view::npos) {
    out += '\t';
    out += LocalTimeText(time);
  }
  out += paint.stop;
  out += '\n';
}

}  // namespace

std::string UnifiedDiff(const DiffFile& file, std::string_view before, std::string_view after,
                        DiffColor color) {
  if (before == after) return {};
  std::vector<std::string_view> oldLines = SplitLines(before);
  std::vector<std::string_view> newLines = SplitLines(after);

  // Equal lines get equal numbers.
  std::unordered_map<std::string_view, std::int32_t> numbers;
  numbers.reserve(oldLines.size() + newLines.size());
  auto numbered = [&](const std::vector<std::string_view>& lines) {
    std::vector<std::int32_t> result;
    result.reserve(lines.size());
    for (std::string_view line : lines) {
      auto found = numbers.emplace(line, static_cast<std::int32_t>(numbers.size()));
      result.push_back(found.first->second);
    }
    return result;
  };
  std::vector<std::int32_t> a = numbered(oldLines);
  std::vector<std::int32_t> b = numbered(newLines);
  EditSearch search(a, b);
  search.Run();

  const bool colored = color == DiffColor::Always;
  const Paint plain{"", ""};
  const Paint header = colored ? Paint{"\x1b[1m", "\x1b[m"} : plain;
  const Paint hunkLine = colored ? Paint{"\x1b[36m", "\x1b[m"} : plain;
  const Paint removedLine = colored ? Paint{"\x1b[31m", "\x1b[m"} : plain;
  const Paint addedLine = colored ? Paint{"\x1b[32m", "\x1b[m"} : plain;
  constexpr std::size_t kContext = 3;

  std::string out;
  const std::string_view name = NameInHeader(file);
  AppendHeader(out, "---", name, file.oldTime, header);
  AppendHeader(out, "+++", name, file.newTime, header);

  // Walk both texts together: unmarked lines pair up in order.
  const std::size_t n = oldLines.size(), m = newLines.size();
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && !search.removed[i] && !search.added[j]) {
      ++i, ++j;
      continue;
    }
    // A hunk: this change and every one that follows within twice the
    // context, with the context around them.
    std::size_t startI = i >= kContext ? i - kContext : 0;
    std::size_t startJ = j - (i - startI);
    std::size_t endI = i, endJ = j;  // just past the last change so far
    std::size_t scanI = i, scanJ = j;
    for (;;) {
      while (scanI < n && search.removed[scanI]) ++scanI;
      while (scanJ < m && search.added[scanJ]) ++scanJ;
      endI = scanI, endJ = scanJ;
      // Count the unchanged lines up to the next change.
      std::size_t gap = 0;
      while (scanI + gap < n && scanJ + gap < m && !search.removed[scanI + gap] &&
             !search.added[scanJ + gap]) {
        ++gap;
      }
      bool more = scanI + gap < n || scanJ + gap < m;
      if (!more || gap > 2 * kContext) break;
      scanI += gap, scanJ += gap;
    }
    std::size_t stopI = std::min(n, endI + kContext);
    std::size_t stopJ = endJ + (stopI - endI);

    out += hunkLine.start;
    out += "@@ -";
    AppendRange(out, startI, stopI - startI);
    out += " +";
    AppendRange(out, startJ, stopJ - startJ);
    out += " @@";
    out += hunkLine.stop;
    out += '\n';
    std::size_t x = startI, y = startJ;
    while (x < stopI || y < stopJ) {
      if (x < stopI && search.removed[x]) {
        AppendLine(out, '-', oldLines[x++], removedLine);
      } else if (y < stopJ && search.added[y]) {
        AppendLine(out, '+', newLines[y++], addedLine);
      } else {
        AppendLine(out, ' ', oldLines[x], plain);
        ++x, ++y;
      }
    }
    i = stopI, j = stopJ;
  }
  return out;
}

}  // namespace nivelo
