// The case conversion pass of the Free Pascal dialect. It is the TURBO pass
// with three differences: "//" ends the line's words, a name escaped with
// "&" or begun with "_" is an identifier whatever its letters spell, and a
// string never runs past the end of its line.
#include <cstring>

#include "base/byte_scan.h"
#include "base/char_class.h"
#include "engine/case_pass.h"
#include "engine/line_reader.h"
#include "engine/word_class.h"

namespace nivelo {
namespace {

// Converts the letters of line positions first..last to one case.
void ConvertSpan(char* line, std::int64_t first, std::int64_t last, bool toLower) {
  for (std::int64_t i = first; i <= last; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (toLower) {
      if (c >= 'A' && c <= 'Z') line[i] = static_cast<char>(c + 32);
    } else if (c >= 'a' && c <= 'z') {
      line[i] = static_cast<char>(c - 32);
    }
  }
}

// Converts the run of word characters that ends at lastPos, walking back
// from knownFrom over the word characters before it.
void ConvertEndingAt(char* line, bool toLower, std::int64_t lastPos, std::int64_t knownFrom) {
  const auto* text = reinterpret_cast<const unsigned char*>(line);
  std::int64_t first = knownFrom < lastPos ? knownFrom : lastPos;
  while (first > 1 && kWordChar[text[first - 1]]) --first;
  if (!kWordChar[text[first]]) return;
  ConvertSpan(line, first, lastPos, toLower);
}

bool MayOpenStringOrComment(unsigned char c) {
  return c == '(' || c == '{' || c == '/' || c == '\'' || c == '"';
}

}  // namespace

void ObjFpcCaseConversionPass(LineReader& reader, const KeywordTable& table,
                              const Settings& settings) {
  const std::int64_t length = reader.lineLength;
  char* const line = reader.line.data();
  const auto* text = reinterpret_cast<const unsigned char*>(line);
  const CaseMode identifiers = settings.identifierCase;
  for (std::int64_t i = 1; i <= length; ++i) {
    if (reader.casePass.casePassOpen) {
      const char closer = reader.casePass.casePassCloser;
      const bool pair = closer == ')';
      const char* from = line + i;
      const char* stop = line + length + 1;
      bool closed = false;
      for (;;) {
        const char* found = FindEitherByte(from, stop, pair ? '*' : closer, pair ? '*' : closer);
        if (found == stop) break;
        if (!pair || found[1] == closer) {
          reader.casePass.casePassOpen = false;
          i = found - line;
          closed = true;
          break;
        }
        from = found + 1;
      }
      if (!closed) break;  // still open at the end of the line
      continue;
    }
    unsigned char c = Fold(text[i]);
    if (IsLetter(c)) {
      const std::int64_t wordStart = i;
      const WordScan word = ClassifyWord(table, line, i);
      const bool keyword = IsCaseKeyword(table, line, i, word);
      i = word.end - 1;
      const CaseMode mode = keyword ? settings.keywordCase : identifiers;
      if (mode != CaseMode::Own) ConvertEndingAt(line, mode == CaseMode::Lc, i, wordStart);
      continue;
    }
    if (IsDigit(c)) {
      std::int64_t j = i;
      while (IsDigit(text[j])) ++j;
      i = MayOpenStringOrComment(text[j]) ? j - 1 : j;
      continue;
    }
    switch (c) {
      case '_':
      case '&':
        if (kWordChar[text[i + 1]]) {
          // An identifier, whatever its letters spell: the cursor ends on
          // its last character.
          std::int64_t end = i + 1;
          while (kWordChar[text[end]]) ++end;
          if (identifiers != CaseMode::Own)
            ConvertSpan(line, i + 1, end - 1, identifiers == CaseMode::Lc);
          i = end - 1;
        }
        break;
      case '(':
        if (text[i + 1] == '*') {
          reader.casePass.casePassOpen = true;
          reader.casePass.casePassCloser = ')';
          ++i;
        }
        break;
      case '\'':
      case '"':
        reader.casePass.casePassOpen = true;
        reader.casePass.casePassCloser = static_cast<char>(c);
        break;
      case '/':
        if (text[i + 1] == '/') i = length;
        break;
      case '{':
        reader.casePass.casePassOpen = true;
        reader.casePass.casePassCloser = '}';
        break;
      default:
        break;
    }
  }
  // A string never spans lines.
  if (reader.casePass.casePassOpen && (reader.casePass.casePassCloser == '\'' || reader.casePass.casePassCloser == '"'))
    reader.casePass.casePassOpen = false;
}

}  // namespace nivelo
