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
  const std::size_t size = text_.size();
  // After a run of form feeds the rest of the line is a line of its own,
  // even when it is empty; otherwise the text ends at its end or a Ctrl-Z.
  if (!afterFormFeed_ && (pos_ >= size || text_[pos_] == kCtrlZ)) return false;
  const char* begin = text_.data() + pos_;
  const char* end = text_.data() + size;
  const char* stop = FindLineEndOrFormFeed(begin, end);
  line = std::string_view(begin, static_cast<std::size_t>(stop - begin));
  if (stop < end && *stop == '\f') {
    while (stop < end && *stop == '\f') ++stop;
    pos_ = static_cast<std::size_t>(stop - text_.data());
    afterFormFeed_ = true;
    return true;
  }
  afterFormFeed_ = false;
  if (stop == end || *stop == kCtrlZ) {
    pos_ = size;
  } else {
    pos_ = static_cast<std::size_t>(stop - text_.data()) + 1;
    if (*stop == '\r' && pos_ < size && text_[pos_] == '\n') ++pos_;
  }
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

}  // namespace

namespace {

// The conditional directive groups of a text, as they open and close, for
// placing their lines: a group whose every $IF, $ELSE and $ENDIF starts a
// directive line, and whose lines all stand in one column, keeps them in
// one column (the one its first line gets); such a group inside another one
// keeps its author's offset from the line of the outer group it stands in.
class DirectiveGroups {
 public:
  // A conditional met on line `line` of source width `width`; `leading`
  // when it starts a directive line. The lines of `result` that a group
  // places are given their kind and reference when its outermost group
  // closes: what the groups hold is then let go of.
  void Add(layout_words::Conditional conditional, std::int32_t line, std::int32_t width,
           bool leading, LineClassification& result) {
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
      // Its lines are chained in one list for all the groups.
      const auto at = static_cast<std::int32_t>(lines_.size());
      lines_.push_back({line, -1});
      if (g.lastLine >= 0)
        lines_[static_cast<std::size_t>(g.lastLine)].next = at;
      else
        g.firstLine = at;
      g.lastLine = at;
      g.uniform = g.uniform && width == g.width;
      g.latest = line;
    }
    if (conditional == Conditional::Close) {
      g.closed = true;
      open_.pop_back();
      if (open_.empty()) Place(result);
    }
  }

  // Gives the lines of the groups still held, and the lines of those before,
  // their kind and reference line, in order.
  void Finish(LineClassification& result) {
    Place(result);
    std::vector<std::int32_t>& anchors = result.groupAnchors;
    std::sort(anchors.begin(), anchors.end());
    anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
    // A line placed from two lines keeps the one given last, as it would
    // overwrite a reference.
    auto& refs = result.groupReferences;
    std::stable_sort(refs.begin(), refs.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::pair<std::int32_t, std::int32_t>> last;
    for (const auto& r : refs) {
      if (!last.empty() && last.back().first == r.first)
        last.back() = r;
      else
        last.push_back(r);
    }
    refs.swap(last);
    // The last line each anchor places.
    result.groupAnchorLastUse.assign(anchors.size(), -1);
    for (const auto& [line, from] : refs) {
      const auto at = std::lower_bound(anchors.begin(), anchors.end(), from) - anchors.begin();
      auto& lastUse = result.groupAnchorLastUse[static_cast<std::size_t>(at)];
      lastUse = std::max(lastUse, line);
    }
  }

 private:
  // Gives the lines of the groups held their kind and reference line, and
  // lets go of the groups.
  void Place(LineClassification& result) {
    auto placeFrom = [&](std::int32_t line, std::int32_t from) {
      result.kinds[static_cast<std::size_t>(line)] = LineKind::GroupDirective;
      result.groupReferences.emplace_back(line, from);
      result.groupAnchors.push_back(from);
    };
    for (const Group& g : groups_) {
      if (!g.closed) continue;
      if (g.allLead && g.uniform)
        for (std::int32_t k = g.firstLine; k >= 0; k = lines_[static_cast<std::size_t>(k)].next)
          placeFrom(lines_[static_cast<std::size_t>(k)].line, g.open);
      if (g.openLeads && g.parent >= 0 && g.parentLine >= 0) {
        const Group& outer = groups_[static_cast<std::size_t>(g.parent)];
        if (outer.closed && outer.allLead) placeFrom(g.open, g.parentLine);
      }
    }
    std::vector<Group>().swap(groups_);
    std::vector<Line>().swap(lines_);
  }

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
    std::int32_t firstLine = -1;   // its $ELSE and $ENDIF lines: the first in lines_,
    std::int32_t lastLine = -1;    // and the last
  };
  // A line of a group, and the next of the same group in lines_ (-1: none).
  struct Line {
    std::int32_t line;
    std::int32_t next;
  };
  std::vector<Group> groups_;
  std::vector<Line> lines_;
  std::vector<std::int32_t> open_;  // the groups still open, innermost last
};

