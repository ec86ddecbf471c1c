// The layout pass of the Free Pascal dialect. The engine lays out the code
// it understands; the lines it cannot reason about (comment lines, the lines
// inside a comment, continuation lines, ASM lines, directive lines) keep the
// offset their author gave them from a reference line. The pass reads the
// source's own leading blanks for that, and a small scanner of its own sorts
// the lines into kinds. The classification depends only on the source, so
// the runs that try several styles on one text share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/layout_words.h"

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

/// The kinds of a text's lines, their source widths, and for each line the
/// line its placement is measured from.
struct LineClassification {
  std::vector<LineKind> kinds;         ///< One kind per line.
  /// The source width W of each line (at most kWidestSource).
  std::vector<std::int32_t> widths;
  /// The reference line of each line: the code line before (Asm,
  /// Continuation), the next code line or else the last one (Comment,
  /// Directive), the line its comment began on (CommentBody), the group's
  /// line it is placed from (GroupDirective); -1 when the line has none or
  /// needs none.
  std::vector<std::int32_t> references;
  /// The lines that GroupDirective lines are placed from, in order.
  std::vector<std::int32_t> groupAnchors;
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
  /// Under a tenth of the code lines are indented at all: the source shows
  /// no layout of its own, so two flush-left lines say nothing.
  bool unindented = false;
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
  std::size_t pos_ = 0;       // the start of the next line end's line
  std::string_view pending_;  // what follows a form feed in the line read last
  bool havePending_ = false;  // `pending_` is still to be split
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

/// Classifies the lines of a source, in order. With `codeTokens`, the
/// tokens of every Code and Asm line are kept there too, in order: they are
/// the same a scan of the line on its own finds, as such a line never
/// starts inside a comment.
LineClassification ClassifyLines(const std::vector<std::string_view>& lines,
                                 std::vector<CodeLineTokens>* codeTokens = nullptr);

/// Turns the indentation E the engine wrote every line with into the
/// indentation F the line gets (both count the outermost level as 1).
void PlaceLinesInPlace(const LineClassification& lines, std::vector<std::int64_t>& indentation);

/// The indentation F of every line from the indentation E the engine wrote
/// it with.
std::vector<std::int64_t> PlaceLines(const LineClassification& lines,
                                     const std::vector<std::int64_t>& engineIndent);

}  // namespace nivelo
