// Finding the region markers of a line. Most lines hold no "nivelo:" at all,
// which one fast search for ":" tells; only the others are read comment by
// comment.
#include "engine/region_marks.h"

#include <cstring>
#include <string>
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

}  // namespace

bool TakeRegionMarks(bool& off, Dialect dialect, const char* text, std::size_t size) {
  bool belongs = off;
  if (!MayHoldMarker(text, size)) return belongs;
  const bool braces = dialect == Dialect::Turbo || dialect == Dialect::ObjFpc;
  const bool angles = !braces;  // <* *> and -- in the dialects without braces
  const bool slashes = dialect == Dialect::ObjFpc;
  std::string_view line(text, size);
  auto take = [&](std::string_view comment) {
    Marker marker = MarkerOf(comment);
    if (marker == Marker::Off) {
      off = true;
      belongs = true;
    } else if (marker == Marker::On) {
      off = false;
    }
  };
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    char next = i + 1 < line.size() ? line[i + 1] : '\0';
    std::size_t close = std::string_view::npos;
    if (c == '\'' || c == '"') {
      close = line.find(c, i + 1);
      if (close == std::string_view::npos) return belongs;  // a string to the line's end
      i = close + 1;
    } else if (c == '{' && braces) {
      close = line.find('}', i + 1);
      if (close == std::string_view::npos) return belongs;
      take(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if ((c == '(' || (c == '<' && angles)) && next == '*') {
      close = line.find(c == '(' ? "*)" : "*>", i + 2);
      if (close == std::string_view::npos) return belongs;
      take(line.substr(i + 2, close - i - 2));
      i = close + 2;
    } else if ((c == '-' && next == '-' && angles) || (c == '/' && next == '/' && slashes)) {
      take(line.substr(i + 2));
      return belongs;
    } else {
      ++i;
    }
  }
  return belongs;
}

}  // namespace nivelo
