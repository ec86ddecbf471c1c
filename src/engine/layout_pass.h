// The layout pass of the Free Pascal dialect. The engine lays out the code
// it understands; the lines it cannot reason about (comment lines, the lines
// inside a comment, continuation lines, ASM lines, directive lines) keep the
// offset their author gave them from a reference line. The pass reads the
// source's own leading blanks for that, and a small scanner of its own sorts
// the lines into kinds. The classification depends only on the source, so
// the runs that try several styles on one text share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/layout_words.h"
#include "engine/packed_values.h"

namespace nivelo {

/// What a source line is, for the layout pass.
enum class LineKind : std::uint8_t {
  Blank,         ///< no text
  CommentBody,   ///< starts inside a comment
  Comment,       ///< only comments, the first one not a directive
  Directive,     ///< only comments, the first one a directive
  /// A directive line of a conditional group ($IF... $ELSE... $ENDIF) that
  /// is placed from an earlier line of the group or of the group around it.
  GroupDirective,
  Asm,           ///< starts inside an ASM block and does not begin with END
  Continuation,  ///< continues the code line before it
  Code,          ///< any other line with code
};

/// True for the kinds that hold code: Asm, Continuation and Code.
inline bool IsCodeLine(LineKind kind) {
  return kind == LineKind::Asm || kind == LineKind::Continuation || kind == LineKind::Code;
}

/// The source widths of a text's lines: a bit for each line says whether it
/// has text, and each line with text has its width in a byte when it is
/// narrower than 255 columns, so that a blank line costs a bit and a count,
/// and a line of text little more than a byte.
class LineWidths {
 public:
  /// Appends the next line: blank, or with text at `width`.
  void Add(bool blank, std::int32_t width) {
    const std::size_t line = lines_++;
    if ((line & 63) == 0) {
      textBits_.push_back(0);
      textBefore_.push_back(static_cast<std::uint32_t>(widths_.size()));
    }
    if (blank) return;
    textBits_.back() |= std::uint64_t{1} << (line & 63);
    widths_.push_back(width);
  }
  /// The width of line `line`; 0 for a blank line.
  std::int32_t operator[](std::size_t line) const {
    if ((textBits_[line >> 6] >> (line & 63) & 1) == 0) return 0;
    return OfText(TextLinesBefore(line));
  }
  /// How many lines there are.
  std::size_t size() const { return lines_; }
  /// How many of the lines before `line` have text: the number of a line
  /// with text among them.
  std::size_t TextLinesBefore(std::size_t line) const {
    const std::uint64_t below = (std::uint64_t{1} << (line & 63)) - 1;
    return textBefore_[line >> 6] +
           static_cast<std::size_t>(__builtin_popcountll(textBits_[line >> 6] & below));
  }
  /// The width of the line with text numbered `number` (from 0).
  std::int32_t OfText(std::size_t number) const {
    return static_cast<std::int32_t>(widths_[number]);
  }
  /// Makes room for `lines` lines.
  void Reserve(std::size_t lines) {
    textBits_.reserve(lines / 64 + 1);
    textBefore_.reserve(lines / 64 + 1);
  }

 private:
  std::size_t lines_ = 0;
  std::vector<std::uint64_t> textBits_;    // a bit a line: it has text
  std::vector<std::uint32_t> textBefore_;  // for each 64 lines: the lines with text before
  PackedInts<0> widths_;                   // the widths of the lines with text
};

/// The lines of a text whose first routine heading (PROCEDURE, FUNCTION,
/// CONSTRUCTOR, DESTRUCTOR or OPERATOR, not a procedural type nor a member
/// of a class body) is followed by sections but reaches no body of its own
/// (FindBodilessHeadings). Only those lines are held, in order.
class BodilessHeadings {
 public:
  BodilessHeadings() = default;
  explicit BodilessHeadings(std::vector<std::int32_t> lines) : lines_(std::move(lines)) {}
  /// True when the heading on line `line` (from 0) has no body.
  bool Has(std::int64_t line) const {
    return std::binary_search(lines_.begin(), lines_.end(), line);
  }
  /// True when no heading is without a body.
  bool empty() const { return lines_.empty(); }

