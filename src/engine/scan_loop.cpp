// The scan loop, the character dispatch and the skip to a delimiter.
#include "engine/scan_loop.h"

#include "base/byte_scan.h"
#include "base/char_class.h"
#include "engine/objfpc_engine.h"
#include "engine/run.h"
#include "engine/scan_lines.h"
#include "engine/word_class.h"

namespace nivelo {
namespace {

// The position of a comment's level: 2 columns in at the start of a line,
// otherwise just left of the opener.
std::int64_t CommentColumn(std::int64_t scanPos) { return scanPos == 1 ? 2 : scanPos - 1; }

// "(*" ... "*)" and "<*" ... "*>": skips to a "*" followed by `closer`.
void SkipComment(Run& run, unsigned char closer) {
  ScanCursor& cursor = run.cursor;
  PushIndent(run.stack, BlockLevel, CommentColumn(cursor.scanPos), cursor.scanPos);
  do {
    SkipTo(run, '*');
  } while (run.reader.At(cursor.scanPos + 1) != closer && !cursor.prematureEnd);
  ++cursor.scanPos;
  PopIndent(run.stack);
}

// Acts on a character that does not start a word.
void DispatchChar(Run& run, unsigned char c) {
  ScanCursor& cursor = run.cursor;
  IndentStack& stack = run.stack;
  const bool turbo = run.settings.dialect == Dialect::Turbo;
  const bool inStatements = run.machine.scanState == StatementPart;
  const unsigned char next = run.reader.At(cursor.scanPos + 1);
  switch (c) {
    case ';':
      EndStatement(run);
      break;
    case '(':
      if (next == '*')
        SkipComment(run, ')');
      else if (!inStatements)
        PushIndent(stack, BlockLevel, cursor.scanPos, cursor.scanPos);
      break;
    case ')':
      if (!inStatements) PopIndent(stack);
      break;
    case '<':
      if (!turbo && next == '*')
        SkipComment(run, '>');
      else if (!inStatements)
        SkipTo(run, '>');
      break;
    case '{':
      if (turbo) {
        PushIndent(stack, BlockLevel, CommentColumn(cursor.scanPos), cursor.scanPos);
        SkipTo(run, '}');
        PopIndent(stack);
      }
      break;
    case '-':
      if (!turbo && next == '-') {
        // A line comment; at the start of a line it is written 2 columns in.
        if (cursor.scanPos == 1) {
          PushIndent(stack, BlockLevel, 2, cursor.scanPos);
          WriteOutputLine(run);
          PopIndent(stack);
        }
        cursor.scanPos = run.reader.lineLength;
      }
      break;
    case '\'':
    case '"':
      SkipTo(run, c);
      break;
    case ':':
      if (!run.machine.inWithHeader && inStatements) {
        EndStatement(run);
        PushIndent(stack, StatementLevel, stack.anchorPos + 2, cursor.scanPos);
      }
      break;
    case '$': {
      // A directive: the line is written at indentation 1, the rest is not scanned.
      std::int64_t saved = stack.indentation;
      stack.indentation = 1;
      WritePendingLine(run);
      stack.indentation = saved;
      cursor.scanPos = run.reader.lineLength;
      break;
    }
    default:
      break;
  }
}

// From `pos` on, passes over plain characters and over words that cannot be
// keywords (see ClassifyWord); returns the position of the next active
// character or possible keyword, or a position after the line's text. The
// zero byte after the sentinel stops the pass at the latest.
std::int64_t PassOverInert(const Run& run, std::int64_t pos) {
  const auto* text = reinterpret_cast<const unsigned char*>(run.reader.line.data());
  const KeywordTable& table = run.keywords;
  for (;;) {
    unsigned char c = text[pos];
    std::uint8_t kind = kScanClass[c];
    if (kind == PlainChar) {
      ++pos;
      continue;
    }
    if (kind != WordStart) return pos;
    const WordScan word = ClassifyWord(table, run.reader.line.data(), pos);
    if (word.kind == WordKind::Candidate) return pos;
    pos = word.end;
  }
}

}  // namespace

bool EndOfInput(Run& run) {
  if (run.reader.formFeedPending) return false;
  return AtEndOfText(run.reader);
}

void SkipTo(Run& run, unsigned char delimiter) {
  ScanCursor& cursor = run.cursor;
  const LineReader& reader = run.reader;
  WritePendingLine(run);
  // A bracket met while skipping to ";" or ")" starts an inner skip to ")".
  // The inner skips are counted here instead of recursing, so that any depth
  // of nesting is safe.
  std::int64_t nested = 0;
  for (;;) {
    if (cursor.scanPos >= reader.lineLength) {
      if (EndOfInput(run)) {
        cursor.prematureEnd = true;
        return;
      }
      ReadNextLine(run);
      WriteOutputLine(run);
      cursor.scanPos = 0;
    }
    {
      // Pass at once over what the skip does not look for: everything but
      // the wanted character and, when brackets nest, "(".
      const unsigned char wanted = nested > 0 ? ')' : delimiter;
      const char other = wanted == ';' || wanted == ')' ? '(' : static_cast<char>(wanted);
      const char* text = reader.line.data();
      const char* last = text + reader.lineLength;
      const char* found =
          FindEitherByte(text + cursor.scanPos + 1, last + 1, static_cast<char>(wanted), other);
      if (found > last) {
        cursor.scanPos = reader.lineLength;
        cursor.currentChar = static_cast<unsigned char>(*last);
        continue;
      }
      cursor.scanPos = found - text - 1;
    }
    ++cursor.scanPos;
    cursor.currentChar = reader.At(cursor.scanPos);
    unsigned char wanted = nested > 0 ? ')' : delimiter;
    if ((wanted == ';' || wanted == ')') && cursor.currentChar == '(' &&
        reader.At(cursor.scanPos + 1) != '*') {
      ++nested;
      continue;
    }
    while (cursor.currentChar == wanted) {
      if (nested == 0) return;
      // An inner skip found its ")". Its caller steps past it and, when the
      // ")" ended a "*)", skips to the next ")" again.
      --nested;
      ++cursor.scanPos;
      cursor.currentChar = reader.At(cursor.scanPos);
      if (reader.At(cursor.scanPos - 2) == '*') {
        ++nested;
        break;
      }
      wanted = nested > 0 ? ')' : delimiter;
    }
  }
}

void ScanSource(Run& run) {
  if (run.settings.dialect == Dialect::ObjFpc) {
    ScanObjFpcSource(run);
    return;
  }
  ScanLines(run, PassOverInert, DispatchChar);
}

}  // namespace nivelo
