// The layout pass: source widths, the line classifier and the placement of
// the lines the engine cannot reason about.
//
// The classifier's scanner is deliberately simpler than the engine's. It
// knows strings, comments, words, numbers and single characters, and carries
// three things from line to line: an open comment, the bracket depth and an
// open ASM block. That is all it needs to tell a comment body, a
// continuation or an ASM line from a line of code.
#include "engine/layout_pass.h"

#include <algorithm>
#include <cstring>

#include "base/byte_scan.h"
#include "engine/layout_words.h"

namespace nivelo {

std::int64_t SourceWidth(std::string_view line) {
  std::int64_t width = 0;
  for (char c : line) {
    if (c == ' ') {
      ++width;
    } else if (c == '\t') {
      width = (width / 8 + 1) * 8;
    } else {
      break;
    }
  }
  return width;
}

bool SourceLineCursor::Next(std::string_view& line) {
  if (!havePending_) {
    const std::size_t size = text_.size();
    if (pos_ >= size || text_[pos_] == '\x1a') return false;
    // One line as read, up to its line end or a Ctrl-Z.
    const std::size_t end = static_cast<std::size_t>(
        FindLineEnd(text_.data() + pos_, text_.data() + size) - text_.data());
    pending_ = text_.substr(pos_, end - pos_);
    havePending_ = true;
    if (end < size && text_[end] != '\x1a') {
      pos_ = end + 1;
      if (text_[end] == '\r' && pos_ < size && text_[pos_] == '\n') ++pos_;
    } else {
      pos_ = size;
    }
  }
  // A form feed cuts the line; what follows the run of form feeds is a
  // line of its own, even when it is empty.
  const std::size_t ff = pending_.find('\f');
  if (ff == std::string_view::npos) {
    line = pending_;
    havePending_ = false;
    return true;
  }
  line = pending_.substr(0, ff);
  std::size_t rest = ff;
  while (rest < pending_.size() && pending_[rest] == '\f') ++rest;
  pending_ = pending_.substr(rest);
  return true;
}

std::vector<std::string_view> SplitSourceLines(std::string_view text) {
  std::vector<std::string_view> lines;
  SourceLineCursor cursor(text);
  for (std::string_view line; cursor.Next(line);) lines.push_back(line);
  return lines;
}

namespace {

using layout_words::LayoutWord;
using layout_words::Token;
using layout_words::TokenScanner;

// The words that never begin a continuation: a line that starts with one of
// them is code even after a line that does not end.
bool StartsOwnLine(LayoutWord w) {
  switch (w) {
    case LayoutWord::Begin: case LayoutWord::End: case LayoutWord::Else:
    case LayoutWord::Until: case LayoutWord::Except: case LayoutWord::Finally:
    case LayoutWord::Try: case LayoutWord::Repeat: case LayoutWord::Asm:
    case LayoutWord::Uses: case LayoutWord::Const: case LayoutWord::Type:
    case LayoutWord::Var: case LayoutWord::Label: case LayoutWord::Resourcestring:
    case LayoutWord::Threadvar: case LayoutWord::Exports: case LayoutWord::Procedure:
    case LayoutWord::Function: case LayoutWord::Constructor: case LayoutWord::Destructor:
    case LayoutWord::Operator: case LayoutWord::Private: case LayoutWord::Protected:
    case LayoutWord::Public: case LayoutWord::Published: case LayoutWord::Strict:
    case LayoutWord::Automated: case LayoutWord::Unit: case LayoutWord::Program:
    case LayoutWord::Library: case LayoutWord::Interface: case LayoutWord::Implementation:
    case LayoutWord::Initialization: case LayoutWord::Finalization:
      return true;
    default:
      return false;
  }
}

// The words that end a line when they are its last token.
bool EndsLine(LayoutWord w) {
  switch (w) {
    case LayoutWord::Begin: case LayoutWord::End: case LayoutWord::Then:
    case LayoutWord::Do: case LayoutWord::Else: case LayoutWord::Of:
    case LayoutWord::Repeat: case LayoutWord::Try: case LayoutWord::Except:
    case LayoutWord::Finally: case LayoutWord::Asm: case LayoutWord::Record:
    case LayoutWord::Class: case LayoutWord::Object: case LayoutWord::Interface:
    case LayoutWord::Dispinterface: case LayoutWord::Implementation:
    case LayoutWord::Initialization: case LayoutWord::Finalization: case LayoutWord::Uses:
    case LayoutWord::Const: case LayoutWord::Type: case LayoutWord::Var:
    case LayoutWord::Label: case LayoutWord::Resourcestring: case LayoutWord::Threadvar:
    case LayoutWord::Exports: case LayoutWord::Private: case LayoutWord::Protected:
    case LayoutWord::Public: case LayoutWord::Published: case LayoutWord::Automated:
    case LayoutWord::Otherwise:
      return true;
    default:
      return false;
  }
}

// The words that open the body of a class-like type.
bool IsBodyWord(LayoutWord w) {
  switch (w) {
    case LayoutWord::Class: case LayoutWord::Object: case LayoutWord::Interface:
    case LayoutWord::Dispinterface: case LayoutWord::Cppclass: case LayoutWord::Objcclass:
    case LayoutWord::Objcprotocol: case LayoutWord::Objccategory:
      return true;
    default:
      return false;
  }
}

// The words that, starting a line of code, show a whole unit or program.
bool NamesAWhole(LayoutWord w) {
  switch (w) {
    case LayoutWord::Unit: case LayoutWord::Program: case LayoutWord::Library:
    case LayoutWord::Interface: case LayoutWord::Implementation:
    case LayoutWord::Initialization: case LayoutWord::Finalization:
      return true;
    default:
      return false;
  }
}

// What the classifier learns from the tokens of one line.
struct LineTokens {
  bool any = false;       // the line has a token
  Token first;            // its first token
  Token last;             // its last token
  bool bodyOpens = false;   // a body word after "=" or PACKED, not "of", no ";" after it
  bool helper = false;      // HELPER right after TYPE, RECORD or CLASS
  bool firstInAsm = false;  // the line started inside an ASM block
};

// Follows the tokens of a line to decide whether it ends.
class EndTracker {
 public:
  void Add(const Token& t, LineTokens& line) {
    if (bodyJustSeen_) {
      bodyJustSeen_ = false;
      if (!t.IsWord(LayoutWord::Of)) line.bodyOpens = true;
    }
    if (t.IsChar(';')) line.bodyOpens = false;
    if (IsBodyWord(t.word) && t.type == Token::Word &&
        (previous_.IsChar('=') || previous_.IsWord(LayoutWord::Packed)))
      bodyJustSeen_ = true;
    if (t.IsWord(LayoutWord::Helper) &&
        (previous_.IsWord(LayoutWord::Type) || previous_.IsWord(LayoutWord::Record) ||
         previous_.IsWord(LayoutWord::Class)))
      line.helper = true;
    previous_ = t;
  }
  void Finish(LineTokens& line) {
    if (bodyJustSeen_) line.bodyOpens = true;  // nothing follows: not "of"
  }

