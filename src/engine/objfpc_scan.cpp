// The scan of the Free Pascal dialect: the character dispatch ("//" and
// "{ }" comments, strings that end with their line, escaped names and
// numbers, assignments), directive comments with the state saved at
// conditionals, and the heading skip that knows comments and strings.
#include <algorithm>
#include <array>

#include "base/byte_scan.h"
#include "base/char_class.h"
#include "engine/keyword_machine.h"
#include "engine/objfpc_engine.h"
#include "engine/run.h"
#include "engine/scan_lines.h"
#include "engine/scan_loop.h"
#include "engine/word_class.h"

namespace nivelo {
namespace {

// What the scan does with a byte outside an ASM block.
enum ObjFpcClass : std::uint8_t {
  Inert,       // passed over
  Word,        // a letter: a word begins
  EscapedRun,  // "&", "_" or a digit: the word characters after it are passed over
  Active       // the dispatch acts on it; also the zero byte after the line
};

constexpr std::array<std::uint8_t, 256> MakeObjFpcClasses() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = table[c + 32] = Word;
  for (int c = '0'; c <= '9'; ++c) table[c] = EscapedRun;
  table['&'] = table['_'] = EscapedRun;
  for (unsigned char c : {';', '(', ')', '<', '{', '/', '\'', '"', ':', '\0'}) table[c] = Active;
  return table;
}
constexpr std::array<std::uint8_t, 256> kObjFpcClass = MakeObjFpcClasses();

// From `pos` on, passes over what changes nothing: plain characters,
// escaped names and numbers, and words that cannot be keywords. Returns the
// position of the next active character or possible keyword.
std::int64_t PassOverInert(const Run& run, std::int64_t pos) {
  const auto* text = reinterpret_cast<const unsigned char*>(run.reader.line.data());
  const KeywordTable& table = run.keywords;
  for (;;) {
    unsigned char c = text[pos];
    switch (kObjFpcClass[c]) {
      case Inert:
        ++pos;
        continue;
      case EscapedRun:
        ++pos;
        while (kWordChar[text[pos]]) ++pos;
        continue;
      case Active:
        return pos;
      default:
        break;
    }
    const WordScan word = ClassifyWord(table, run.reader.line.data(), pos);
    if (word.kind == WordKind::Candidate) return pos;
    pos = word.end;
  }
}

// The bytes the heading skip acts on, besides its delimiter.
constexpr std::array<bool, 256> MakeHeadingStops() {
  std::array<bool, 256> table{};
  for (unsigned char c : {'{', '(', ')', '/', '\''}) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kHeadingStop = MakeHeadingStops();

// The first position after `from` on the current line that holds `c`, or 0.
std::int64_t FindOnLine(const Run& run, std::int64_t from, char c) {
  const LineReader& reader = run.reader;
  if (from + 1 > reader.lineLength) return 0;
  const char* begin = reader.line.data() + from + 1;
  const char* end = reader.line.data() + reader.lineLength + 1;
  const char* found = std::find(begin, end, c);
  return found == end ? 0 : found - reader.line.data();
}

// The level a comment opens: at the start of a line it adds nothing (the
// line stands at the code's indentation), elsewhere it is measured from
// just left of the opener.
void PushCommentLevel(Run& run) {
  const std::int64_t pos = run.cursor.scanPos;
  PushIndent(run.stack, BlockLevel, pos == 1 ? 0 : pos - 1, pos);
}

// "{" ... "}".
void SkipBraceComment(Run& run) {
  PushCommentLevel(run);
  SkipTo(run, '}');
  PopIndent(run.stack);
}

// "(*" ... "*)".
void SkipParenComment(Run& run) {
  ScanCursor& cursor = run.cursor;
  PushCommentLevel(run);
  do {
    SkipTo(run, '*');
  } while (run.reader.At(cursor.scanPos + 1) != ')' && !cursor.prematureEnd);
  ++cursor.scanPos;
  PopIndent(run.stack);
}

}  // namespace

bool OnlyCommentsFrom(const Run& run, std::int64_t pos) {
  const LineReader& reader = run.reader;
  const std::int64_t length = reader.lineLength;
  while (pos <= length) {
    unsigned char c = reader.At(pos);
    if (c == ' ' || c == '\t') {
      ++pos;
    } else if (c == '{') {
      std::int64_t close = FindOnLine(run, pos, '}');
      if (close == 0) return true;
      pos = close + 1;
    } else if (c == '(' && reader.At(pos + 1) == '*') {
      std::int64_t p = pos + 1;
      for (;;) {
        std::int64_t star = FindOnLine(run, p, '*');
        if (star == 0) return true;
        if (reader.At(star + 1) == ')') {
          pos = star + 2;
          break;
        }
        p = star;
      }
    } else if (c == '/' && reader.At(pos + 1) == '/') {
      return true;
    } else {
      return false;
    }
  }
  return true;
}

namespace {

// The kinds of conditional directive.
enum class Conditional { None, Open, Branch, Close };

Conditional ConditionalOf(const Run& run, std::int64_t dollarPos) {
  char name[8];
  int n = 0;
  std::int64_t pos = dollarPos + 1;
  while (IsLetter(Fold(run.reader.At(pos)))) {
    if (n == static_cast<int>(sizeof name)) return Conditional::None;
    name[n++] = static_cast<char>(Fold(run.reader.At(pos)));
    ++pos;
  }
  std::string_view word(name, static_cast<std::size_t>(n));
  if (word == "IF" || word == "IFDEF" || word == "IFNDEF" || word == "IFOPT")
    return Conditional::Open;
  if (word == "ELSE" || word == "ELSEIF") return Conditional::Branch;
  if (word == "ENDIF" || word == "IFEND") return Conditional::Close;
  return Conditional::None;
}

// A directive comment, "{$" or "(*$": a line that holds only directives and
// comments starts in column 0; conditionals save and restore the state.
void HandleDirective(Run& run, bool brace) {
  ScanCursor& cursor = run.cursor;
  const std::int64_t dollar = cursor.scanPos + (brace ? 1 : 2);
  const Conditional action = ConditionalOf(run, dollar);
  // An {$IF...} right after an {$ELSE}, on its line, with only blanks
  // between: a ladder of conditionals, each in the branch of the one before.
  DirectiveSnapshots& snapshots = run.snapshots;
  bool chained = action == Conditional::Open && snapshots.branchLine == run.reader.lineIndex &&
                 snapshots.branchEnd < cursor.scanPos;
  for (std::int64_t p = snapshots.branchEnd + 1; chained && p < cursor.scanPos; ++p)
    chained = run.reader.At(p) == ' ' || run.reader.At(p) == '\t';
  if (cursor.linePending && OnlyCommentsFrom(run, cursor.scanPos)) {
    IndentStack& stack = run.stack;
    const std::int64_t saved = stack.indentation;
    stack.indentation = 1;
    WriteOutputLine(run);
    stack.indentation = saved;
  }
  if (brace)
    SkipBraceComment(run);
  else
    SkipParenComment(run);
  switch (action) {
    case Conditional::Open: OpenConditional(run, chained); break;
    case Conditional::Branch:
      NextConditionalBranch(run);
      snapshots.branchLine = run.reader.lineIndex;
      snapshots.branchEnd = cursor.scanPos;
      break;
    case Conditional::Close: CloseConditional(run); break;
    case Conditional::None: break;
  }
}

// Acts on a character that does not start a word.
void DispatchChar(Run& run, unsigned char c) {
  ScanCursor& cursor = run.cursor;
  IndentStack& stack = run.stack;
  const LineReader& reader = run.reader;
  const unsigned char next = reader.At(cursor.scanPos + 1);
  switch (c) {
    case '{':
      if (next == '$')
        HandleDirective(run, true);
      else
        SkipBraceComment(run);
      return;
    case '(':
      if (next == '*') {
        if (reader.At(cursor.scanPos + 2) == '$')
          HandleDirective(run, false);
        else
          SkipParenComment(run);
        return;
      }
      break;
    case '/':
      if (next == '/') cursor.scanPos = reader.lineLength;
      return;
    case ';':
      EndStatement(run);
      // The first statement of an ELSE part is over.
      stack.entries[static_cast<std::size_t>(stack.depth)].freshPart = false;
      return;
    default:
      break;
  }
  if (run.machine.inAsm) return;  // the rest is passed over in an ASM block
  const bool inStatements = run.machine.scanState == StatementPart;
  switch (c) {
    case '(':
      if (!inStatements) {
        // A line that starts with the bracket stands where the line would
        // without it (tables of values), its contents one column in.
        // A variant of a record keeps its bracket's column.
        if (cursor.linePending && cursor.scanPos == 1 && stack.Top().kind != ClassLevel)
          WriteOutputLine(run);
        // A bracket that ends its line holds its contents one step in from
        // the line, not under a bracket far to the right; a bracket alone on
        // its line (a table of values) holds them in its own column.
        std::int64_t column = cursor.scanPos;
        if (OnlyCommentsFrom(run, cursor.scanPos + 1))
          column = stack.anchorPos + (cursor.scanPos == 1 ? 0 : run.settings.StyleInUse().step);
        PushIndent(stack, BlockLevel, column, cursor.scanPos);
      }
      break;
    case ')':
      if (!inStatements) PopIndent(stack);
      break;
    case '<':
      // Generic parameters: to the next ">" on the same line, if any.
      if (!inStatements) {
        std::int64_t close = FindOnLine(run, cursor.scanPos, '>');
        if (close != 0) cursor.scanPos = close;
      }
      break;
    case '\'':
    case '"': {
      // A string ends at the next identical quote or with its line.
      std::int64_t close = FindOnLine(run, cursor.scanPos, static_cast<char>(c));
      cursor.scanPos = close != 0 ? close : reader.lineLength;
      break;
    }
    case ':':
      if (!run.machine.inWithHeader && inStatements) {
        // An assignment replaces one statement level instead of closing
        // them all; the statement it starts is still the branch of its IF.
        bool ifBranch = false;
        if (next == '=') {
          if (stack.Top().kind == StatementLevel) {
            ifBranch = stack.Top().ifBranch;
            DropLevel(stack);
          }
        } else {
          EndStatement(run);
        }
        PushIndent(stack, StatementLevel, stack.anchorPos + run.settings.StyleInUse().step,
                   cursor.scanPos);
        IndentLevel& opened = stack.entries[static_cast<std::size_t>(stack.depth)];
        opened.ifBranch = ifBranch;
        opened.labelLevel = next != '=';
      }
      break;
    case '&':
    case '_':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      while (kWordChar[reader.At(cursor.scanPos + 1)]) ++cursor.scanPos;
      break;
    default:
      break;
  }
}

// Saves the state the conditional directives restore.
void TakeSnapshot(const Run& run, EngineSnapshot& snapshot) {
  const IndentStack& stack = run.stack;
  snapshot.stack.depth = stack.depth;
  snapshot.stack.indentation = stack.indentation;
  std::copy(stack.entries.begin(), stack.entries.begin() + stack.depth + 1,
            snapshot.stack.entries.begin());
  snapshot.scanState = run.machine.scanState;
  snapshot.recordCount = run.machine.recordCount;
  snapshot.inWithHeader = run.machine.inWithHeader;
  snapshot.inAsm = run.machine.inAsm;
  snapshot.marks = run.marks;
}

void RestoreSnapshot(Run& run, const EngineSnapshot& snapshot) {
  IndentStack& stack = run.stack;
  stack.depth = snapshot.stack.depth;
  stack.indentation = snapshot.stack.indentation;
  std::copy(snapshot.stack.entries.begin(), snapshot.stack.entries.begin() + stack.depth + 1,
            stack.entries.begin());
  run.machine.scanState = snapshot.scanState;
  run.machine.recordCount = snapshot.recordCount;
  run.machine.inWithHeader = snapshot.inWithHeader;
  run.machine.inAsm = snapshot.inAsm;
  run.marks = snapshot.marks;
}

}  // namespace

void OpenConditional(Run& run, bool chained) {
  DirectiveSnapshots& snapshots = run.snapshots;
  if (chained && snapshots.overflow == 0 && !snapshots.held.empty()) {
    // Its state at the {$IF} is the ELSE's: the group's own snapshot.
    ++snapshots.held.back().chained;
    return;
  }
  if (snapshots.held.size() >= DirectiveSnapshots::kMaxHeld || snapshots.overflow > 0) {
    ++snapshots.overflow;
    return;
  }
  snapshots.held.emplace_back();
  TakeSnapshot(run, snapshots.held.back());
}

void NextConditionalBranch(Run& run) {
  DirectiveSnapshots& snapshots = run.snapshots;
  if (snapshots.overflow > 0 || snapshots.held.empty()) return;
  RestoreSnapshot(run, snapshots.held.back());
}

void CloseConditional(Run& run) {
  DirectiveSnapshots& snapshots = run.snapshots;
  if (snapshots.overflow > 0) {
    --snapshots.overflow;
    return;
  }
  if (snapshots.held.empty()) return;
  if (snapshots.held.back().chained > 0)
    --snapshots.held.back().chained;
  else
    snapshots.held.pop_back();
}

void SkipToInHeading(Run& run, unsigned char delimiter) {
  ScanCursor& cursor = run.cursor;
  const LineReader& reader = run.reader;
  WritePendingLine(run);
  // Brackets nest: the inner skips are counted instead of recursing, so
  // that any depth is safe.
  std::int64_t nested = 0;
  // Conditionals opened inside the heading and not yet closed. A branch or
  // the end of a conditional opened before the heading ends the heading,
  // which that conditional cut off; the scan then acts on the directive.
  std::int64_t conditionals = 0;
  std::int64_t linesEntered = 0;  // lines the skip has moved on to
  for (;;) {
    if (cursor.scanPos >= reader.lineLength) {
      // A heading that runs to the end of the text ends with it; only an
      // open comment makes the text end early.
      if (EndOfInput(run)) return;
      ReadNextLine(run);
      WriteOutputLine(run);
      cursor.scanPos = 0;
      ++linesEntered;
    }
    // Passes at once over the bytes before the line's last that the skip
    // does not act on; the last is looked at as any other, so the skip
    // moves to the next line from it as before.
    if (!cursor.prematureEnd) {
      const auto* text = reinterpret_cast<const unsigned char*>(reader.line.data());
      std::int64_t pos = cursor.scanPos + 1;
      while (pos < reader.lineLength && !kHeadingStop[text[pos]] && text[pos] != delimiter) ++pos;
      cursor.scanPos = pos - 1;
    }
    ++cursor.scanPos;
    const unsigned char c = reader.At(cursor.scanPos);
    cursor.currentChar = c;
    const unsigned char next = reader.At(cursor.scanPos + 1);
    if ((c == '{' && next == '$') || (c == '(' && next == '*' && reader.At(cursor.scanPos + 2) == '$')) {
      const Conditional action = ConditionalOf(run, cursor.scanPos + (c == '{' ? 1 : 2));
      if (action == Conditional::Open) {
        ++conditionals;
      } else if (action == Conditional::Branch || action == Conditional::Close) {
        // Only a directive that starts a later line cuts the heading off; one
        // inside a heading's line picks a part of it.
        if (conditionals == 0 && cursor.scanPos == 1 && linesEntered > 0) {
          cursor.currentChar = c;
          return;
        }
        if (action == Conditional::Close && conditionals > 0) --conditionals;
      }
    }
    if (c == '{') {
      SkipTo(run, '}');
    } else if (c == '(' && next == '*') {
      do {
        SkipTo(run, '*');
      } while (reader.At(cursor.scanPos + 1) != ')' && !cursor.prematureEnd);
      ++cursor.scanPos;
    } else if (c == '/' && next == '/') {
      cursor.scanPos = reader.lineLength;
    } else if (c == '\'') {
      std::int64_t close = FindOnLine(run, cursor.scanPos, '\'');
      cursor.scanPos = close != 0 ? close : reader.lineLength;
    } else if (c == '(') {
      ++nested;
    } else if (c == (nested > 0 ? ')' : delimiter)) {
      if (nested == 0) return;
      --nested;
    }
    if (cursor.prematureEnd) return;
  }
}

void ScanObjFpcSource(Run& run) {
  // Inside an ASM block nothing is passed over in bulk: the dispatch itself
  // ignores all but comments and ";", and the state machine all words but END.
  ScanLines(
      run,
      [](const Run& r, std::int64_t pos) { return r.machine.inAsm ? pos : PassOverInert(r, pos); },
      DispatchChar);
}

}  // namespace nivelo
