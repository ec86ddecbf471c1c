// Acting on reserved words. The pending line is written between the closing
// and the opening a word causes: a line that begins with a closing word moves
// left itself, an opening word moves only the lines after it.
#include "engine/keyword_machine.h"

#include <cstring>

#include "base/byte_scan.h"
#include "base/char_class.h"
#include "engine/run.h"
#include "engine/scan_loop.h"
#include "engine/xray_trace.h"

namespace nivelo {
namespace {

// The indentation a record's END line is written with, left of the fields.
constexpr std::int64_t kRecordEndShift = 3;

// After the final END and its period the rest of the text is copied as it is.
void CopyThrough(Run& run) {
  LineReader& reader = run.reader;
  OutputWriter& writer = run.writer;
  while (!AtEndOfText(reader)) {
    ReadRawLine(reader, reader.raw);
    AppendOutput(writer, reader.raw);
    AppendLineEnd(run);
  }
}

// Sets the scan state as the word asks.
void FollowState(KeywordMachine& machine, KeywordId id) {
  switch (id) {
    case KeywordId::Public:
    case KeywordId::Unit:
      machine.scanState = PublicPart;
      break;
    case KeywordId::Program:
    case KeywordId::Process:
    case KeywordId::Private:
    case KeywordId::Implementation:
      machine.scanState = DeclarationPart;
      break;
    case KeywordId::Type:
    case KeywordId::Const:
    case KeywordId::Var:
    case KeywordId::Shared:
      if (machine.scanState != PublicPart) machine.scanState = DeclarationPart;
      break;
    case KeywordId::Begin:
      machine.scanState = StatementPart;
      break;
    default:
      break;
  }
}

bool IsRoutineHeading(KeywordId id) {
  return id == KeywordId::Function || id == KeywordId::Procedure;
}

}  // namespace

void EndStatement(Run& run) {
  while (run.stack.Top().kind == StatementLevel) {
    DropLevel(run.stack);
    if (run.settings.xrayOn) TraceStatementClose(run);
  }
}

void HandleWord(Run& run) {
  ScanCursor& cursor = run.cursor;
  KeywordMachine& machine = run.machine;
  IndentStack& stack = run.stack;
  const KeywordTable& table = run.keywords;
  const LineReader& reader = run.reader;

  // Pass over the whole word; the sentinel blank ends it at the end of the
  // line. Only a word that may be a keyword is copied, upper-cased and
  // blank-padded, into the 14-character key.
  const int letter = cursor.currentChar - 'A';
  const bool mayBeKeyword =
      table.firstLetterIndex[letter] != table.firstLetterIndex[letter + 1];
  const auto* text = reinterpret_cast<const unsigned char*>(reader.line.data());
  const std::int64_t start = cursor.scanPos;
  const std::int64_t end = FindWordEnd(reader.line.data() + start + 1) - reader.line.data();
  const std::int64_t length = end - start;
  cursor.scanPos = end;
  cursor.currentChar = Fold(text[end]);
  if (!mayBeKeyword || length < 2 || length > kKeyLength) return;
  if (!MayBeKeyword(table, Fold(text[start]), Fold(text[start + 1]), length))
    return;  // no keyword of this length begins with these two letters
  MakeUpperKey(reader.line.data() + start, static_cast<std::size_t>(length), machine.word,
               kKeyLength);
  if (!LookupKeyword(table, machine.word, machine.keywordRow)) return;

  const KeywordEntry& entry = table.rows[static_cast<std::size_t>(machine.keywordRow)];
  const KeywordId id = entry.id;
  const bool xray = run.settings.xrayOn;

  if (xray) TraceKeyword(run, entry, machine.word);
  if (id == KeywordId::Do) machine.inWithHeader = false;
  if (entry.closeBelow == -1) return;

  machine.previousState = machine.scanState;
  if (id == KeywordId::End || id == KeywordId::Until || id == KeywordId::Otherwise ||
      id == KeywordId::Endloop)
    EndStatement(run);
  FollowState(machine, id);
  if (xray && machine.scanState != machine.previousState)
    TraceStateChange(run, machine.scanState, machine.previousState);

  // Closing: one level at most.
  if (stack.Top().kind < entry.closeBelow) {
    if (id == KeywordId::End && machine.recordCount > 0) {
      // A record's END line stands left of the fields, under the R of RECORD.
      stack.indentation -= kRecordEndShift;
      WritePendingLine(run);
      stack.indentation += kRecordEndShift;
      if (stack.anchorPos > 0) stack.anchorPos -= stack.Top().step;
      --machine.recordCount;
    }
    DropLevel(stack);
  } else if (machine.scanState == PublicPart && IsRoutineHeading(id)) {
    // A heading in the public part has no body: it replaces the one before.
    DropLevel(stack);
  }

  WritePendingLine(run);

  // Opening.
  if (entry.openKind > 0) {
    if (id == KeywordId::Case && machine.scanState != StatementPart) {
      WidenLevel(stack, entry.indentStep);  // the variant part of a record
    } else if (id == KeywordId::Record) {
      // The fields line up a step right of the R of RECORD.
      std::int64_t r = cursor.scanPos - 6;
      std::int64_t step = entry.indentStep + r - 1 - stack.anchorPos;
      stack.anchorPos = entry.indentStep + r - 1;
      ++machine.recordCount;
      PushLevel(stack, entry.openKind, step);
    } else {
      PushLevel(stack, entry.openKind, entry.indentStep);
    }
  }

  switch (id) {
    case KeywordId::Function:
    case KeywordId::Program:
    case KeywordId::Procedure:
    case KeywordId::Process:
      SkipTo(run, ';');  // the rest of the heading
      break;
    case KeywordId::With:
      machine.inWithHeader = true;
      stack.anchorPos = entry.indentStep;
      break;
    case KeywordId::End:
      if (cursor.currentChar == '.') CopyThrough(run);
      break;
    default:
      break;
  }

  if (run.settings.marksOn) {
    switch (id) {
      case KeywordId::Begin:
      case KeywordId::Repeat:
      case KeywordId::Loop:
      case KeywordId::Record:
      case KeywordId::Case: {
        if (id == KeywordId::Case && machine.scanState != StatementPart) break;
        std::int64_t column = stack.indentation + 1 - entry.indentStep;
        PushMark(run.marks, column);
        if (xray) TraceMarkPush(run, column);
        break;
      }
      case KeywordId::End:
      case KeywordId::Until:
      case KeywordId::Endloop:
        PopMark(run.marks);
        if (xray) TraceMarkPop(run);
        break;
      default:
        break;
    }
  }
}

}  // namespace nivelo
