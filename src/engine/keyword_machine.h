// The keyword state machine: reads each word of the source, and for a
// reserved word closes and opens levels, decides when the current line is
// written, follows the part of the program the scan is in, and handles the
// words with rules of their own (headings, WITH, RECORD, the final END).
#pragma once

#include <cstdint>

#include "keywords/keyword_table.h"

namespace nivelo {

struct Run;

/// The part of the program the scan is in, with the numbers the X-ray
/// lines show.
enum ScanState : std::uint8_t {
  PublicPart = 0,       ///< The public part of a unit or module: headings without bodies.
  DeclarationPart = 1,  ///< Declarations: brackets and "<" open levels.
  StatementPart = 2,    ///< Statements, entered at BEGIN: colons open levels.
};

/// The state machine's own variables.
struct KeywordMachine {
  ScanState scanState = DeclarationPart;    ///< The part of the program the scan is in.
  ScanState previousState = StatementPart;  ///< `scanState` before the current word.
  std::int64_t recordCount = 0;     ///< RECORD levels not yet closed by an END.
  bool inWithHeader = false;        ///< Between WITH and DO: colons are ignored.
  bool inAsm = false;               ///< Inside an ASM block (Free Pascal): only END counts.
  /// Free Pascal: the CLASS before this heading word did the closing the
  /// heading would do, as its line was written at the CLASS.
  bool closedForHeading = false;
  char word[kKeyLength] = {};       ///< The word being handled, upper case, blank-padded.
  int keywordRow = 0;               ///< The row of the last keyword lookup.
};

/// Reads the word at the scan position and acts on it.
void HandleWord(Run& run);

/// HandleWord for a word at the scan position that is known to end at `end`
/// and to be a possible keyword (see ClassifyWord), in a dialect other than
/// Free Pascal.
void HandleCandidateWord(Run& run, std::int64_t end);

/// Closes every statement level on top of the stack (at ";", at a colon in
/// the statement part and at the words that end a statement).
void EndStatement(Run& run);

}  // namespace nivelo
