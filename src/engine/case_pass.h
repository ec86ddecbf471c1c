// The case conversion pass: before a line is scanned, the letters of its
// words are rewritten in place, keywords to one case and all other words to
// another, as the settings ask. Text inside comments and strings is never
// converted; a comment or string left open at the end of a line stays open
// for the next one.
#pragma once


#include "base/settings.h"
#include "keywords/keyword_table.h"

namespace nivelo {

struct LineReader;

/// What the case pass carries from one line to the next.
struct CasePassState {
  bool casePassOpen = false;  ///< A comment or string is open for the case pass.
  char casePassCloser = ' ';  ///< What closes it: ')' for "*)", '>' for "*>", '}', quote.
};

/// Converts the case of the words of the current line as the settings ask.
void CaseConversionPass(LineReader& reader, const KeywordTable& table, const Settings& settings);

/// The case conversion pass of the Free Pascal dialect.
void ObjFpcCaseConversionPass(LineReader& reader, const KeywordTable& table,
                              const Settings& settings);

}  // namespace nivelo
