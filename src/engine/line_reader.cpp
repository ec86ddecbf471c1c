// Reading source lines and the case conversion pass.
//
// A line ends at CR LF, a lone CR or a lone LF; a Ctrl-Z ends the text. The
// first line end of the source decides whether the output is written with
// LF or with CR LF line ends.
#include "engine/line_reader.h"

#include <cstring>

#include "base/byte_scan.h"
#include "base/char_class.h"
#include "engine/run.h"
#include "engine/word_class.h"

namespace nivelo {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

// Room after the zero byte of the LineBuffer for the operations that read
// and write sixteen bytes at a time from a position within the line.
constexpr std::size_t kLineSlack = 16;
constexpr char kCtrlZ = 26;

// Makes sure unread bytes are in the block; false at the physical end.
bool FillBlock(LineReader& reader) {
  if (reader.blockPos < reader.blockEnd) return true;
  if (reader.textEnded) return false;
  reader.blockPos = 0;
  reader.blockEnd = reader.source->Read(reader.block.data(), kBlockSize);
  if (reader.blockEnd == 0) reader.textEnded = true;
  return reader.blockEnd != 0;
}

}  // namespace

void OpenLineReader(LineReader& reader, ByteSource& source) {
  reader.source = &source;
  reader.block.resize(kBlockSize + kChunkSlack);  // a line is copied out in chunks
  reader.line.assign(3 + kLineSlack, ' ');
  reader.line[2] = '\0';
}

bool AtEndOfText(LineReader& reader) {
  if (!FillBlock(reader)) return true;
  if (reader.block[reader.blockPos] == kCtrlZ) reader.textEnded = true;
  return reader.textEnded;
}

void ReadRawLine(LineReader& reader, std::string& out) {
  out.clear();
  while (!reader.textEnded && FillBlock(reader)) {
    const char* begin = reader.block.data() + reader.blockPos;
    const char* end = reader.block.data() + reader.blockEnd;
    const char* stop = FindLineEnd(begin, end);
    out.append(begin, static_cast<std::size_t>(stop - begin));
    reader.blockPos += static_cast<std::size_t>(stop - begin);
    if (stop == end) continue;
    if (*stop == kCtrlZ) {
      reader.textEnded = true;
      return;
    }
    char lineEnd = *stop;
    ++reader.blockPos;
    if (lineEnd == '\r' && FillBlock(reader) && reader.block[reader.blockPos] == '\n')
      ++reader.blockPos;
    if (!reader.lineEndSeen) {
      reader.lineEndSeen = true;
      reader.lfMode = lineEnd == '\n';
    }
    return;
  }
}

namespace {

// Takes the next line straight from the block when the block holds all of it
// and its line end, and the line has no form feed: the common case, with no
// copy. Anything else is left to ReadRawLine, and nothing is consumed then.
bool TakeLineInBlock(LineReader& reader, const char*& text, std::size_t& size) {
  if (reader.textEnded || reader.blockPos >= reader.blockEnd) return false;
  const char* begin = reader.block.data() + reader.blockPos;
  const char* end = reader.block.data() + reader.blockEnd;
  const char* stop = FindLineEndOrFormFeed(begin, end);
  if (stop == end || *stop == '\f') return false;
  std::size_t used = static_cast<std::size_t>(stop - begin);
  if (*stop == kCtrlZ) {
    reader.textEnded = true;
  } else if (*stop == '\n') {
    ++used;
  } else {
    // A CR: whether an LF follows must be seen without reading a new block.
    if (stop + 1 == end) return false;
    used += stop[1] == '\n' ? 2 : 1;
  }
  if (*stop != kCtrlZ && !reader.lineEndSeen) {
    reader.lineEndSeen = true;
    reader.lfMode = *stop == '\n';
  }
  text = begin;
  size = static_cast<std::size_t>(stop - begin);
  reader.blockPos += used;
  return true;
}

// Converts the letters of line positions first..last to one case.
inline void ConvertRun(char* line, std::int64_t first, std::int64_t last, bool toLower) {
  while (first <= last) {
    std::int64_t n = last - first + 1 < 16 ? last - first + 1 : 16;
    ConvertCase16(line + first, static_cast<std::size_t>(n), toLower);
    first += n;
  }
}

// Converts the run of word characters that ends at lastPos, known to hold
// them from knownFrom on, so that the walk back to its start begins there:
// ConvertWordCase, with what the case pass knows of the word. Position 0
// holds a blank, so the walk back stops at position 1 at the latest.
inline void ConvertRunEndingAt(char* line, bool toLower, std::int64_t lastPos,
                               std::int64_t knownFrom) {
  const auto* text = reinterpret_cast<const unsigned char*>(line);
  std::int64_t first = knownFrom < lastPos ? knownFrom : lastPos;
  while (first > 1 && kWordChar[text[first - 1]]) --first;
  if (!kWordChar[text[first]]) return;
  ConvertRun(line, first, lastPos, toLower);
}

}  // namespace