// Sorts lines into kinds one after another, carrying what stays open from
// one line to the next.
class Classifier {
 public:
  explicit Classifier(CodeTokenList* codeTokens) : codeTokens_(codeTokens) {}

  // Makes room for `lines` lines.
  void Reserve(std::size_t lines) {
    result_.kinds.reserve(lines);
    result_.widths.Reserve(lines);
    result_.openers.reserve(lines / 64 + 1);
    // At most one entry per line: taken at once, the list never moves while
    // it grows, which would hold it twice over for a moment.
    if (codeTokens_ != nullptr) codeTokens_->reserve(codeTokens_->size() + lines);
  }

  void Add(std::string_view line);

  LineClassification Finish() {
    if (waiting_ > result_.waitingAtMost) result_.waitingAtMost = waiting_;
    result_.anyCode = lastCode_ >= 0;
    result_.unindented = indentedCode_ * 10 < codeLines_;
    groups_.Finish(result_);
    return std::move(result_);
  }

 private:
  CodeTokenList* codeTokens_;
  LineClassification result_;
  TokenScanner scanner_;
  std::size_t next_ = 0;              // the next line
  std::int64_t lastCode_ = -1;        // the last code line so far
  bool lastCodeEnds_ = true;          // whether it ends
  bool lastCodeEndsInElse_ = false;   // whether its last token is ELSE
  std::size_t waiting_ = 0;           // comment lines since the last code line
  std::size_t codeLines_ = 0;         // the code lines so far
  std::size_t indentedCode_ = 0;      // those of them indented at all
  DirectiveGroups groups_;
  // The conditionals of the current line: what each does, and whether it
  // comes first on the line.
  std::vector<std::pair<layout_words::Conditional, bool>> conditionals_;
};

void Classifier::Add(std::string_view line) {
  const std::size_t index = next_++;
  if (line.size() > result_.longestLine) result_.longestLine = line.size();
  // The width of the leading blanks and tabs, as SourceWidth reads it, and
  // where the text after them starts.
  std::int64_t width = 0;
  std::size_t start = 0;
  for (; start < line.size(); ++start) {
    if (line[start] == ' ') {
      ++width;
    } else if (line[start] == '\t') {
      width = (width / 8 + 1) * 8;
    } else {
      break;
    }
  }
  std::string_view text = line.substr(start);
  if (width >= 8 && !text.empty()) {
    if (line.substr(0, start).find('\t') != std::string_view::npos)
      ++result_.tabMargins;
    else
      ++result_.blankMargins;
  }

  bool sawCase = false;  // the word CASE on this line
  const bool startsInComment = scanner_.InComment();
  const bool startsInAsm = scanner_.InAsm();
  const bool startsNested = scanner_.Depth() > 0;

  LineTokens tokens;
  int tokenCount = 0;
  bool colon = false, colonBracket = false;
  bool afterColon = false;  // the token before was a ":"
  bool afterEnd = false;  // the token before was END
  EndTracker tracker;
  bool anyComment = false;
  bool opensComment = false;
  bool firstCommentIsDirective = false;
  scanner_.StartLine(text);
  for (;;) {
    layout_words::Piece piece = scanner_.Next();
    if (piece.kind == layout_words::Piece::End) break;
    if (piece.kind == layout_words::Piece::CommentOpen) {
      if (piece.conditional != layout_words::Conditional::None)
        conditionals_.emplace_back(piece.conditional, !anyComment && !tokens.any);
      if (!anyComment && !tokens.any) firstCommentIsDirective = piece.directive;
      anyComment = true;
      opensComment = true;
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
    if (!result_.wholeProgram) {
      if (afterEnd && t.IsChar('.')) result_.wholeProgram = true;
      afterEnd = t.IsWord(LayoutWord::End);
      if (t.IsWord(LayoutWord::Begin) || t.IsWord(LayoutWord::Asm)) result_.anyBlock = true;
    }
  }
  tracker.Finish(tokens);

  LineKind kind;
  if (text.empty()) {
    kind = LineKind::Blank;
  } else if (startsInComment) {
    kind = LineKind::CommentBody;
  } else if (!tokens.any) {
    // Nothing but comments (a line of blanks alone was taken above).
    kind = firstCommentIsDirective ? LineKind::Directive : LineKind::Comment;
    if (!anyComment) kind = LineKind::Blank;
  } else if (startsInAsm && !tokens.first.IsWord(LayoutWord::End)) {
    kind = LineKind::Asm;
  } else if (lastCode_ >= 0 &&
             (startsNested ||
              (!lastCodeEnds_ &&
               !(tokens.first.type == Token::Word && StartsOwnLine(tokens.first.word))))) {
    kind = LineKind::Continuation;
  } else {
    kind = LineKind::Code;
  }
  result_.kinds.push_back(kind);
  const auto shownWidth = static_cast<std::int32_t>(width < kWidestSource ? width : kWidestSource);
  result_.widths.Add(kind == LineKind::Blank, shownWidth);
  for (const auto& [conditional, first] : conditionals_)
    groups_.Add(conditional, static_cast<std::int32_t>(index), shownWidth,
                first && kind == LineKind::Directive, result_);
  conditionals_.clear();
  if (!result_.wholeProgram && kind == LineKind::Code && tokens.first.type == Token::Word &&
      NamesAWhole(tokens.first.word))
    result_.wholeProgram = true;
  if ((index & 63) == 0) result_.openers.push_back(0);
  if (opensComment) result_.openers.back() |= std::uint64_t{1} << (index & 63);
  if (codeTokens_ != nullptr && (kind == LineKind::Code || kind == LineKind::Asm))
    codeTokens_->push_back({tokens.first, tokens.last, tokenCount == 1, colon, colonBracket});

  if (kind == LineKind::Comment || kind == LineKind::Directive) {
    ++waiting_;
  } else if (IsCodeLine(kind)) {
    ++codeLines_;
    if (width > 0) ++indentedCode_;
    if (waiting_ > result_.waitingAtMost) result_.waitingAtMost = waiting_;
    waiting_ = 0;
    lastCode_ = static_cast<std::int64_t>(index);
    lastCodeEnds_ = LineEnds(tokens);
    if (lastCodeEndsInElse_ && tokens.first.IsWord(LayoutWord::If)) result_.elseThenIf = true;
    lastCodeEndsInElse_ = tokens.last.IsWord(LayoutWord::Else);
    if (sawCase) result_.anyCase = true;
  }
}

}  // namespace

