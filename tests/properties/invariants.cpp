// The invariant checker. It knows the line reader's rules and the layout of
// an output line, but nothing of the indentation engine: it never predicts an
// indentation, it only demands that whatever stands in front of a line's
// text is made of the fields the options allow.
#include "properties/invariants.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>

#include "base/program_stop.h"
#include "engine/region_marks.h"
#include "engine/reindent.h"

namespace nivelo {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kPrematureEnd = " ** premature end of file  \n";

// --- the source, as the line reader must see it ---------------------------

// One line the scan must process: a stretch of a raw line, up to a form feed
// or the line's end.
struct Piece {
  std::string_view text;  // before blanks are stripped
  bool formFeedEnd;       // cut at a form feed: its output line ends with one
  std::size_t raw;        // the raw line it belongs to
  std::size_t end;        // where its text ends in the source
};

struct SourceModel {
  std::string_view text;                   // the source up to a Ctrl-Z
  std::vector<std::string_view> rawLines;  // up to a Ctrl-Z, without line ends
  std::vector<std::size_t> rawStart;       // where each raw line starts in the source
  std::vector<Piece> pieces;
  std::vector<std::size_t> pieceEnd;  // per raw line: one past its last piece
  bool lfMode = false;                // the first line end is a lone LF
};

SourceModel SplitSource(std::string_view src) {
  SourceModel model;
  model.text = src.substr(0, src.find(kCtrlZ));
  bool lineEndSeen = false;
  std::size_t pos = 0;
  const std::size_t n = src.size();
  while (pos < n && src[pos] != kCtrlZ) {
    std::size_t stop = pos;
    while (stop < n && src[stop] != '\r' && src[stop] != '\n' && src[stop] != kCtrlZ) ++stop;
    model.rawLines.push_back(src.substr(pos, stop - pos));
    model.rawStart.push_back(pos);
    if (stop == n || src[stop] == kCtrlZ) break;
    if (!lineEndSeen) {
      lineEndSeen = true;
      model.lfMode = src[stop] == '\n';
    }
    pos = stop + 1;
    if (src[stop] == '\r' && pos < n && src[pos] == '\n') ++pos;
  }
  // A form feed cuts a line; the run of form feeds goes, and what follows it
  // is a line of its own (possibly empty), cut again at its own form feeds.
  for (std::size_t r = 0; r < model.rawLines.size(); ++r) {
    std::string_view rest = model.rawLines[r];
    std::size_t at = model.rawStart[r];
    for (;;) {
      std::size_t ff = rest.find('\f');
      if (ff == std::string_view::npos) {
        model.pieces.push_back({rest, false, r, at + rest.size()});
        break;
      }
      model.pieces.push_back({rest.substr(0, ff), true, r, at + ff});
      std::size_t next = ff;
      while (next < rest.size() && rest[next] == '\f') ++next;
      rest.remove_prefix(next);
      at += next;
    }
    model.pieceEnd.push_back(model.pieces.size());
  }
  return model;
}

// The text the reader keeps of a piece.
std::string_view Prepare(std::string_view text, const Settings& settings) {
  std::size_t start = 0;
  if (!settings.KeepsOwnIndent())
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  std::size_t end = text.size();
  while (end > start && text[end - 1] == ' ') --end;
  return text.substr(start, end - start);
}

unsigned char FoldAscii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}
bool IsAsciiLetter(unsigned char c) { return FoldAscii(c) >= 'A' && FoldAscii(c) <= 'Z'; }
bool IsDigitChar(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsWordCharFolded(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || IsDigitChar(c) || c == '_';
}

// True when the text holds "END." in any letter case: the copy-through may
// begin after this line. A superset of the real condition is enough here.
bool MayStartCopy(std::string_view text) {
  for (std::size_t i = 0; i + 3 < text.size(); ++i)
    if (FoldAscii(text[i]) == 'E' && FoldAscii(text[i + 1]) == 'N' &&
        FoldAscii(text[i + 2]) == 'D' && text[i + 3] == '.')
      return true;
  return false;
}

// Which characters of a line the case conversion pass leaves alone: those of
// strings and comments, as the pass itself delimits them, and the rest of a
// line after "--" outside TURBO. Its open comment or string carries over from
// one line to the next.
struct CaseShield {
  bool open = false;
  char closer = ' ';

  void Scan(std::string_view text, Dialect dialect, std::vector<char>& shielded) {
    const bool objfpc = dialect == Dialect::ObjFpc;
    const bool turbo = dialect == Dialect::Turbo || objfpc;  // "{" comments, no "<*" or "--"
    const auto n = static_cast<std::int64_t>(text.size());
    auto at = [&](std::int64_t i) -> unsigned char {
      return i >= 1 && i <= n ? static_cast<unsigned char>(text[static_cast<std::size_t>(i - 1)])
                              : ' ';
    };
    auto shield = [&](std::int64_t i) {
      if (i >= 1 && i <= n) shielded[static_cast<std::size_t>(i - 1)] = 1;
    };
    shielded.assign(text.size(), 0);
    for (std::int64_t i = 1; i <= n; ++i) {
      unsigned char c = FoldAscii(at(i));
      if (open) {
        shield(i);
        if (closer == ')' || closer == '>') {
          if (c == '*' && at(i + 1) == static_cast<unsigned char>(closer)) open = false;
        } else if (c == static_cast<unsigned char>(closer)) {
          open = false;
        }
        continue;
      }
      if (c >= 'A' && c <= 'Z') {
        std::int64_t j = i;
        while (IsWordCharFolded(FoldAscii(at(j)))) ++j;
        i = j - 1;
        continue;
      }
      if (IsDigitChar(c)) {
        // The pass steps over the character after a run of digits unseen,
        // unless that character may open a string or a comment.
        std::int64_t j = i;
        while (IsDigitChar(at(j))) ++j;
        const unsigned char next = at(j);
        const bool opener = next == '(' || next == '<' || next == '{' || next == '-' ||
                            next == '\'' || next == '"' || (objfpc && next == '/');
        i = opener ? j - 1 : j;
        continue;
      }
      if (objfpc && (c == '_' || c == '&') && IsWordCharFolded(FoldAscii(at(i + 1)))) {
        // An escaped name or one begun with "_": an identifier.
        std::int64_t j = i + 1;
        while (IsWordCharFolded(FoldAscii(at(j)))) ++j;
        i = j - 1;
        continue;
      }
      if (objfpc && c == '/' && at(i + 1) == '/') {
        for (std::int64_t k = i; k <= n; ++k) shield(k);
        i = n;
        continue;
      }
      if ((c == '(' && at(i + 1) == '*') || (c == '<' && !turbo && at(i + 1) == '*')) {
        open = true;
        closer = c == '(' ? ')' : '>';
        shield(i);
        shield(++i);
      } else if (c == '\'' || c == '"' || (c == '{' && turbo)) {
        open = true;
        closer = c == '{' ? '}' : static_cast<char>(c);
        shield(i);
      } else if (c == '-' && !turbo && at(i + 1) == '-') {
        for (std::int64_t k = i; k <= n; ++k) shield(k);
        i = n;
      }
    }
    // In the Free Pascal dialect a string ends with its line.
    if (objfpc && open && (closer == '\'' || closer == '"')) open = false;
  }
};

// --- fields of the output lines ------------------------------------------

// A decimal number right-aligned in `width`: exactly `width` characters
// with leading blanks, or a wider number with none.
bool ParseField(std::string_view s, int width, long long& value) {
  std::size_t i = 0;
  if (static_cast<int>(s.size()) == width)
    while (i < s.size() && s[i] == ' ') ++i;
  else if (static_cast<int>(s.size()) < width)
    return false;
  std::string_view number = s.substr(i);
  bool negative = !number.empty() && number[0] == '-';
  std::string_view digits = number.substr(negative ? 1 : 0);
  if (digits.empty() || digits.size() > 18) return false;
  if (digits.size() > 1 && digits[0] == '0') return false;
  if (negative && digits == "0") return false;
  long long v = 0;
  for (char d : digits) {
    if (!IsDigitChar(static_cast<unsigned char>(d))) return false;
    v = v * 10 + (d - '0');
  }
  value = negative ? -v : v;
  return true;
}

using FieldsAccept = std::function<bool(const std::vector<long long>&, std::string_view)>;

// Parses `count` right-aligned fields from the front of `s`, trying every
// split (a wide number makes the split ambiguous), until `accept` takes the
// numbers and the rest of the text.
bool ParseFields(std::string_view s, int count, int width, std::vector<long long>& values,
                 const FieldsAccept& accept) {
  if (count == 0) return accept(values, s);
  for (std::size_t len = static_cast<std::size_t>(width); len <= s.size() && len <= 20; ++len) {
    long long v = 0;
    if (!ParseField(s.substr(0, len), width, v)) continue;
    values.push_back(v);
    if (ParseFields(s.substr(len), count - 1, width, values, accept)) return true;
    values.pop_back();
  }
  return false;
}

bool ParseFields(std::string_view s, int count, int width, const FieldsAccept& accept) {
  std::vector<long long> values;
  return ParseFields(s, count, width, values, accept);
}

// True when `s` holds only blanks, and "!" too when `marks` is set. Compared
// block by block: indentations can be very wide.
bool OnlyBlanksAndMarks(std::string_view s, bool marks) {
  static const std::string kBlanks(4096, ' ');
  while (!s.empty()) {
    std::size_t n = std::min(s.size(), kBlanks.size());
    if (std::memcmp(s.data(), kBlanks.data(), n) != 0) {
      for (std::size_t i = 0; i < n; ++i)
        if (s[i] != ' ' && !(marks && s[i] == '!')) return false;
    }
    s.remove_prefix(n);
  }
  return true;
}

// The old dialects' kinds, and the Free Pascal dialect's heading (1), class
// body (3), routine body (7) and unit part (8).
bool IsLevelKind(long long k) {
  return k == 1 || k == 2 || k == 3 || k == 4 || k == 5 || k == 7 || k == 8 || k == 10;
}
bool IsDepth(long long d) { return d >= 0 && d <= 90; }

std::string RightAligned(long long value, int width) {
  std::string digits = std::to_string(value);
  return std::string(digits.size() < static_cast<std::size_t>(width)
                         ? static_cast<std::size_t>(width) - digits.size()
                         : 0,
                     ' ') +
         digits;
}

// One X-ray trace line (without its line end) as the engine writes it.
bool IsTraceLine(std::string_view line) {
  auto starts = [&](std::string_view tag) { return line.substr(0, tag.size()) == tag; };
  if (starts("ResW ")) {
    return ParseFields(line.substr(5), 2, 4, [](const std::vector<long long>& v, std::string_view rest) {
      static const long long kClose[] = {-1, 0, 2, 3, 4, 5, 6};
      static const long long kOpen[] = {0, 1, 2, 3, 4, 5};
      if (std::find(std::begin(kClose), std::end(kClose), v[0]) == std::end(kClose)) return false;
      if (std::find(std::begin(kOpen), std::end(kOpen), v[1]) == std::end(kOpen)) return false;
      if (rest.size() != 15 || rest[0] != ' ') return false;
      std::string_view word = rest.substr(1);
      std::size_t letters = word.find_last_not_of(' ') + 1;
      if (letters < 2 || word[0] < 'A' || word[0] > 'Z') return false;
      for (std::size_t i = 0; i < letters; ++i)
        if (!IsWordCharFolded(static_cast<unsigned char>(word[i]))) return false;
      return true;
    });
  }
  if (starts(" New State = ")) {
    if (line.size() != 22 || line.substr(14, 7) != " old = ") return false;
    char now = line[13], before = line[21];
    return now >= '0' && now <= '2' && before >= '0' && before <= '2' && now != before;
  }
  if (starts("; ->")) {
    return ParseFields(line.substr(4), 3, 4, [](const std::vector<long long>& v, std::string_view rest) {
      return rest.empty() && IsDepth(v[0]) && IsLevelKind(v[2]);
    });
  }
  if (starts("M+")) {
    return ParseFields(line.substr(2), 2, 3, [](const std::vector<long long>& v, std::string_view rest) {
      return rest == " " && v[0] >= 1 && v[0] <= 240;
    });
  }
  if (starts("M-")) {
    return ParseFields(line.substr(2), 1, 3, [](const std::vector<long long>& v, std::string_view rest) {
      return rest == " " && v[0] >= 0 && v[0] <= 239;
    });
  }
  return false;
}

bool HasTraceTag(std::string_view s) {
  for (std::string_view tag : {"ResW ", " New State = ", "; ->", "M+", "M-"})
    if (s.substr(0, tag.size()) == tag) return true;
  return false;
}

// Shows a piece of output or source in a failure message.
std::string Show(std::string_view s) {
  std::string out = "\"";
  std::size_t shown = 0;
  for (unsigned char c : s) {
    if (++shown > 120) {
      out += "...";
      break;
    }
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + "\" (" + std::to_string(s.size()) + " bytes)";
}

// --- walking the output ---------------------------------------------------

struct MatchState {
  std::size_t pos = 0;       // in the output
  std::size_t piece = 0;     // next piece to match
  std::size_t pieceEnd = 0;  // one past the last piece still to come
  long long lineNumber = 1;  // the next NUMBERS value
  CaseShield shield;
  RegionMarks regions;  // a region left alone ("nivelo: off") open, a comment going on
  bool copied = false;
  bool formFeedsJoin = false;
  std::vector<long long> columns;  // per re-indented line, see OutputCheck
  std::size_t linesBeforeCopy = std::string_view::npos;
};

class OutputMatcher {
 public:
  OutputMatcher(const SourceModel& model, const Settings& settings, std::string_view out)
      : model_(model),
        settings_(settings),
        out_(out),
        lineEnd_(model.lfMode ? "\n" : "\r\n"),
        caseChange_(settings.keywordCase != CaseMode::Own ||
                    settings.identifierCase != CaseMode::Own) {}

  // Matches the whole output; on success `done` holds the final state.
  bool Match(MatchState st, MatchState& done, std::string& error) {
    while (st.piece < st.pieceEnd) {
      if (!SkipTrace(st.pos, error)) return false;
      const Piece& piece = model_.pieces[st.piece];
      if (!MatchLine(st, piece, error)) return false;
      ++st.piece;
      if (st.copied) continue;
      if (!MayStartCopy(Prepare(piece.text, settings_))) continue;
      // The copy-through may start here, after any trace lines of the END:
      // the rest of the source as it stands, from the form feed that ended
      // this line's written part or from the next raw line on. Nothing of
      // the source is left to come as a line after it.
      const std::size_t copyFrom = piece.formFeedEnd ? piece.end + 1
                                   : piece.raw + 1 < model_.rawStart.size()
                                       ? model_.rawStart[piece.raw + 1]
                                       : model_.text.size();
      const std::string_view copy = model_.text.substr(std::min(copyFrom, model_.text.size()));
      std::size_t q = st.pos;
      for (;;) {
        if (out_.substr(q, copy.size()) == copy) {
          MatchState alt = st;
          alt.pos = q + copy.size();
          // A trace line after a copy that did not end its line starts a
          // line of its own.
          const bool leftOpen =
              !copy.empty() && copy.back() != '\n' && copy.back() != '\r' && copy.back() != '\f';
          if (leftOpen && settings_.xrayOn && out_.substr(alt.pos, lineEnd_.size()) == lineEnd_ &&
              alt.pos + lineEnd_.size() < out_.size())
            alt.pos += lineEnd_.size();
          alt.copied = true;
          alt.linesBeforeCopy = alt.columns.size();
          alt.pieceEnd = alt.piece;
          std::string altError;
          if (Match(alt, done, altError)) return true;
        }
        std::size_t next = 0;
        if (!settings_.xrayOn || !NextTraceLine(q, next)) break;
        q = next;
      }
    }
    if (!SkipTrace(st.pos, error)) return false;
    if (st.pos != out_.size()) {
      error = "output goes on after the last source line: " + Show(out_.substr(st.pos));
      return false;
    }
    done = st;
    return true;
  }

 private:
  // The end of the output line that starts at `pos`: its first CR, LF or FF.
  // Each search is bounded by the one before, so a far-away form feed is
  // never searched for again and again.
  std::size_t LineStop(std::size_t pos) const {
    std::size_t e = out_.size();
    for (char c : {'\n', '\r', '\f'}) {
      const void* hit = std::memchr(out_.data() + pos, c, e - pos);
      if (hit) e = static_cast<std::size_t>(static_cast<const char*>(hit) - out_.data());
    }
    return e;
  }

  // When a well-formed trace line starts at `pos`, sets `next` after it.
  bool NextTraceLine(std::size_t pos, std::size_t& next) const {
    if (!HasTraceTag(out_.substr(pos))) return false;
    std::size_t e = LineStop(pos);
    if (out_.substr(e, lineEnd_.size()) != lineEnd_) return false;
    if (!IsTraceLine(out_.substr(pos, e - pos))) return false;
    next = e + lineEnd_.size();
    return true;
  }

  bool SkipTrace(std::size_t& pos, std::string& error) const {
    if (!settings_.xrayOn) return true;
    while (pos < out_.size() && HasTraceTag(out_.substr(pos))) {
      std::size_t next = 0;
      if (!NextTraceLine(pos, next)) {
        error = "malformed trace line at output byte " + std::to_string(pos) + ": " +
                Show(out_.substr(pos, LineStop(pos) - pos));
        return false;
      }
      pos = next;
    }
    return true;
  }

  std::string Where(const MatchState& st, const Piece& piece) const {
    return "source line " + std::to_string(piece.raw + 1) + " (piece " +
           std::to_string(st.piece + 1) + "), output byte " + std::to_string(st.pos);
  }

  bool MatchLine(MatchState& st, const Piece& piece, std::string& error) {
    // A line of a region left alone is written as INDENT OWN writes it, with
    // its letters as they are, after the X-ray prefix and the line number.
    const bool leftAlone =
        TakeRegionMarks(st.regions, settings_.dialect, piece.text.data(), piece.text.size());
    Settings own = settings_;
    own.indent = IndentMode::Own;
    std::string_view text = Prepare(piece.text, leftAlone ? own : settings_);
    std::size_t e = LineStop(st.pos);
    std::string_view content = out_.substr(st.pos, e - st.pos);
    auto fail = [&](const std::string& what) {
      error = Where(st, piece) + ": " + what + "\n  source text: " + Show(text) +
              "\n  output line: " + Show(content);
      return false;
    };
    if (e == out_.size()) return fail("the output ends within or before this line");
    std::size_t next = 0;
    if (piece.formFeedEnd) {
      if (out_[e] != '\f') return fail("a line cut at a form feed must end with one");
      next = e + 1;
    } else {
      if (out_.substr(e, lineEnd_.size()) != lineEnd_)
        return fail(std::string("wrong line end, expected ") + (model_.lfMode ? "LF" : "CR LF"));
      next = e + lineEnd_.size();
    }
    if (content.size() < text.size()) return fail("the text is missing or cut");
    std::string_view textOut = content.substr(content.size() - text.size());
    std::string_view head = content.substr(0, content.size() - text.size());

    // The text itself: unchanged, or changed only in ASCII letter case
    // outside strings and comments.
    if (caseChange_ && leftAlone) {
      st.shield.Scan(text, settings_.dialect, shielded_);
      if (textOut != text) return fail("a line left alone was changed");
    } else if (caseChange_) {
      st.shield.Scan(text, settings_.dialect, shielded_);
      for (std::size_t i = 0; i < text.size(); ++i) {
        auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(textOut[i]);
        if (a == b) continue;
        if (shielded_[i])
          return fail("letter case changed inside a string or comment at text position " +
                      std::to_string(i + 1));
        if (!IsAsciiLetter(a) || FoldAscii(a) != FoldAscii(b))
          return fail("text changed beyond letter case at text position " + std::to_string(i + 1));
      }
    } else if (textOut != text) {
      return fail("the text differs from the source");
    }

    long long columns = -1;
    if (!HeadIsValid(head, text.empty(), st.lineNumber, leftAlone, columns))
      return fail("what precedes the text is not made of the fields the options allow");
    st.columns.push_back(text.empty() || leftAlone ? -1 : columns);
    // An empty line cut at a form feed, written with nothing before its form
    // feed right after another form feed: a second pass reads the two as one
    // run of form feeds.
    if (piece.formFeedEnd && content.empty() && st.pos > 0 && out_[st.pos - 1] == '\f')
      st.formFeedsJoin = true;
    if (settings_.numbersOn) ++st.lineNumber;
    st.pos = next;
    return true;
  }

  // The most indentation columns a line gets, after its margin blank.
  static constexpr long long kMaxIndentationColumns = 254;

  // The fields before the text: X-ray prefix, line number, margin and
  // indentation columns.
  // `columns` is set to the number of indentation columns written.
  bool HeadIsValid(std::string_view head, bool emptyText, long long lineNumber, bool leftAlone,
                   long long& columns) const {
    std::string number = settings_.numbersOn ? RightAligned(lineNumber, 5) + ": " : "";
    const bool columnsWritten = !settings_.NoIndentation() && (!emptyText || settings_.marksOn);
    // What follows the X-ray prefix; with XRAY the prefix's first field
    // tells how many indentation columns must follow.
    const bool objfpc = settings_.dialect == Dialect::ObjFpc;
    if (objfpc && !settings_.NoIndentation() && !leftAlone && !settings_.numbersOn &&
        !settings_.marksOn && !settings_.xrayOn) {
      // Free Pascal's plain margin: indentation - 1 columns, at most 255,
      // and nothing before an empty line; blanks, or (with the house
      // style's tabs) a tab for every 8 columns and fewer than 8 blanks
      // after them; a pinned style says which. The columns are counted as a
      // listing counts them, so that the two compare.
      if (emptyText) return head.empty();
      const std::size_t tabs = head.find_first_not_of('\t');
      const std::string_view blanks = head.substr(tabs == std::string_view::npos ? head.size() : tabs);
      if (blanks.find_first_not_of(' ') != std::string_view::npos) return false;
      const std::size_t tabCount = head.size() - blanks.size();
      if (tabCount > 0 && blanks.size() >= 8) return false;
      if (settings_.style && (settings_.style->tabs ? blanks.size() >= 8 : tabCount > 0))
        return false;
      const std::size_t width = tabCount * 8 + blanks.size();
      if (width > static_cast<std::size_t>(kMaxIndentationColumns + 1)) return false;
      columns = std::min(kMaxIndentationColumns, static_cast<long long>(width) + 1);
      return true;
    }
    auto restIsValid = [&](std::string_view rest, std::optional<long long> indentation) {
      if (rest.substr(0, number.size()) != number) return false;
      rest.remove_prefix(number.size());
      if (settings_.NoIndentation() || leftAlone) return rest.empty();
      if (rest.empty() || rest[0] != ' ') return false;
      rest.remove_prefix(1);
      if (!columnsWritten) return rest.empty();
      if (!OnlyBlanksAndMarks(rest, settings_.marksOn)) return false;
      columns = static_cast<long long>(rest.size());
      // The margin blank and the columns together stop at column 255.
      if (columns > kMaxIndentationColumns) return false;
      // Free Pascal: the X-ray prefix shows the engine's indentation, and
      // the layout pass may write the line elsewhere.
      if (objfpc) {
        columns = std::max(1LL, columns);
        return true;
      }
      return !indentation ||
             columns == std::min(kMaxIndentationColumns, std::max(0LL, *indentation));
    };
    if (!settings_.xrayOn) return restIsValid(head, std::nullopt);
    return ParseFields(head, 4, 4, [&](const std::vector<long long>& v, std::string_view rest) {
      if (!IsDepth(v[1]) || !IsLevelKind(v[3])) return false;
      if (rest.empty() || rest[0] != ' ') return false;
      return restIsValid(rest.substr(1), v[0]);
    });
  }

  const SourceModel& model_;
  const Settings& settings_;
  std::string_view out_;
  std::string lineEnd_;
  bool caseChange_;
  std::vector<char> shielded_;
};

// A sink that compares what is written with an expected text instead of
// keeping it, and keeps only a little of it for the message.
class CompareSink : public ByteSink {
 public:
  explicit CompareSink(std::string_view expected) : expected_(expected) {}
  void Write(const char* data, std::size_t size) override {
    std::string_view chunk(data, size);
    if (difference_ == std::string_view::npos) {
      std::string_view want = expected_.substr(std::min(written_, expected_.size()), size);
      if (want != chunk) {
        std::size_t i = 0;
        while (i < want.size() && want[i] == chunk[i]) ++i;
        difference_ = written_ + i;
      }
    }
    // Keep the written bytes near the first difference for the message.
    if (difference_ != std::string_view::npos && kept_.size() < 4096) {
      std::size_t from = difference_ > 400 ? difference_ - 400 : 0;
      if (written_ + size > from) {
        std::size_t skip = from > written_ ? from - written_ : 0;
        if (kept_.empty()) keptFrom_ = written_ + skip;
        kept_.append(chunk.substr(skip, 4096));
      }
    }
    written_ += size;
  }
  /// True when exactly the expected text was written.
  bool Same() const { return difference_ == std::string_view::npos && written_ == expected_.size(); }
  /// Where the written text first differs (its length when it stopped short).
  std::size_t FirstDifference() const {
    return difference_ != std::string_view::npos ? difference_ : std::min(written_, expected_.size());
  }
  /// Some of the written text from `pos` (or the first byte kept) on.
  std::string_view Around(std::size_t pos) const {
    pos = std::max(pos, keptFrom_);
    if (pos - keptFrom_ >= kept_.size()) return {};
    return std::string_view(kept_).substr(pos - keptFrom_, 200);
  }

 private:
  std::string_view expected_;
  std::size_t written_ = 0;
  std::size_t difference_ = std::string_view::npos;
  std::string kept_;
  std::size_t keptFrom_ = 0;
};

// A source that hands out its bytes in short reads of changing sizes, from
// one byte up, as a pipe may.
class ShortReadSource : public ByteSource {
 public:
  explicit ShortReadSource(std::string_view bytes) : bytes_(bytes), state_(bytes.size() | 1) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    static const std::size_t kSizes[] = {1, 2, 3, 1, 7, 16, 64, 1, 255, 4096, 5, 70000};
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    std::size_t want = kSizes[(state_ >> 33) % (sizeof kSizes / sizeof kSizes[0])];
    std::size_t n = std::min({want, capacity, bytes_.size() - pos_});
    bytes_.copy(buffer, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::uint64_t state_;
};

}  // namespace

const char* DialectName(Dialect dialect) {
  switch (dialect) {
    case Dialect::Turbo: return "TURBO";
    case Dialect::Pascal86: return "PASCAL86";
    case Dialect::CZam: return "C-ZAM";
    case Dialect::Zam5100: return "ZAM5100";
    case Dialect::Zam286: return "ZAM286";
    case Dialect::ObjFpc: return "OBJFPC";
  }
  return "?";
}

std::vector<OptionSet> InvariantOptionSets(Dialect dialect) {
  std::vector<OptionSet> sets;
  Settings base;
  base.dialect = dialect;
  sets.push_back({"default", base});
  Settings s = base;
  s.marksOn = true;
  sets.push_back({"MARK", s});
  s.numbersOn = true;
  sets.push_back({"LIST", s});
  s = base;
  s.xrayOn = true;
  sets.push_back({"XRAY", s});
  s = base;
  s.indent = IndentMode::Off;
  sets.push_back({"INDENT OFF", s});
  s = base;
  s.indent = IndentMode::Own;
  sets.push_back({"INDENT OWN", s});
  s = base;
  s.keywordCase = CaseMode::Uc;
  s.identifierCase = CaseMode::Lc;
  sets.push_back({"KEYWORDS UC VARIABLE LC", s});
  return sets;
}

std::string DescribeSettings(const Settings& s) {
  auto mode = [](CaseMode m) { return m == CaseMode::Lc ? "LC" : m == CaseMode::Uc ? "UC" : "OWN"; };
  std::string text = std::string("PASCAL ") + DialectName(s.dialect);
  text += s.indent == IndentMode::Own ? ", INDENT OWN" : s.indent == IndentMode::Off ? ", INDENT OFF" : "";
  if (s.numbersOn) text += ", NUMBERS";
  if (s.marksOn) text += ", MARK";
  if (s.xrayOn) text += ", XRAY";
  if (s.keywordCase != CaseMode::Own) text += std::string(", KEYWORDS ") + mode(s.keywordCase);
  if (s.identifierCase != CaseMode::Own) text += std::string(", VARIABLE ") + mode(s.identifierCase);
  return text;
}

OutputCheck CheckReindentOutput(std::string_view source, const Settings& settings,
                                std::string_view output, std::string_view console) {
  OutputCheck check;
  // A byte-order mark at the start is the output's first three bytes, and
  // the rest is checked as if the source began after it.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (source.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    if (output.substr(0, kByteOrderMark.size()) != kByteOrderMark) {
      check.error =
          "the byte-order mark is not the output's first bytes: " + Show(output.substr(0, 40));
      return check;
    }
    source.remove_prefix(kByteOrderMark.size());
    output.remove_prefix(kByteOrderMark.size());
  }
  if (!settings.xrayOn && !console.empty() && console != kPrematureEnd) {
    check.error = "unexpected standard output: " + Show(console);
    return check;
  }
  SourceModel model = SplitSource(source);
  OutputMatcher matcher(model, settings, output);
  MatchState start, done;
  start.pieceEnd = model.pieces.size();
  if (!matcher.Match(start, done, check.error)) return check;
  check.copiedThrough = done.copied;
  check.linesBeforeCopy = done.linesBeforeCopy;
  check.formFeedsJoin = done.formFeedsJoin;
  check.columns = std::move(done.columns);
  return check;
}

