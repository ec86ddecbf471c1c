// Finding the region markers of a line. Most lines hold no "nivelo:" at all,
// which one fast search for ":" tells; only the others are read comment by
// comment. The rest are only followed for a comment they leave open, and
// most of the time a line, or a whole stretch of lines, can be seen to leave
// none by its last opener of each kind.
#include "engine/region_marks.h"

#include <cstring>
#include <string>
#include <string_view>

#include "base/byte_scan.h"

namespace nivelo {

namespace {

// The letter `c` in lower case (ASCII letters only).
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// True when `text` holds "nivelo:" in any letter case.
bool MayHoldMarker(const char* text, std::size_t size) {
  const char* end = text + size;
  for (const char* p = text + 6; p < end;) {
    const void* colon = std::memchr(p, ':', static_cast<std::size_t>(end - p));
    if (colon == nullptr) return false;
    const char* c = static_cast<const char*>(colon);
    static constexpr char kWord[] = "nivelo";
    bool match = true;
    for (int k = 0; k < 6 && match; ++k) match = Lower(c[k - 6]) == kWord[k];
    if (match) return true;
    p = c + 1;
  }
  return false;
}

// What the text of one comment says.
enum class Marker { None, Off, On };

// Reads the text of one comment: "nivelo:", then "off" or "on", with blanks
// and tabs around the words allowed.
Marker MarkerOf(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  static constexpr std::string_view kWord = "nivelo:";
  if (text.size() < kWord.size()) return Marker::None;
  for (std::size_t k = 0; k < kWord.size(); ++k) {
    if (Lower(text[k]) != kWord[k]) return Marker::None;
  }
  text.remove_prefix(kWord.size());
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  std::string word;
  for (char c : text) word += Lower(c);
  if (word == "off") return Marker::Off;
  if (word == "on") return Marker::On;
  return Marker::None;
}

// The comment forms of a dialect.
struct CommentForms {
  bool braces;   // "{ }"
  bool angles;   // "<* *>" and "--" to the end of the line
  bool slashes;  // "//" to the end of the line
};

CommentForms FormsOf(Dialect dialect) {
  const bool braces = dialect == Dialect::Turbo || dialect == Dialect::ObjFpc;
  return {braces, !braces, dialect == Dialect::ObjFpc};
}

// Where a comment that `closer` closes ends in `line`, searched from `from`
// on: the position after its closer, or npos when it goes on past the line.
std::size_t CommentEnd(std::string_view line, std::size_t from, char closer) {
  if (closer == '}') {
    std::size_t close = line.find('}', from);
    return close == std::string_view::npos ? close : close + 1;
  }
  std::size_t close = line.find(closer == ')' ? "*)" : "*>", from);
  return close == std::string_view::npos ? close : close + 2;
}

// Where a comment that `text`, read from outside any comment, may leave
// open begins: the earliest of the last "{", "(*" and "<*" that no closer of
// its kind follows; npos when there is none. Then the text surely leaves no
// comment open: every comment that really opens in it, wherever strings and
// line comments stand, ends at the first closer after its opener, and so
// closes in it too. Looking at the last opener of each kind costs a search or
// two, for a line or for many.
std::size_t UnclosedOpener(CommentForms forms, std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  std::size_t earliest = std::string_view::npos;
  if (forms.braces) {
    const char* open = FindLastByte(begin, end, '{');
    if (open != nullptr &&
        std::memchr(open + 1, '}', static_cast<std::size_t>(end - open - 1)) == nullptr)
      earliest = static_cast<std::size_t>(open - begin);
  }
  auto unclosed = [&](char opener, std::string_view closer) {
    const char* open = FindLastPair(begin, end, opener, '*');
    if (open == nullptr) return;
    const std::size_t at = static_cast<std::size_t>(open - begin);
    if (text.find(closer, at + 2) == std::string_view::npos && at < earliest) earliest = at;
  };
  unclosed('(', "*)");
  if (forms.angles) unclosed('<', "*>");
  return earliest;
}

bool MayLeaveCommentOpen(CommentForms forms, std::string_view line) {
  return UnclosedOpener(forms, line) != std::string_view::npos;
}

// Reads one line from the state in `marks`, following its comments and
// strings, and hands the text of every comment that may be a marker to
// `take`. With `quick`, a line that surely leaves no comment open is passed
// over at once.
template <typename Take>
void ScanLine(RegionMarks& marks, CommentForms forms, std::string_view line, bool quick,
              Take take) {
  std::size_t i = 0;
  if (marks.openCloser != 0) {
    // The comment the line before left open hides the text up to its closer.
    i = CommentEnd(line, 0, marks.openCloser);
    if (i == std::string_view::npos) return;
    marks.openCloser = 0;
  }
  if (quick && !MayLeaveCommentOpen(forms, line.substr(i))) return;
  while (i < line.size()) {
    const char c = line[i];
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (c == '\'' || c == '"') {
      std::size_t close = line.find(c, i + 1);
      if (close == std::string_view::npos) return;  // a string ends with its line
      i = close + 1;
    } else if ((c == '{' && forms.braces) ||
               ((c == '(' || (c == '<' && forms.angles)) && next == '*')) {
      const char closer = c == '{' ? '}' : c == '(' ? ')' : '>';
      const std::size_t textStart = i + (c == '{' ? 1 : 2);
      std::size_t end = CommentEnd(line, textStart, closer);
      if (end == std::string_view::npos) {
        marks.openCloser = closer;  // goes on to the next line: no marker
        return;
      }
      take(line.substr(textStart, end - (closer == '}' ? 1 : 2) - textStart));
      i = end;
    } else if ((c == '-' && next == '-' && forms.angles) ||
               (c == '/' && next == '/' && forms.slashes)) {
      take(line.substr(i + 2));
      return;
    } else {
      ++i;
    }
  }
}

}  // namespace

bool PassLineWithoutMarks(RegionMarks& marks, Dialect dialect, const char* text, std::size_t size) {
  ScanLine(marks, FormsOf(dialect), std::string_view(text, size), true, [](std::string_view) {});
  return marks.off;
}

void PassTextWithoutMarks(RegionMarks& marks, Dialect dialect, const char* begin, const char* end) {
  const CommentForms forms = FormsOf(dialect);
  std::string_view text(begin, static_cast<std::size_t>(end - begin));
  if (marks.openCloser != 0) {
    // No closer is split by a line end, so it is found as on its own line.
    const std::size_t after = CommentEnd(text, 0, marks.openCloser);
    if (after == std::string_view::npos) return;
    marks.openCloser = 0;
    text.remove_prefix(after);
  }
  // Nothing is left open from the latest line start before which the text
  // leaves nothing open: the lines from there on are read one by one.
  std::size_t from = text.size();
  for (std::size_t open;
       (open = UnclosedOpener(forms, text.substr(0, from))) != std::string_view::npos;) {
    const char* lineEnd = FindLastLineEnd(text.data(), text.data() + open);
    from = lineEnd == nullptr ? 0 : static_cast<std::size_t>(lineEnd - text.data()) + 1;
    if (from == 0) break;
  }
  text.remove_prefix(from);
  while (!text.empty()) {
    const char* end = text.data() + text.size();
    const char* stop = FindLineEndOrFormFeed(text.data(), end);
    ScanLine(marks, forms, text.substr(0, static_cast<std::size_t>(stop - text.data())), true,
             [](std::string_view) {});
    if (stop == end) break;
    text.remove_prefix(static_cast<std::size_t>(stop - text.data()) + 1);
  }
}

bool TakeRegionMarks(RegionMarks& marks, Dialect dialect, const char* text, std::size_t size) {
  if (!MayHoldMarker(text, size)) return PassLineWithoutMarks(marks, dialect, text, size);
  bool belongs = marks.off;
  ScanLine(marks, FormsOf(dialect), std::string_view(text, size), false,
           [&](std::string_view comment) {
             Marker marker = MarkerOf(comment);
             if (marker == Marker::Off) {
               marks.off = true;
               belongs = true;
             } else if (marker == Marker::On) {
               marks.off = false;
             }
           });
  return belongs;
}

}  // namespace nivelo
