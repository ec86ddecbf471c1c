// The keyword state machine: reads each word of the source, and for a
// reserved word closes and opens levels, decides when the current line is
// written, follows the part of the program the scan is in, and handles the
// words with rules of their own (headings, WITH, RECORD, the final END).
#pragma once

#include <cstdint>

#include "keywords/keyword_table.h"

namespace nivelo {

struct Run;

/// The values of `scanState`.
constexpr int PublicPart = 0;
constexpr int DeclarationPart = 1;
constexpr int StatementPart = 2;

/// The state machine's own variables.
struct KeywordMachine {
  int scanState = DeclarationPart;  ///< The part of the program the scan is in.
  int previousState = StatementPart;  ///< `scanState` before the current word.
  std::int64_t recordCount = 0;     ///< RECORD levels not yet closed by an END.
  bool inWithHeader = false;        ///< Between WITH and DO: colons are ignored.
  char word[kKeyLength] = {};       ///< The word being handled, upper case, blank-padded.
  int keywordRow = 0;               ///< The row of the last keyword lookup.
};

/// Reads the word at the scan position and acts on it.
void HandleWord(Run& run);

}  // namespace nivelo
