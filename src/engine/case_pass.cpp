// Converting the case of a line's words: a walk over the line that passes
// over everything it does not act on at once, keeps track of comments and
// strings, and converts each word where it ends.
#include "engine/case_pass.h"

#include "base/byte_scan.h"
#include "base/char_class.h"
#include "engine/line_reader.h"
#include "engine/word_class.h"

namespace nivelo {
namespace {

// Converts the letters of line positions first..last to one case.
inline void ConvertRun(char* line, std::int64_t first, std::int64_t last, bool toLower) {
  while (first <= last) {
    std::int64_t n = last - first + 1 < 16 ? last - first + 1 : 16;
    ConvertCase16(line + first, static_cast<std::size_t>(n), toLower);
    first += n;
  }
}

// Converts the run of word characters that ends at lastPos, known to hold
// them from knownFrom on, so that the walk back to its start begins there.
// Position 0 holds a blank, so the walk back stops at position 1 at the
// latest.
inline void ConvertRunEndingAt(char* line, bool toLower, std::int64_t lastPos,
                               std::int64_t knownFrom) {
  const auto* text = reinterpret_cast<const unsigned char*>(line);
  std::int64_t first = knownFrom < lastPos ? knownFrom : lastPos;
  while (first > 1 && kWordChar[text[first - 1]]) --first;
  if (!kWordChar[text[first]]) return;
  ConvertRun(line, first, lastPos, toLower);
}

// The characters that open a string or comment for the case pass, in some
// dialect and followed by the right character.
bool MayOpenStringOrComment(unsigned char c) {
  return c == '(' || c == '<' || c == '{' || c == '-' || c == '\'' || c == '"';
}

}  // namespace

void CaseConversionPass(LineReader& reader, const KeywordTable& table, const Settings& settings) {
  CasePassState& state = reader.casePass;
  const bool turbo = settings.dialect == Dialect::Turbo;
  const std::int64_t length = reader.lineLength;
  // The text is read through a pointer: the sentinel blank ends every word
  // and run of digits, and every closer is searched for within the line.
  char* const line = reader.line.data();
  const auto* text = reinterpret_cast<const unsigned char*>(line);
  for (std::int64_t i = 1; i <= length; ++i) {
    if (state.casePassOpen) {
      // Inside a comment or string only its end matters: a "*" followed by
      // ")" or ">", or the closing character itself.
      const char closer = state.casePassCloser;
      const bool pair = closer == ')' || closer == '>';
      const char* from = line + i;
      const char* stop = line + length + 1;
      for (;;) {
        const char* found = FindEitherByte(from, stop, pair ? '*' : closer, pair ? '*' : closer);
        if (found == stop) return;  // still open at the end of the line
        if (!pair || found[1] == closer) {
          state.casePassOpen = false;
          i = found - line;  // the cursor moves on normally from here
          break;
        }
        from = found + 1;
      }
      continue;
    }
    // Every other character is passed over without effect; the zero byte
    // after the sentinel ends the pass at the latest.
    while (!kCasePassActive[text[i]]) ++i;
    if (i > length) break;
    unsigned char c = Fold(text[i]);
    if (IsLetter(c)) {
      // A word: its first 14 characters, upper case and blank-padded, are the
      // key. A word whose first letters and length fit no keyword is an
      // identifier without a lookup.
      const std::int64_t wordStart = i;
      const WordScan word = ClassifyWord(table, line, i);
      const bool keyword = IsCaseKeyword(table, line, i, word);
      i = word.end - 1;  // on the word's last character
      const CaseMode mode = keyword ? settings.keywordCase : settings.identifierCase;
      if (mode != CaseMode::Own) ConvertRunEndingAt(line, mode == CaseMode::Lc, i, wordStart);
      continue;
    }
    if (IsDigit(c)) {
      // The character after a run of digits is passed over unexamined (so
      // the "e" of 1e5 keeps its case), unless it may open a string or a
      // comment: passing over the quote of #13'abc' would convert the
      // string's letters and take its closing quote for an opening one.
      std::int64_t j = i;
      while (IsDigit(text[j])) ++j;
      i = MayOpenStringOrComment(text[j]) ? j - 1 : j;
      continue;
    }
    switch (c) {
      case '(':
        if (text[i + 1] == '*') {
          state.casePassOpen = true;
          state.casePassCloser = ')';
          ++i;
        }
        break;
      case '<':
        if (!turbo && text[i + 1] == '*') {
          state.casePassOpen = true;
          state.casePassCloser = '>';
          ++i;
        }
        break;
      case '\'':
      case '"':
        state.casePassOpen = true;
        state.casePassCloser = static_cast<char>(c);
        break;
      case '-':
        if (!turbo && text[i + 1] == '-') i = length;
        break;
      case '{':
        if (turbo) {
          state.casePassOpen = true;
          state.casePassCloser = '}';
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace nivelo
