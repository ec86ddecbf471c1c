// Finding the region markers of a line. Most lines hold no "nivelo:" at all,
// which one fast search for ":" tells; only the others are read comment by
// comment. The rest are only followed for a comment they leave open, and
// most lines can be seen to leave none by their last opener of each kind.
#include "engine/region_marks.h"

#include <cstring>
#include <string>

#include "base/byte_scan.h"
#include <string_view>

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

// False when `line`, read from outside any comment, surely leaves no comment
// open: every "{" has a "}" after it, every "(*" a "*)" and every "<*" a
// "*>". Then every comment that really opens on the line, wherever strings
// and line comments stand, closes on it too, since it ends at the first
// closer after its opener. It is enough to look at the last opener of each
// kind, so this costs a search or two and nothing else on most lines.
bool MayLeaveCommentOpen(CommentForms forms, std::string_view line) {
  if (forms.braces) {
    const void* open = memrchr(line.data(), '{', line.size());
    if (open != nullptr) {
      const std::size_t after = static_cast<std::size_t>(static_cast<const char*>(open) - line.data()) + 1;
      if (std::memchr(line.data() + after, '}', line.size() - after) == nullptr) return true;
    }
  }
  if (std::memchr(line.data(), '*', line.size()) == nullptr) return false;
  auto unclosed = [&](std::string_view opener, std::string_view closer) {
    const std::size_t open = line.rfind(opener);
    return open != std::string_view::npos && line.find(closer, open + 2) == std::string_view::npos;
  };
  return unclosed("(*", "*)") || (forms.angles && unclosed("<*", "*>"));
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
    } else if ((c == '{' && forms.braces) || ((c == '(' || (c == '<' && forms.angles)) && next == '*')) {
      const char closer = c == '{' ? '}' : c == '(' ? ')' : '>';
      const std::size_t textStart = i + (c == '{' ? 1 : 2);
      std::size_t end = CommentEnd(line, textStart, closer);
      if (end == std::string_view::npos) {
        marks.openCloser = closer;  // goes on to the next line: no marker
        return;
      }
      take(line.substr(textStart, end - (closer == '}' ? 1 : 2) - textStart));
      i = end;
    } else if ((c == '-' && next == '-' && forms.angles) || (c == '/' && next == '/' && forms.slashes)) {
      take(line.substr(i + 2));
      return;
    } else {
      ++i;
    }
  }
}

}  // namespace

bool PassLineWithoutMarks(RegionMarks& marks, Dialect dialect, const char* text,
                          std::size_t size) {
  ScanLine(marks, FormsOf(dialect), std::string_view(text, size), true, [](std::string_view) {});
  return marks.off;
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
