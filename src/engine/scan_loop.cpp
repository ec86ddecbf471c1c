// The scan loop, the character dispatch and the skip to a delimiter.
#include "engine/scan_loop.h"

#include "base/byte_scan.h"
#include "base/char_class.h"
#include "engine/objfpc_engine.h"
#include "engine/run.h"
#include "engine/tokenizer.h"
#include "keywords/syntax_table.h"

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

// Acts on a character that does not start a word, as the dialect's syntax
// reads it.
void DispatchChar(Run& run, const SyntaxTable& syntax, unsigned char c) {
  ScanCursor& cursor = run.cursor;
  IndentStack& stack = run.stack;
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
      if (syntax.angleStarComments && next == '*')
        SkipComment(run, '>');
      else if (!inStatements)
        SkipTo(run, '>');
      break;
    case '{':
      if (syntax.braceComments) {
        PushIndent(stack, BlockLevel, CommentColumn(cursor.scanPos), cursor.scanPos);
        SkipTo(run, '}');
        PopIndent(stack);
      }
      break;
    case '-':
      if (syntax.dashDashComments && next == '-') {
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
      if (!syntax.dollarDirectives) break;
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

// The scan of the dialects other than Free Pascal: every source line is
// read, walked from stop to stop and written once, right after the first
// step that may change something. Plain characters and words that cannot
// be keywords change nothing: the pass goes over them at once, and the
// pending line, if the first of them was the line's first step, is written
// before the next step.
void ScanLinesOf(Run& run, const SyntaxTable& syntax) {
  ScanCursor& cursor = run.cursor;
  const LineReader& reader = run.reader;
  InertPass<> pass(syntax, run.keywords);
  while (!EndOfInput(run)) {
    ReadNextLine(run);
    std::uint64_t line = reader.linesRead;
    pass.StartLine(reader.line.data());
    cursor.scanPos = 1;
    cursor.currentChar = reader.At(1);
    while (cursor.scanPos <= reader.lineLength) {
      if (reader.linesRead != line) {
        // A skip went on to later lines.
        line = reader.linesRead;
        pass.StartLine(reader.line.data());
      }
      const TextStop stop = pass.Next(cursor.scanPos);
      if (stop.pos != cursor.scanPos) {
        WritePendingLine(run);
        if (stop.pos > reader.lineLength) {
          cursor.scanPos = reader.lineLength + 1;
          cursor.currentChar = ' ';
          break;
        }
        cursor.scanPos = stop.pos;
      }
      const unsigned char c = static_cast<unsigned char>(reader.line.data()[stop.pos]);
      if (stop.wordEnd != 0) {
        cursor.currentChar = Fold(c);
        HandleCandidateWord(run, stop.wordEnd);
      } else {
        cursor.currentChar = c;
        DispatchChar(run, syntax, c);
        ++cursor.scanPos;
        cursor.currentChar = reader.At(cursor.scanPos);
      }
      WritePendingLine(run);
    }
    WritePendingLine(run);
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
          FindEitherByteWithRoom(text + cursor.scanPos + 1, last + 1, static_cast<char>(wanted),
                                 other);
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
  ScanLinesOf(run, SyntaxTableOf(run.settings.dialect));
}

}  // namespace nivelo