 private:
  std::vector<std::int32_t> lines_;  // as the lines of group references, in order
};

/// The kinds of a text's lines, their source widths, and which lines open
/// a comment; from these follows, for each line, the line its placement is
/// measured from (ReferenceOf), without its being held.
struct LineClassification {
  std::vector<LineKind> kinds;         ///< One kind per line.
  /// The source width W of each line (at most kWidestSource; 0 when blank).
  LineWidths widths;
  /// A bit a line: the line opens a comment (any "{", "(*" or "//" on it).
  /// A comment body measures from the last such line before it.
  std::vector<std::uint64_t> openers;
  /// Each GroupDirective line with the line it is placed from, in order.
  std::vector<std::pair<std::int32_t, std::int32_t>> groupReferences;
  /// The lines that GroupDirective lines are placed from, in order, and for
  /// each the last GroupDirective line placed from it.
  std::vector<std::int32_t> groupAnchors;
  std::vector<std::int32_t> groupAnchorLastUse;
  /// Of the lines with text whose margin is 8 columns or more: those with a
  /// tab in it, and those made of blanks alone.
  std::int64_t tabMargins = 0;
  std::int64_t blankMargins = 0;
  /// Some code line that starts with IF follows a code line that ends with
  /// ELSE: only then can the place of an else-if chain's IF matter.
  bool elseThenIf = false;
  /// Some code line holds the word CASE: only then can the place of a CASE
  /// statement's labels matter.
  bool anyCase = false;
  /// The text is a whole unit, program or library: a code line starts with
  /// UNIT, PROGRAM, LIBRARY or a unit part word (INTERFACE, IMPLEMENTATION,
  /// INITIALIZATION, FINALIZATION), or an END is followed by a period.
  /// Otherwise it is a fragment of one, as an included file is.
  bool wholeProgram = false;
  /// Some code line holds BEGIN or ASM: a block of statements.
  bool anyBlock = false;
  /// For a fragment: the lines whose routine heading has no body of its
  /// own (FindBodilessHeadings); empty for a whole program.
  BodilessHeadings bodilessHeadings;
  /// Under a tenth of the code lines are indented at all: the source shows
  /// no layout of its own, so two flush-left lines say nothing.
  bool unindented = false;
  /// Some line is a code line (Asm, Continuation or Code).
  bool anyCode = false;
  /// The length of the longest line, in bytes.
  std::size_t longestLine = 0;
  /// The most comment and directive lines between two code lines (or before
  /// the first, or after the last): the most lines a run holds back, each
  /// waiting for the code line it is placed from.
  std::size_t waitingAtMost = 0;

  /// True when line `line` opens a comment.
  bool OpensComment(std::size_t line) const { return (openers[line >> 6] >> (line & 63) & 1) != 0; }
  /// The reference line of line `line`: the code line before (Asm,
  /// Continuation), the next code line or else the last one (Comment,
  /// Directive), the last line before that opens a comment (CommentBody),
  /// the group's line it is placed from (GroupDirective); -1 when the line
  /// has none or needs none. Looked for from `line` on, so it takes as long
  /// as the lines between: the runs follow the references as the lines come
  /// instead.
  std::int64_t ReferenceOf(std::size_t line) const;
  /// The line a GroupDirective line is placed from.
  std::int64_t GroupReferenceOf(std::size_t line) const;
};

/// The widest source width kept: wider leading white space counts as this
/// wide. (It is far beyond the widest margin ever written.)
inline constexpr std::int32_t kWidestSource = 1 << 30;

/// The width of a line's leading blanks and tabs as read: a blank counts 1,
/// a tab moves to the next multiple of 8.
std::int64_t SourceWidth(std::string_view line);

/// The lines of a text one after another, as the engine reads them: a line
/// ends at CR LF, a lone CR, a lone LF or a form feed (a run of them ends
/// one line), and a Ctrl-Z ends the text. A last line without a line end is
/// a line; nothing after the last line end is not. Nothing is held but a
/// place in the text, which must outlive the cursor.
class SourceLineCursor {
 public:
  explicit SourceLineCursor(std::string_view text) : text_(text) {}
  /// The next line, without its line end; false after the last.
  bool Next(std::string_view& line);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;          // where the next line starts
  bool afterFormFeed_ = false;   // the line read last ended at a run of form feeds
};

/// Splits a text into its lines, as SourceLineCursor reads them.
std::vector<std::string_view> SplitSourceLines(std::string_view text);

/// What the style seed reads off a code or ASM line: its first and last
/// token, and whether it has only the one.
struct CodeLineTokens {
  layout_words::Token first;  ///< The first token.
  layout_words::Token last;   ///< The last token.
  bool lone = false;          ///< Exactly one token.
  bool colon = false;         ///< A ":" among the tokens.
  bool colonBracket = false;  ///< A ":" right before a "(": a variant of a record.
};

/// The tokens of many code lines, in four bytes each: a token in eleven
/// bits (its type, and its word or character), then the three flags.
class CodeTokenList {
 public:
  /// Appends the tokens of the next line.
  void push_back(const CodeLineTokens& tokens) {
    packed_.push_back(Pack(tokens.first) | Pack(tokens.last) << 11 |
                      std::uint32_t{tokens.lone} << 22 | std::uint32_t{tokens.colon} << 23 |
                      std::uint32_t{tokens.colonBracket} << 24);
  }
  /// The tokens of line `k` of the list.
  CodeLineTokens operator[](std::size_t k) const {
    const std::uint32_t bits = packed_[k];
    CodeLineTokens tokens;
    tokens.first = Unpack(bits & 2047);
    tokens.last = Unpack(bits >> 11 & 2047);
    tokens.lone = (bits >> 22 & 1) != 0;
    tokens.colon = (bits >> 23 & 1) != 0;
    tokens.colonBracket = (bits >> 24 & 1) != 0;
    return tokens;
  }
  /// How many lines there are.
  std::size_t size() const { return packed_.size(); }
  /// Makes room for `n` lines.
  void reserve(std::size_t n) { packed_.reserve(n); }
  /// Removes every line and lets go of their room.
  void Release() { std::vector<std::uint32_t>().swap(packed_); }

