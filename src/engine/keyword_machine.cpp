// Acting on reserved words. The pending line is written between the closing
// and the opening a word causes: a line that begins with a closing word moves
// left itself, an opening word moves only the lines after it.
#include "engine/keyword_machine.h"

#include <cstring>

#include "base/char_class.h"
#include "engine/copy_through.h"
#include "engine/objfpc_engine.h"
#include "engine/run.h"
#include "engine/scan_loop.h"
#include "engine/word_class.h"
#include "engine/xray_trace.h"

namespace nivelo {
namespace {

// The indentation a record's END line is written with, left of the fields.
constexpr std::int64_t kRecordEndShift = 3;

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

// Passes over the whole word at the scan position and looks it up; returns
// its row, or null for a word that is no keyword. The sentinel blank ends a
// word at the end of the line. Only a word that may be a keyword is copied,
// upper-cased and blank-padded, into the 14-character key.
const KeywordEntry* LookUpWord(Run& run, std::int64_t start, std::int64_t end);

const KeywordEntry* ReadWord(Run& run) {
  const std::int64_t start = run.cursor.scanPos;
  const WordScan word = ClassifyWord(run.keywords, run.reader.line.data(), start);
  if (word.kind != WordKind::Candidate) {
    run.cursor.scanPos = word.end;
    run.cursor.currentChar = Fold(static_cast<unsigned char>(run.reader.line.data()[word.end]));
    return nullptr;
  }
  return LookUpWord(run, start, word.end);
}

// Passes over the word from the scan position `start` to `end`, which may
// be a keyword (see ClassifyWord), and looks it up.
const KeywordEntry* LookUpWord(Run& run, std::int64_t start, std::int64_t end) {
  ScanCursor& cursor = run.cursor;
  KeywordMachine& machine = run.machine;
  const KeywordTable& table = run.keywords;
  const char* line = run.reader.line.data();
  cursor.scanPos = end;
  cursor.currentChar = Fold(static_cast<unsigned char>(line[end]));
  MakeUpperKey(line + start, static_cast<std::size_t>(end - start), machine.word, kKeyLength);
  if (!LookupKeyword(table, machine.word, machine.keywordRow)) return nullptr;
  return &table.rows[static_cast<std::size_t>(machine.keywordRow)];
}

// Ends the statements that the word ends and moves to the part of the
// program it begins.
void EnterPart(Run& run, KeywordId id) {
  KeywordMachine& machine = run.machine;
  machine.previousState = machine.scanState;
  if (id == KeywordId::End || id == KeywordId::Until || id == KeywordId::Otherwise ||
      id == KeywordId::Endloop)
    EndStatement(run);
  FollowState(machine, id);
  if (run.settings.xrayOn && machine.scanState != machine.previousState)
    TraceStateChange(run, machine.scanState, machine.previousState);
}

// Closes one level at most: the innermost, when its kind is below the
// word's threshold. A heading in the public part has no body, so it
// replaces the one before.
void CloseLevel(Run& run, const KeywordEntry& entry) {
  IndentStack& stack = run.stack;
  KeywordMachine& machine = run.machine;
  if (stack.Top().kind < entry.closeBelow) {
    if (entry.id == KeywordId::End && machine.recordCount > 0) {
      // A record's END line stands left of the fields, under the R of RECORD.
      stack.indentation -= kRecordEndShift;
      WritePendingLine(run);
      stack.indentation += kRecordEndShift;
      if (stack.anchorPos > 0) stack.anchorPos -= stack.Top().step;
      --machine.recordCount;
    }
    DropLevel(stack);
  } else if (machine.scanState == PublicPart && IsRoutineHeading(entry.id)) {
    DropLevel(stack);
  }
}

// Opens the word's level, if it has one.
void OpenLevel(Run& run, const KeywordEntry& entry) {
  IndentStack& stack = run.stack;
  if (entry.openKind == NoLevel) return;
  if (entry.id == KeywordId::Case && run.machine.scanState != StatementPart) {
    WidenLevel(stack, entry.indentStep);  // the variant part of a record
  } else if (entry.id == KeywordId::Record) {
    // The fields line up a step right of the R of RECORD.
    std::int64_t r = run.cursor.scanPos - 6;
    std::int64_t step = entry.indentStep + r - 1 - stack.anchorPos;
    stack.anchorPos = entry.indentStep + r - 1;
    ++run.machine.recordCount;
    PushLevel(stack, entry.openKind, step);
  } else {
    PushLevel(stack, entry.openKind, entry.indentStep);
  }
}

// The rules of the words that go on acting after their level is open: a
// heading is skipped, WITH starts its header, the final END copies the rest.
void ActAfterOpening(Run& run, const KeywordEntry& entry) {
  switch (entry.id) {
    case KeywordId::Function:
    case KeywordId::Program:
    case KeywordId::Procedure:
    case KeywordId::Process:
      SkipTo(run, ';');  // the rest of the heading
      break;
    case KeywordId::With:
      run.machine.inWithHeader = true;
      run.stack.anchorPos = entry.indentStep;
      break;
    case KeywordId::End:
      if (run.cursor.currentChar == '.') CopyThrough(run);
      break;
    default:
      break;
  }
}

// Opens a guide mark at the column of a block's first word, or closes the
// newest one at the block's end.
void FollowMarks(Run& run, const KeywordEntry& entry) {
  const bool xray = run.settings.xrayOn;
  switch (entry.id) {
    case KeywordId::Begin:
    case KeywordId::Repeat:
    case KeywordId::Loop:
    case KeywordId::Record:
    case KeywordId::Case: {
      if (entry.id == KeywordId::Case && run.machine.scanState != StatementPart) break;
      std::int64_t column = run.stack.indentation + 1 - entry.indentStep;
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

}  // namespace

void EndStatement(Run& run) {
  while (run.stack.Top().kind == StatementLevel) {
    DropLevel(run.stack);
    if (run.settings.xrayOn) TraceStatementClose(run);
  }
}

namespace {

// Acts on the keyword `entry`, in the dialects other than Free Pascal.
void ActOnKeyword(Run& run, const KeywordEntry& entry) {
  if (run.settings.xrayOn) TraceKeyword(run, entry, run.machine.word);
  if (entry.id == KeywordId::Do) run.machine.inWithHeader = false;
  if (entry.closeBelow == -1) return;  // no effect on the layout

  EnterPart(run, entry.id);
  CloseLevel(run, entry);
  WritePendingLine(run);  // after the closing, before the opening
  OpenLevel(run, entry);
  ActAfterOpening(run, entry);
  if (run.settings.marksOn) FollowMarks(run, entry);
}

}  // namespace

void HandleWord(Run& run) {
  const KeywordEntry* found = ReadWord(run);
  if (found == nullptr) return;  // an identifier changes nothing
  if (run.settings.dialect == Dialect::ObjFpc) {
    ActOnObjFpcKeyword(run, run.machine.keywordRow);
    return;
  }
  ActOnKeyword(run, *found);
}

void HandleCandidateWord(Run& run, std::int64_t end) {
  ScanCursor& cursor = run.cursor;
  KeywordMachine& machine = run.machine;
  const char* line = run.reader.line.data();
  const std::int64_t start = cursor.scanPos;
  cursor.scanPos = end;
  cursor.currentChar = Fold(static_cast<unsigned char>(line[end]));
  MakeUpperKey(line + start, static_cast<std::size_t>(end - start), machine.word, kKeyLength);
  // No rule of these dialects reads the row a word that is no keyword leaves.
  const int row = FindKeyword(run.keywords, machine.word);
  if (row == 0) return;  // an identifier changes nothing
  machine.keywordRow = row;
  ActOnKeyword(run, run.keywords.rows[static_cast<std::size_t>(row)]);
}

}  // namespace nivelo