 private:
  bool bodyJustSeen_ = false;
  Token previous_;
};

// True when the code line whose tokens these are ends, so that the next one
// starts afresh.
bool LineEnds(const LineTokens& t) {
  if (!t.any) return true;
  const Token& last = t.last;
  if (last.IsChar(';') || last.IsChar(':') || last.IsChar('.')) return true;
  if (last.type == Token::Word && EndsLine(last.word)) return true;
  if (t.first.IsChar('[') && last.IsChar(']')) return true;
  return t.bodyOpens || t.helper;
}

// The conditional directive groups of a text, as they open and close, for
// placing their lines: a group whose every $IF, $ELSE and $ENDIF starts a
// directive line, and whose lines all stand in one column, keeps them in
// one column (the one its first line gets); such a group inside another one
// keeps its author's offset from the line of the outer group it stands in.
class DirectiveGroups {
 public:
  // A conditional met on line `line` of source width `width`; `leading`
  // when it starts a directive line.
  void Add(layout_words::Conditional conditional, std::int32_t line, std::int32_t width,
           bool leading) {
    using layout_words::Conditional;
    if (conditional == Conditional::Open) {
      Group g;
      g.open = line;
      g.width = width;
      g.openLeads = leading;
      g.allLead = leading;
      if (!open_.empty()) {
        g.parent = open_.back();
        g.parentLine = groups_[static_cast<std::size_t>(g.parent)].latest;
      }
      g.latest = line;
      groups_.push_back(std::move(g));
      open_.push_back(static_cast<std::int32_t>(groups_.size() - 1));
      return;
    }
    if (open_.empty()) return;  // opened before the text: an include's part
    Group& g = groups_[static_cast<std::size_t>(open_.back())];
    g.allLead = g.allLead && leading;
    if (leading) {
      g.lines.push_back(line);
      g.uniform = g.uniform && width == g.width;
      g.latest = line;
    }
    if (conditional == Conditional::Close) {
      g.closed = true;
      open_.pop_back();
    }
  }

  // Gives the lines of the groups their kind and reference line.
  void Finish(LineClassification& result) const {
    std::vector<std::int32_t>& anchors = result.groupAnchors;
    auto placeFrom = [&](std::int32_t line, std::int32_t from) {
      result.kinds[static_cast<std::size_t>(line)] = LineKind::GroupDirective;
      result.references[static_cast<std::size_t>(line)] = from;
      anchors.push_back(from);
    };
    for (const Group& g : groups_) {
      if (!g.closed) continue;
      if (g.allLead && g.uniform)
        for (std::int32_t line : g.lines) placeFrom(line, g.open);
      if (g.openLeads && g.parent >= 0 && g.parentLine >= 0) {
        const Group& outer = groups_[static_cast<std::size_t>(g.parent)];
        if (outer.closed && outer.allLead) placeFrom(g.open, g.parentLine);
      }
    }
    std::sort(anchors.begin(), anchors.end());
    anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
  }