void ReadNextLine(Run& run) {
  LineReader& reader = run.reader;
  reader.lineLength = 0;
  run.stack.anchorPos = 0;
  run.cursor.linePending = true;

  const char* text = nullptr;
  std::size_t size = 0;
  bool inBlock = false;  // then it has no form feed, and room after it
  if (reader.formFeedPending) {
    reader.raw.swap(reader.formFeedRest);
    reader.formFeedPending = false;
    text = reader.raw.data();
    size = reader.raw.size();
  } else if (TakeLineInBlock(reader, text, size)) {
    inBlock = true;
  } else {
    ReadRawLine(reader, reader.raw);
    text = reader.raw.data();
    size = reader.raw.size();
  }

  // A form feed cuts the line; the text after the run of form feeds is the
  // next line. The rest is copied before anything else is read.
  if (const void* ff = inBlock ? nullptr : std::memchr(text, '\f', size)) {
    std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(ff) - text);
    std::size_t rest = cut;
    while (rest < size && text[rest] == '\f') ++rest;
    if (text == reader.raw.data()) {
      reader.formFeedRest.assign(reader.raw, rest, std::string::npos);
    } else {
      reader.formFeedRest.assign(text + rest, size - rest);
    }
    reader.formFeedPending = true;
    size = cut;
  }

  std::size_t start = 0;
  if (!run.settings.keepOwnIndent)
    start = static_cast<std::size_t>(SkipBlanksAndTabs(text, text + size) - text);
  std::size_t end = size;
  while (end > start && text[end - 1] == ' ') --end;

  // The buffer only grows: a long line leaves room for the ones after it.
  std::size_t length = end - start;
  if (reader.line.size() < length + 3 + kLineSlack) reader.line.resize(length + 3 + kLineSlack);
  char* line = &reader.line[0];
  line[0] = ' ';
  if (inBlock)
    CopyInChunks(line + 1, text + start, length);
  else
    std::memcpy(line + 1, text + start, length);
  line[length + 1] = ' ';
  line[length + 2] = '\0';
  reader.lineLength = static_cast<std::int64_t>(length);

  if (run.settings.keywordCase != CaseMode::Own || run.settings.identifierCase != CaseMode::Own)
    CaseConversionPass(reader, run.keywords, run.settings);
}

namespace {

// The characters that open a string or comment for the case pass, in some
// dialect and followed by the right character.
bool MayOpenStringOrComment(unsigned char c) {
  return c == '(' || c == '<' || c == '{' || c == '-' || c == '\'' || c == '"';
}

}  // namespace

void CaseConversionPass(LineReader& reader, const KeywordTable& table, const Settings& settings) {
  const bool turbo = settings.dialect == Dialect::Turbo;
  const std::int64_t length = reader.lineLength;
  // The text is read through a pointer: the sentinel blank ends every word
  // and run of digits, and every closer is searched for within the line.
  char* const line = &reader.line[0];
  const auto* text = reinterpret_cast<const unsigned char*>(line);
  for (std::int64_t i = 1; i <= length; ++i) {
    if (reader.casePassOpen) {
      // Inside a comment or string only its end matters: a "*" followed by
      // ")" or ">", or the closing character itself.
      const char closer = reader.casePassCloser;
      const bool pair = closer == ')' || closer == '>';
      const char* from = line + i;
      const char* stop = line + length + 1;
      for (;;) {
        const char* found = FindEitherByte(from, stop, pair ? '*' : closer, pair ? '*' : closer);
        if (found == stop) return;  // still open at the end of the line
        if (!pair || found[1] == closer) {
          reader.casePassOpen = false;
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
      bool keyword = false;
      if (word.kind != WordKind::Identifier) {
        const std::int64_t count = word.end - i;
        const std::int64_t keyLength = count < kKeyLength ? count : kKeyLength;
        char key[kKeyLength];
        MakeUpperKey(line + i, static_cast<std::size_t>(keyLength), key, kKeyLength);
        int row = 0;
        keyword = LookupKeyword(table, key, row);
      }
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
          reader.casePassOpen = true;
          reader.casePassCloser = ')';
          ++i;
        }
        break;
      case '<':
        if (!turbo && text[i + 1] == '*') {
          reader.casePassOpen = true;
          reader.casePassCloser = '>';
          ++i;
        }
        break;
      case '\'':
      case '"':
        reader.casePassOpen = true;
        reader.casePassCloser = static_cast<char>(c);
        break;
      case '-':
        if (!turbo && text[i + 1] == '-') i = length;
        break;
      case '{':
        if (turbo) {
          reader.casePassOpen = true;
          reader.casePassCloser = '}';
        }
        break;
      default:
        break;
    }
  }
}

void ConvertWordCase(LineReader& reader, bool toLower, std::int64_t lastPos) {
  ConvertRunEndingAt(&reader.line[0], toLower, lastPos, lastPos);
}

}  // namespace nivelo