 private:
  using Token = layout_words::Token;
  static std::uint32_t Pack(const Token& t) {
    const std::uint32_t payload = t.type == Token::Word   ? static_cast<std::uint32_t>(t.word)
                                  : t.type == Token::Char ? static_cast<unsigned char>(t.ch)
                                                          : 0u;
    return static_cast<std::uint32_t>(t.type) << 8 | payload;
  }
  static Token Unpack(std::uint32_t bits) {
    Token t;
    t.type = static_cast<Token::Type>(bits >> 8 & 7);
    if (t.type == Token::Word) t.word = static_cast<layout_words::LayoutWord>(bits & 255);
    if (t.type == Token::Char) t.ch = static_cast<char>(bits & 255);
    return t;
  }

  std::vector<std::uint32_t> packed_;
};

/// Classifies the lines of a source, in order. With `codeTokens`, the
/// tokens of every Code and Asm line are kept there too, in order: they are
/// the same a scan of the line on its own finds, as such a line never
/// starts inside a comment.
LineClassification ClassifyLines(const std::vector<std::string_view>& lines,
                                 CodeTokenList* codeTokens = nullptr);

/// The same for the lines of a text, as SourceLineCursor reads them; the
/// lines themselves are never held.
LineClassification ClassifyText(std::string_view text, CodeTokenList* codeTokens = nullptr);

/// What the run that writes a text needs of a run before it with the same
/// settings, which wrote nothing: the engine indentation of each code line
/// that comment or directive lines before it are placed from (one for each
/// run of such lines), and how many lines there were. Those comment lines
/// come before their code line, so the writing run cannot know its place
/// when it writes them; every other line it places from what it has seen.
class ComingCodeIndents {
 public:
  ComingCodeIndents() = default;
  /// Follows the lines of `lines`, which must outlive it.
  explicit ComingCodeIndents(const LineClassification& lines) : lines_(&lines) {}
  /// The next line was written with engine indentation `engine` (0 for a
  /// line that keeps its own indentation).
  void Add(std::int64_t engine) {
    const std::size_t i = next_++;
    if (i >= lines_->kinds.size()) return;
    const LineKind kind = lines_->kinds[i];
    if (kind == LineKind::Comment || kind == LineKind::Directive) {
      waiting_ = true;
    } else if (IsCodeLine(kind)) {
      if (waiting_) values_.push_back(engine);
      waiting_ = false;
      if (keepCode_ && kind == LineKind::Code) code_.push_back(engine);
    }
  }
  /// Keeps the engine indentation of every Code line too, in order (what a
  /// fragment's base is read from).
  void KeepCodeLines() { keepCode_ = true; }
  /// True when it keeps them.
  bool KeepsCodeLines() const { return keepCode_; }
  /// How many Code lines were kept.
  std::size_t CodeCount() const { return code_.size(); }
  /// The engine indentation of the `k`-th Code line.
  std::int64_t Code(std::size_t k) const { return code_[k]; }
  /// For one who follows the lines itself instead of passing each to Add:
  /// the code line after a run of comment lines came with `engine`, ...
  void AddComing(std::int64_t engine) { values_.push_back(engine); }
  /// ... a Code line came with `engine` (kept when KeepsCodeLines), ...
  void AddCode(std::int64_t engine) { code_.push_back(engine); }
  /// ... and `lines` lines came in all.
  void SetLines(std::size_t lines) { next_ = lines; }
  /// How many lines came.
  std::size_t Lines() const { return next_; }
  /// How many indentations are kept.
  std::size_t Count() const { return values_.size(); }
  /// The indentation kept `k`-th.
  std::int64_t operator[](std::size_t k) const { return values_[k]; }