 private:
  struct Group {
    std::int32_t open = -1;        // its first line
    std::int32_t width = 0;        // that line's source width
    bool openLeads = false;        // its $IF starts a directive line
    bool allLead = false;          // and so does every $ELSE and $ENDIF of it
    bool uniform = true;           // all those lines have its first line's width
    bool closed = false;           // its $ENDIF came
    std::int32_t parent = -1;      // the group around it
    std::int32_t parentLine = -1;  // that group's line it stands after
    std::int32_t latest = -1;      // its last line that starts a directive line
    std::vector<std::int32_t> lines;  // its $ELSE and $ENDIF lines
  };
  std::vector<Group> groups_;
  std::vector<std::int32_t> open_;  // the groups still open, innermost last
};

}  // namespace

LineClassification ClassifyLines(const std::vector<std::string_view>& lines,
                                 std::vector<CodeLineTokens>* codeTokens) {
  LineClassification result;
  const std::size_t count = lines.size();
  result.kinds.resize(count);
  result.widths.resize(count);
  result.references.assign(count, -1);
  // At most one entry per line: taken at once, the list never moves while it
  // grows, which would hold it twice over for a moment.
  if (codeTokens != nullptr) codeTokens->reserve(codeTokens->size() + count);

  TokenScanner scanner;
  std::int32_t lastCode = -1;        // the last code line so far
  bool lastCodeEnds = true;          // whether it ends
  bool lastCodeEndsInElse = false;   // whether its last token is ELSE
  std::int32_t commentStart = -1;    // the line the open comment began on
  std::vector<std::int32_t> waiting;  // comment lines still looking for a next code line
  DirectiveGroups groups;
  // The conditionals of the current line: what each does, and whether it
  // comes first on the line.
  std::vector<std::pair<layout_words::Conditional, bool>> conditionals;

  for (std::size_t i = 0; i < count; ++i) {
    std::string_view line = lines[i];
    const std::int64_t width = SourceWidth(line);
    result.widths[i] = static_cast<std::int32_t>(width < kWidestSource ? width : kWidestSource);
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    std::string_view text = line.substr(start);
    if (width >= 8 && !text.empty()) {
      if (line.substr(0, start).find('\t') != std::string_view::npos)
        ++result.tabMargins;
      else
        ++result.blankMargins;
    }

    bool sawCase = false;  // the word CASE on this line
    const bool startsInComment = scanner.InComment();
    const bool startsInAsm = scanner.InAsm();
    const bool startsNested = scanner.Depth() > 0;
    const std::int32_t openedOn = commentStart;
    const auto index = static_cast<std::int32_t>(i);

    LineTokens tokens;
    int tokenCount = 0;
    bool colon = false, colonBracket = false;
    bool afterColon = false;  // the token before was a ":"
    bool afterEnd = false;  // the token before was END
    EndTracker tracker;
    bool anyComment = false;
    bool firstCommentIsDirective = false;
    scanner.StartLine(text);
    for (;;) {
      layout_words::Piece piece = scanner.Next();
      if (piece.kind == layout_words::Piece::End) break;
      if (piece.kind == layout_words::Piece::CommentOpen) {
        if (piece.conditional != layout_words::Conditional::None)
          conditionals.emplace_back(piece.conditional, !anyComment && !tokens.any);
        if (!anyComment && !tokens.any) firstCommentIsDirective = piece.directive;
        anyComment = true;
        commentStart = index;
        continue;
      }
      if (piece.kind == layout_words::Piece::CommentRest) {
        anyComment = true;
        continue;
      }
      const Token& t = piece.token;
      if (!tokens.any) {
        tokens.any = true;
        tokens.first = t;
      }
      tokens.last = t;
      ++tokenCount;
      tracker.Add(t, tokens);
      if (afterColon && t.IsChar('(')) colonBracket = true;
      afterColon = t.IsChar(':');
      colon = colon || afterColon;
      if (t.IsWord(LayoutWord::Case)) sawCase = true;
      if (!result.wholeProgram) {
        if (afterEnd && t.IsChar('.')) result.wholeProgram = true;
        afterEnd = t.IsWord(LayoutWord::End);
        if (t.IsWord(LayoutWord::Begin) || t.IsWord(LayoutWord::Asm)) result.anyBlock = true;
      }
    }
    tracker.Finish(tokens);

    LineKind kind;
    if (text.empty()) {
      kind = LineKind::Blank;
    } else if (startsInComment) {
      kind = LineKind::CommentBody;
      result.references[i] = openedOn;
    } else if (!tokens.any) {
      // Nothing but comments (a line of blanks alone was taken above).
      kind = firstCommentIsDirective ? LineKind::Directive : LineKind::Comment;
      if (!anyComment) kind = LineKind::Blank;
    } else if (startsInAsm && !tokens.first.IsWord(LayoutWord::End)) {
      kind = LineKind::Asm;
    } else if (lastCode >= 0 &&
               (startsNested ||
                (!lastCodeEnds &&
                 !(tokens.first.type == Token::Word && StartsOwnLine(tokens.first.word))))) {
      kind = LineKind::Continuation;
    } else {
      kind = LineKind::Code;
    }
    result.kinds[i] = kind;
    for (const auto& [conditional, first] : conditionals)
      groups.Add(conditional, index, result.widths[i], first && kind == LineKind::Directive);
    conditionals.clear();
    if (!result.wholeProgram && kind == LineKind::Code && tokens.first.type == Token::Word &&
        NamesAWhole(tokens.first.word))
      result.wholeProgram = true;
    if (codeTokens != nullptr && (kind == LineKind::Code || kind == LineKind::Asm))
      codeTokens->push_back({tokens.first, tokens.last, tokenCount == 1, colon, colonBracket});

    if (kind == LineKind::Comment || kind == LineKind::Directive) {
      waiting.push_back(index);
    } else if (IsCodeLine(kind)) {
      if (kind != LineKind::Code) result.references[i] = lastCode;
      for (std::int32_t w : waiting) result.references[static_cast<std::size_t>(w)] = index;
      waiting.clear();
      lastCode = index;
      lastCodeEnds = LineEnds(tokens);
      if (lastCodeEndsInElse && tokens.first.IsWord(LayoutWord::If)) result.elseThenIf = true;
      lastCodeEndsInElse = tokens.last.IsWord(LayoutWord::Else);
      if (sawCase) result.anyCase = true;
    }
  }
  // Comment lines after the last code line measure from that line.
  for (std::int32_t w : waiting) result.references[static_cast<std::size_t>(w)] = lastCode;
  std::size_t code = 0, indented = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsCodeLine(result.kinds[i])) continue;
    ++code;
    if (result.widths[i] > 0) ++indented;
  }
  result.unindented = indented * 10 < code;
  groups.Finish(result);
  return result;
}