bool ReindentIsIdempotent(const Settings& settings) {
  return !settings.marksOn && !settings.numbersOn && !settings.xrayOn;
}

std::string CheckShortReadsAgree(std::string_view source, const Settings& settings) {
  try {
    ReindentResult whole = ReindentMemory(source, settings);
    ShortReadSource in(source);
    CompareSink out(whole.output);
    MemorySink console;
    RunReindent(settings, in, out, console);
    if (out.Same() && console.bytes == whole.console) return "";
    return DescribeSettings(settings) + ": short reads change the output from byte " +
           std::to_string(out.FirstDifference()) + " on: " + Show(out.Around(out.FirstDifference())) +
           " instead of " + Show(std::string_view(whole.output).substr(out.FirstDifference(), 120)) +
           "; standard output " + Show(console.bytes) + " / " + Show(whole.console);
  } catch (const ProgramStop& stop) {
    return DescribeSettings(settings) + ": the run stopped: " + stop.text;
  } catch (const std::exception& e) {
    return DescribeSettings(settings) + ": the run threw: " + e.what();
  }
}

namespace {

// Where two runs of the same source lay it out differently; "" when they
// agree. Lines without text carry no indentation and are not compared. When
// the checker read a copy-through into one output and not into the other
// (the letters "END." can stand in a comment, and a copied line can look
// like a re-indented one), only the lines before the first copy compare.
std::string CompareLayouts(const OutputCheck& a, const std::string& aName, const OutputCheck& b,
                           const std::string& bName) {
  std::size_t common = std::min(a.columns.size(), b.columns.size());
  if (a.linesBeforeCopy == b.linesBeforeCopy) {
    if (a.columns.size() != b.columns.size())
      return bName + " and " + aName + " disagree on which lines are re-indented";
  } else {
    common = std::min({common, a.linesBeforeCopy, b.linesBeforeCopy});
  }
  for (std::size_t i = 0; i < common; ++i)
    if (a.columns[i] >= 0 && b.columns[i] >= 0 && a.columns[i] != b.columns[i])
      return bName + " indents re-indented line " + std::to_string(i + 1) + " by " +
             std::to_string(b.columns[i]) + " columns, " + aName + " by " +
             std::to_string(a.columns[i]);
  return "";
}

// CheckReindentProperties, handing back the layout of the first pass.
std::string PropertiesOf(std::string_view source, const Settings& settings, OutputCheck& layout,
                         bool stable) {
  // Runs the engine; "" or why it did not complete.
  auto run = [&](std::string_view input, ByteSink& out, ByteSink& console) -> std::string {
    try {
      MemorySource in(input);
      RunReindent(settings, in, out, console);
      return "";
    } catch (const ProgramStop& stop) {
      return "the run stopped: " + stop.text;
    } catch (const std::exception& e) {
      return std::string("the run threw: ") + e.what();
    }
  };
  MemorySink output, console;
  std::string error = run(source, output, console);
  if (!error.empty()) return DescribeSettings(settings) + ": " + error;
  OutputCheck check = CheckReindentOutput(source, settings, output.bytes, console.bytes);
  if (!check.error.empty()) return DescribeSettings(settings) + ": " + check.error;
  layout = check;
  // One output is not stable by definition: form feeds that the output
  // writes side by side (see OutputCheck). No other output may change.
  if (!stable || !ReindentIsIdempotent(settings) || check.formFeedsJoin) return "";
  // The second pass is compared as it is written, so that a huge output is
  // never held twice.
  CompareSink again(output.bytes);
  MemorySink console2;
  error = run(output.bytes, again, console2);
  if (!error.empty()) return DescribeSettings(settings) + ", second pass: " + error;
  if (again.Same() && console2.bytes == console.bytes) return "";
  std::string_view first = output.bytes;
  std::size_t at = again.FirstDifference();
  std::size_t lineStart = at == 0 ? std::string_view::npos : first.rfind('\n', at - 1);
  lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  auto line = static_cast<std::size_t>(
                  std::count(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n')) +
              1;
  return DescribeSettings(settings) + ": re-indenting the output changes it, from output line " +
         std::to_string(line) + ", byte " + std::to_string(at) + "\n  first pass:  " +
         Show(first.substr(lineStart, 200)) + "\n  second pass: " + Show(again.Around(lineStart)) +
         "\n  standard output: " + Show(console.bytes) + " / " + Show(console2.bytes);
}

}  // namespace

std::string CheckReindentProperties(std::string_view source, const Settings& settings,
                                    bool stable) {
  OutputCheck layout;
  return PropertiesOf(source, settings, layout, stable);
}

std::string CheckAllOptionSets(std::string_view source, Dialect dialect, bool stable) {
  std::string problems;
  OutputCheck reference;
  std::string referenceName;
  for (const OptionSet& set : InvariantOptionSets(dialect)) {
    OutputCheck layout;
    std::string problem = PropertiesOf(source, set.settings, layout, stable);
    if (!problem.empty()) {
      problems += problem + "\n";
      continue;
    }
    if (set.settings.NoIndentation()) continue;
    if (referenceName.empty()) {
      reference = std::move(layout);
      referenceName = set.name;
      continue;
    }
    problem = CompareLayouts(reference, referenceName, layout, set.name);
    if (!problem.empty()) problems += DescribeSettings(set.settings) + ": " + problem + "\n";
  }
  return problems;
}

}  // namespace nivelo
