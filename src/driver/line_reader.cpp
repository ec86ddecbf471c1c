// Reading source lines and the case conversion pass.
//
// A line ends at CR LF, a lone CR or a lone LF; a Ctrl-Z ends the text. The
// first line end of the source decides whether the output is written with
// LF or with CR LF line ends.
#include "driver/line_reader.h"

#include <cstring>

#include "driver/byte_scan.h"
#include "driver/char_class.h"
#include "driver/run.h"

namespace nivelo {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;
constexpr char kCtrlZ = 26;

// Makes sure unread bytes are in the block; false at the physical end.
bool FillBlock(LineReader& reader) {
  if (reader.blockPos < reader.blockEnd) return true;
  if (reader.textEnded) return false;
  reader.blockPos = 0;
  reader.blockEnd = reader.source->Read(reader.block.data(), reader.block.size());
  if (reader.blockEnd == 0) reader.textEnded = true;
  return reader.blockEnd != 0;
}

}  // namespace

void OpenLineReader(LineReader& reader, ByteSource& source) {
  reader.source = &source;
  reader.block.resize(kBlockSize);
  reader.line.assign(3, ' ');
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

}  // namespace

void ReadNextLine(Run& run) {
  LineReader& reader = run.reader;
  reader.lineLength = 0;
  run.stack.anchorPos = 0;
  run.cursor.linePending = true;

  const char* text = nullptr;
  std::size_t size = 0;
  bool mayHoldFormFeed = true;
  if (reader.formFeedPending) {
    reader.raw.swap(reader.formFeedRest);
    reader.formFeedPending = false;
    text = reader.raw.data();
    size = reader.raw.size();
  } else if (TakeLineInBlock(reader, text, size)) {
    mayHoldFormFeed = false;
  } else {
    ReadRawLine(reader, reader.raw);
    text = reader.raw.data();
    size = reader.raw.size();
  }

  // A form feed cuts the line; the text after the run of form feeds is the
  // next line. The rest is copied before anything else is read.
  if (const void* ff = mayHoldFormFeed ? std::memchr(text, '\f', size) : nullptr) {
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
  if (reader.line.size() < length + 3) reader.line.resize(length + 3);
  char* line = &reader.line[0];
  line[0] = ' ';
  if (length > 0) std::memcpy(line + 1, text + start, length);
  line[length + 1] = ' ';
  line[length + 2] = '\0';
  reader.lineLength = static_cast<std::int64_t>(length);

  if (run.settings.keywordCase != CaseMode::Own || run.settings.identifierCase != CaseMode::Own)
    CaseConversionPass(reader, run.keywords, run.settings);
}

void CaseConversionPass(LineReader& reader, const KeywordTable& table, const Settings& settings) {
  const bool turbo = settings.dialect == Dialect::Turbo;
  const std::int64_t length = reader.lineLength;
  for (std::int64_t i = 1; i <= length; ++i) {
    unsigned char c = Fold(reader.At(i));
    if (reader.casePassOpen) {
      // Inside a comment or string only its end matters.
      switch (reader.casePassCloser) {
        case ')':
        case '>':
          if (c == '*' && reader.At(i + 1) == static_cast<unsigned char>(reader.casePassCloser))
            reader.casePassOpen = false;
          break;
        default:
          if (c == static_cast<unsigned char>(reader.casePassCloser)) reader.casePassOpen = false;
          break;
      }
      continue;
    }
    if (IsLetter(c)) {
      char key[kKeyLength];
      std::memset(key, ' ', kKeyLength);
      std::int64_t count = 0;
      std::int64_t j = i;
      for (unsigned char w = c; IsWordChar(w); w = Fold(reader.At(++j))) {
        if (count < kKeyLength) key[count] = static_cast<char>(w);
        ++count;
      }
      i = j - 1;  // on the word's last character
      int row = 0;
      if (LookupKeyword(table, key, row)) {
        if (settings.keywordCase != CaseMode::Own)
          ConvertWordCase(reader, settings.keywordCase == CaseMode::Lc, i);
      } else if (settings.identifierCase != CaseMode::Own) {
        ConvertWordCase(reader, settings.identifierCase == CaseMode::Lc, i);
      }
      continue;
    }
    if (IsDigit(c)) {
      // The character after a run of digits is passed over unexamined, unless
      // it is a bracket, which may open a comment.
      std::int64_t j = i;
      while (IsDigit(reader.At(j))) ++j;
      i = reader.At(j) == '(' ? j - 1 : j;
      continue;
    }
    switch (c) {
      case '(':
        if (reader.At(i + 1) == '*') {
          reader.casePassOpen = true;
          reader.casePassCloser = ')';
          ++i;
        }
        break;
      case '<':
        if (!turbo && reader.At(i + 1) == '*') {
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
        if (!turbo && reader.At(i + 1) == '-') i = length;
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
  for (std::int64_t p = lastPos; p >= 1; --p) {
    auto c = static_cast<unsigned char>(reader.line[static_cast<std::size_t>(p)]);
    bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
    if (!upper && !lower && !IsDigit(c) && c != '_') break;
    if (toLower && upper) c = static_cast<unsigned char>(c + 32);
    if (!toLower && lower) c = static_cast<unsigned char>(c - 32);
    reader.line[static_cast<std::size_t>(p)] = static_cast<char>(c);
  }
}

}  // namespace nivelo