LineClassification ClassifyLines(const std::vector<std::string_view>& lines,
                                 CodeTokenList* codeTokens) {
  Classifier classifier(codeTokens);
  for (std::string_view line : lines) classifier.Add(line);
  return classifier.Finish();
}

LineClassification ClassifyText(std::string_view text, CodeTokenList* codeTokens) {
  // Room for as many lines as the text can hold, made once: a record grown
  // line by line would need up to twice its room while it grows.
  const std::size_t lines = CountLineEndBytes(text.data(), text.data() + text.size()) + 1;
  Classifier classifier(codeTokens);
  classifier.Reserve(lines);
  SourceLineCursor cursor(text);
  for (std::string_view line; cursor.Next(line);) classifier.Add(line);
  return classifier.Finish();
}

std::int64_t LineClassification::ReferenceOf(std::size_t line) const {
  const std::size_t count = kinds.size();
  // The last code line before `line`, or -1.
  auto codeBefore = [&]() -> std::int64_t {
    for (std::size_t j = line; j-- > 0;)
      if (IsCodeLine(kinds[j])) return static_cast<std::int64_t>(j);
    return -1;
  };
  switch (kinds[line]) {
    case LineKind::Asm:
    case LineKind::Continuation:
      return codeBefore();
    case LineKind::Comment:
    case LineKind::Directive:
      for (std::size_t j = line + 1; j < count; ++j)
        if (IsCodeLine(kinds[j])) return static_cast<std::int64_t>(j);
      return codeBefore();
    case LineKind::CommentBody:
      for (std::size_t j = line; j-- > 0;)
        if (OpensComment(j)) return static_cast<std::int64_t>(j);
      return -1;
    case LineKind::GroupDirective:
      return GroupReferenceOf(line);
    default:
      return -1;
  }
}

std::int64_t LineClassification::GroupReferenceOf(std::size_t line) const {
  const auto at = std::lower_bound(
      groupReferences.begin(), groupReferences.end(), static_cast<std::int32_t>(line),
      [](const std::pair<std::int32_t, std::int32_t>& r, std::int32_t l) { return r.first < l; });
  return at != groupReferences.end() && at->first == static_cast<std::int32_t>(line) ? at->second
                                                                                      : -1;
}

StreamPlacer::StreamPlacer(const LineClassification& lines, const ComingCodeIndents& coming)
    : lines_(lines), coming_(coming), placing_(coming.Lines() == lines.kinds.size()) {}