 private:
  const LineClassification* lines_ = nullptr;
  std::size_t next_ = 0;    // the next line
  bool waiting_ = false;    // a comment or directive line since the last code line
  PackedInts<-1> values_;   // the indentations kept
  bool keepCode_ = false;   // every Code line's is kept too, in code_
  PackedInts<-1> code_;
};

/// The place F of each line of a run, in order, as a placing run found it,
/// most of them in a byte. The places of blank lines are held only when
/// asked for: what is read off an output's margins needs none of them.
class LinePlaces {
 public:
  LinePlaces() = default;
  /// For the lines of `lines`, which must outlive it.
  LinePlaces(const LineClassification& lines, bool blankLinesToo)
      : lines_(&lines), blankToo_(blankLinesToo) {
    std::size_t held = lines.kinds.size();
    if (!blankToo_) held -= static_cast<std::size_t>(
                        std::count(lines.kinds.begin(), lines.kinds.end(), LineKind::Blank));
    places_.reserve(held);
  }
  /// The next line was placed at `place`.
  void Add(std::int64_t place) {
    const std::size_t i = next_++;
    if (i < lines_->kinds.size() && (blankToo_ || lines_->kinds[i] != LineKind::Blank))
      places_.push_back(place);
  }
  /// How many lines came.
  std::size_t Lines() const { return next_; }
  /// True when the place of line `line` is held.
  bool Holds(std::size_t line) const {
    return line < next_ && line < lines_->kinds.size() &&
           (blankToo_ || lines_->kinds[line] != LineKind::Blank);
  }
  /// The place of line `line`, which it must hold.
  std::int64_t operator[](std::size_t line) const {
    return places_[blankToo_ ? line : lines_->widths.TextLinesBefore(line)];
  }

 private:
  const LineClassification* lines_ = nullptr;
  bool blankToo_ = false;
  std::size_t next_ = 0;     // the next line
  PackedInts<-1> places_;    // the places held, in order
};

/// Places the lines of a writing run as they come, where PlaceLines would
/// place them: from the engine indentation E of each line, what the run has
/// placed so far, and what `coming` noted of the code lines after comment
/// lines. When `coming` counted other lines than `lines` holds, every line
/// keeps the engine's place. Both must outlive it.
class StreamPlacer {
 public:
  StreamPlacer(const LineClassification& lines, const ComingCodeIndents& coming);
  /// The indentation F of the next line, which the engine wrote with E =
  /// `engine` (0 for a line that keeps its own indentation).
  std::int64_t Next(std::int64_t engine) {
    const std::size_t i = next_;
    if (placing_ && i < lines_.kinds.size()) {
      // Most lines are code or blank lines that open no comment: they
      // stand where the engine puts them.
      const LineKind kind = lines_.kinds[i];
      if ((kind == LineKind::Code || kind == LineKind::Blank) && !lines_.OpensComment(i)) {
        ++next_;
        if (kind == LineKind::Code)
          lastCode_ = {static_cast<std::int64_t>(i), lines_.widths.OfText(nextText_++), engine};
        return engine;
      }
    }
    return NextOther(engine);
  }

 private:
  // Next for any line.
  std::int64_t NextOther(std::int64_t engine);
  // A line placed: its index (-1 for none), source width and place.
  struct Placed {
    std::int64_t line = -1;
    std::int64_t width = 0;
    std::int64_t place = 0;
  };
  // The place of a continuation or ASM line of `width`, from the last code line.
  std::int64_t CodePlace(LineKind kind, std::int64_t width, std::int64_t engine) const;
  // Finds the code line after line `from` and works out its place.
  void FindNextCode(std::size_t from);

  // Takes note of line i, placed at `place`, when group directives are
  // placed from it.
  void PassAnchor(std::size_t i, std::int64_t width, std::int64_t place);

  const LineClassification& lines_;
  const ComingCodeIndents& coming_;
  bool placing_;                // the counts agree
  std::size_t next_ = 0;        // the next line
  std::size_t nextText_ = 0;    // its number among the lines with text
  std::size_t nextComing_ = 0;  // the next indentation of `coming_`
  Placed lastCode_;             // the last code line
  Placed opener_;               // the last line that opened a comment
  Placed nextCode_;             // the code line the comment lines under way measure from
  bool noMoreCode_ = false;     // no code line follows the comment lines under way
  // The group directives' anchors passed that lines to come are placed
  // from, in order, with their last such line.
  struct Anchor {
    Placed at;
    std::int64_t lastUse;
  };
  std::vector<Anchor> anchors_;
  std::size_t nextAnchor_ = 0;     // the next anchor to pass
  std::size_t anchorsKept_ = 0;    // how many anchors_ held when last thinned
  std::size_t nextGroupLine_ = 0;  // the next GroupDirective line's reference
};

/// Turns the indentation E the engine wrote every line with into the
/// indentation F the line gets (both count the outermost level as 1).
void PlaceLinesInPlace(const LineClassification& lines, std::vector<std::int64_t>& indentation);

/// The indentation F of every line from the indentation E the engine wrote
/// it with.
std::vector<std::int64_t> PlaceLines(const LineClassification& lines,
                                     const std::vector<std::int64_t>& engineIndent);

}  // namespace nivelo