std::vector<std::int64_t> PlaceLines(const LineClassification& lines,
                                     const std::vector<std::int64_t>& engineIndent) {
  std::vector<std::int64_t> placed = engineIndent;
  PlaceLinesInPlace(lines, placed);
  return placed;
}

void PlaceLinesInPlace(const LineClassification& lines, std::vector<std::int64_t>& placed) {
  const std::size_t count = lines.kinds.size();
  placed.resize(count, 1);
  const auto& w = lines.widths;
  // Line i at its source offset from line r, never left of the outermost level.
  auto relative = [&](std::size_t i, std::size_t r) {
    return std::max<std::int64_t>(1, placed[r] + std::int64_t{w[i]} - w[r]);
  };

  // Code lines first, in order: a continuation or ASM line follows the code
  // line before it, which has its place by then.
  for (std::size_t i = 0; i < count; ++i) {
    LineKind kind = lines.kinds[i];
    if (kind != LineKind::Continuation && kind != LineKind::Asm) continue;
    std::int64_t ref = lines.references[i];
    if (ref < 0) continue;
    auto r = static_cast<std::size_t>(ref);
    // In a source with no layout of its own two flush-left lines say
    // nothing, and the engine decides; nor does a continuation land on the
    // outermost level by its offset there. An indented source is followed:
    // a table its author wrote flush left stays so.
    if (lines.unindented && w[i] == 0 && w[r] == 0) continue;
    std::int64_t f = relative(i, r);
    if (lines.unindented && kind == LineKind::Continuation && f == 1) continue;
    placed[i] = f;
  }
  // Then comment lines from the code line they belong to, and comment bodies
  // from the line their comment began on, which comes earlier.
  for (std::size_t i = 0; i < count; ++i) {
    LineKind kind = lines.kinds[i];
    std::int64_t ref = lines.references[i];
    if (ref < 0) continue;
    auto r = static_cast<std::size_t>(ref);
    if (kind == LineKind::Comment) {
      placed[i] = relative(i, r);
    } else if (kind == LineKind::Directive) {
      if (!(w[i] == 0 && w[r] == 0)) placed[i] = relative(i, r);
    } else if (kind == LineKind::CommentBody || kind == LineKind::GroupDirective) {
      placed[i] = relative(i, r);
    }
  }
}

}  // namespace nivelo