std::int64_t StreamPlacer::CodePlace(LineKind kind, std::int64_t width,
                                     std::int64_t engine) const {
  const Placed& r = lastCode_;
  if (r.line < 0) return engine;
  // In a source with no layout of its own two flush-left lines say
  // nothing, and the engine decides; nor does a continuation land on the
  // outermost level by its offset there. An indented source is followed:
  // a table its author wrote flush left stays so.
  if (lines_.unindented && width == 0 && r.width == 0) return engine;
  const std::int64_t f = std::max<std::int64_t>(1, r.place + width - r.width);
  if (lines_.unindented && kind == LineKind::Continuation && f == 1) return engine;
  return f;
}

void StreamPlacer::FindNextCode(std::size_t from) {
  const std::size_t count = lines_.kinds.size();
  std::size_t text = nextText_;  // the number of line `from` + 1 among the lines with text
  for (std::size_t j = from + 1; j < count; ++j) {
    const LineKind kind = lines_.kinds[j];
    if (IsCodeLine(kind)) {
      const std::int64_t width = lines_.widths.OfText(text);
      // What the first run noted of it; a code line that ends a run of
      // comment lines is always among them.
      const std::int64_t engine = nextComing_ < coming_.Count() ? coming_[nextComing_] : 0;
      ++nextComing_;
      nextCode_ = {static_cast<std::int64_t>(j), width,
                   kind == LineKind::Code ? engine : CodePlace(kind, width, engine)};
      return;
    }
    if (kind != LineKind::Blank) ++text;
  }
  // None comes: the comment lines from here on measure from the last one.
  noMoreCode_ = true;
}

std::int64_t StreamPlacer::NextOther(std::int64_t engine) {
  const std::size_t i = next_++;
  if (!placing_ || i >= lines_.kinds.size()) return engine;
  const LineKind kind = lines_.kinds[i];
  const std::int64_t width = kind == LineKind::Blank ? 0 : lines_.widths.OfText(nextText_++);
  // Line i at its source offset from a line placed at `from` with width
  // `fromWidth`, never left of the outermost level.
  auto relative = [&](const Placed& r) {
    return std::max<std::int64_t>(1, r.place + width - r.width);
  };
  std::int64_t place = engine;
  switch (kind) {
    case LineKind::Continuation:
    case LineKind::Asm:
      place = CodePlace(kind, width, engine);
      break;
    case LineKind::Comment:
    case LineKind::Directive: {
      if (!noMoreCode_ && nextCode_.line < static_cast<std::int64_t>(i)) FindNextCode(i);
      const Placed& r = noMoreCode_ ? lastCode_ : nextCode_;
      if (r.line < 0) break;
      if (kind == LineKind::Directive && width == 0 && r.width == 0) break;
      place = relative(r);
      break;
    }
    case LineKind::CommentBody:
      if (opener_.line >= 0) place = relative(opener_);
      break;
    case LineKind::GroupDirective: {
      // From a line of its group, or of the group around it, passed before.
      const auto& refs = lines_.groupReferences;
      while (nextGroupLine_ < refs.size() &&
             refs[nextGroupLine_].first < static_cast<std::int32_t>(i))
        ++nextGroupLine_;
      if (nextGroupLine_ == refs.size()) break;
      const std::int64_t from = refs[nextGroupLine_].second;
      for (auto a = anchors_.rbegin(); a != anchors_.rend(); ++a) {
        if (a->at.line != from) continue;
        place = relative(a->at);
        break;
      }
      break;
    }
    default:
      break;
  }
  if (IsCodeLine(kind)) lastCode_ = {static_cast<std::int64_t>(i), width, place};
  if (lines_.OpensComment(i)) opener_ = {static_cast<std::int64_t>(i), width, place};
  PassAnchor(i, width, place);
  return place;
}

void StreamPlacer::PassAnchor(std::size_t i, std::int64_t width, std::int64_t place) {
  const auto& anchors = lines_.groupAnchors;
  if (nextAnchor_ < anchors.size() && anchors[nextAnchor_] == static_cast<std::int32_t>(i)) {
    anchors_.push_back(
        {{static_cast<std::int64_t>(i), width, place}, lines_.groupAnchorLastUse[nextAnchor_]});
    ++nextAnchor_;
  }
  // The anchors no line to come is placed from go, now and then, so that a
  // text of many groups holds only those under way.
  if (anchors_.size() > 2 * anchorsKept_ + 8) {
    const auto now = static_cast<std::int64_t>(i);
    anchors_.erase(std::remove_if(anchors_.begin(), anchors_.end(),
                                  [&](const Anchor& a) { return a.lastUse < now; }),
                   anchors_.end());
    anchorsKept_ = anchors_.size();
  }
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
  ComingCodeIndents coming(lines);
  for (std::int64_t e : placed) coming.Add(e);
  StreamPlacer placer(lines, coming);
  for (std::int64_t& e : placed) e = placer.Next(e);
}

}  // namespace nivelo
