// The keyword rules of the Free Pascal dialect: classes and records as
// bodies, routine headings with and without a body, visibility words,
// TRY/EXCEPT/FINALLY, ELSE IF, ASM blocks, and the house style's steps and
// offsets. The steps run in the order of the other dialects' state machine:
// trace, closing, write point, opening, the rules after the opening, marks.
#include <cstring>
#include <string_view>
#include <vector>

#include "base/char_class.h"
#include "engine/copy_through.h"
#include "engine/objfpc_engine.h"
#include "engine/run.h"
#include "engine/scan_loop.h"
#include "engine/style_search.h"
#include "engine/xray_trace.h"

namespace nivelo {
namespace {

// The next token after a position: a word of WordChars (upper case, the
// first 16 characters kept), one other character, or none at the line's end.
struct Token {
  enum Kind { None, Word, Char } kind = None;
  char text[16] = {};
  int length = 0;        // characters kept in `text`
  std::int64_t end = 0;  // the position after the token
  bool Is(std::string_view word) const {
    return kind == Word && std::string_view(text, static_cast<std::size_t>(length)) == word;
  }
};

Token NextToken(const LineReader& reader, std::int64_t pos) {
  Token token;
  while (pos <= reader.lineLength && (reader.At(pos) == ' ' || reader.At(pos) == '\t')) ++pos;
  if (pos > reader.lineLength) return token;
  unsigned char c = Fold(reader.At(pos));
  if (!kWordChar[c]) {
    token.kind = Token::Char;
    token.text[0] = static_cast<char>(c);
    token.length = 1;
    token.end = pos + 1;
    return token;
  }
  token.kind = Token::Word;
  const std::int64_t start = pos;
  while (pos <= reader.lineLength && kWordChar[reader.At(pos)]) {
    if (token.length < static_cast<int>(sizeof token.text))
      token.text[token.length++] = static_cast<char>(Fold(reader.At(pos)));
    ++pos;
  }
  if (pos - start > static_cast<std::int64_t>(sizeof token.text)) token.length = 0;  // matches no word
  token.end = pos;
  return token;
}

// A name start: a word, or "&".
bool IsNameStart(const Token& token) {
  return token.kind == Token::Word || (token.kind == Token::Char && token.text[0] == '&');
}

// The length of the blank-padded word.
std::size_t WordLength(const char* word) {
  std::size_t n = 0;
  while (n < kKeyLength && word[n] != ' ') ++n;
  return n;
}

// True when the word OF stands right before position `pos` on the line,
// blanks and tabs apart.
bool AfterWordOf(const LineReader& reader, std::int64_t pos) {
  std::int64_t p = pos - 1;
  while (p >= 1 && (reader.At(p) == ' ' || reader.At(p) == '\t')) --p;
  return p >= 2 && Fold(reader.At(p)) == 'F' && Fold(reader.At(p - 1)) == 'O' &&
         (p == 2 || !kWordChar[reader.At(p - 2)]);
}

// True when the declaration at `pos` ends on this line: a ";" follows at
// bracket depth 0 with no END before it. Strings and comments are passed
// over; "//" ends the look.
bool DeclarationEndsOnLine(const LineReader& reader, std::int64_t pos) {
  const std::int64_t length = reader.lineLength;
  std::int64_t depth = 0;
  while (pos <= length) {
    unsigned char c = reader.At(pos);
    unsigned char next = reader.At(pos + 1);
    if (c == '\'') {
      ++pos;
      while (pos <= length && reader.At(pos) != '\'') ++pos;
      if (pos > length) return false;
      ++pos;
    } else if (c == '{') {
      while (pos <= length && reader.At(pos) != '}') ++pos;
      if (pos > length) return false;
      ++pos;
    } else if (c == '(' && next == '*') {
      pos += 2;
      while (pos <= length && !(reader.At(pos) == '*' && reader.At(pos + 1) == ')')) ++pos;
      if (pos > length) return false;
      pos += 2;
    } else if (c == '/' && next == '/') {
      return false;
    } else if (c == '(' || c == '[') {
      ++depth;
      ++pos;
    } else if (c == ')' || c == ']') {
      if (depth > 0) --depth;
      ++pos;
    } else if (c == ';') {
      if (depth == 0) return true;
      ++pos;
    } else if (kWordChar[c]) {
      std::int64_t start = pos;
      while (pos <= length && kWordChar[reader.At(pos)]) ++pos;
      if (pos - start == 3 && Fold(reader.At(start)) == 'E' && Fold(reader.At(start + 1)) == 'N' &&
          Fold(reader.At(start + 2)) == 'D')
        return false;
    } else {
      ++pos;
    }
  }
  return false;
}

bool IsVisibilityWord(KeywordId id) {
  switch (id) {
    case KeywordId::Private: case KeywordId::Protected: case KeywordId::Public:
    case KeywordId::Published: case KeywordId::Strict: case KeywordId::Automated:
      return true;
    default:
      return false;
  }
}

bool IsHeadingWord(KeywordId id) {
  switch (id) {
    case KeywordId::Procedure: case KeywordId::Function: case KeywordId::Constructor:
    case KeywordId::Destructor: case KeywordId::Operator: case KeywordId::Property:
      return true;
    default:
      return false;
  }
}

// The section words that a routine may hold of its own.
bool IsRoutineSectionWord(KeywordId id) {
  switch (id) {
    case KeywordId::Type: case KeywordId::Const: case KeywordId::Var: case KeywordId::Label:
    case KeywordId::Resourcestring: case KeywordId::Threadvar:
      return true;
    default:
      return false;
  }
}

// The innermost level is a class body, or a section inside one.
bool InClassBody(const IndentStack& stack) {
  const int kind = stack.Top().kind;
  if (kind == ClassLevel) return true;
  return kind == SectionLevel && stack.depth >= 1 &&
         stack.entries[static_cast<std::size_t>(stack.depth - 1)].kind == ClassLevel;
}

// The routine whose heading opened `level` is known to have no body of its
// own: the sections after it are no routine's.
bool HasNoBody(const Run& run, const IndentLevel& level) {
  const BodilessHeadings* bodiless = run.held.bodilessHeadings;
  return level.headingWord && bodiless != nullptr && bodiless->Has(level.line);
}

// The innermost level is a routine heading with nothing of its own since
// (no section, no block), and the current line is no deeper in the source
// than the line that heading began on: a heading on this line is then its
// sibling, not a routine nested in it. A file of declarations only lists its
// headings one under the other; a nested routine that follows its outer
// heading at once is written deeper by its author.
bool SiblingOfHeading(const IndentStack& stack, const LineReader& reader) {
  const IndentLevel& top = stack.Top();
  return top.kind == HeadingLevel && top.headingWord && SourceWidth(reader) <= top.sourceWidth;
}

// Writes the pending line `shift` columns left of the indentation.
void WriteShifted(Run& run, std::int64_t shift) {
  run.stack.indentation -= shift;
  WriteOutputLine(run);
  run.stack.indentation += shift;
}

}  // namespace

void ActOnObjFpcKeyword(Run& run, int row) {
  ScanCursor& cursor = run.cursor;
  KeywordMachine& machine = run.machine;
  IndentStack& stack = run.stack;
  const LineReader& reader = run.reader;
  const Style& style = run.settings.StyleInUse();
  const bool xray = run.settings.xrayOn;
  const KeywordEntry& found = run.keywords.rows[static_cast<std::size_t>(row)];
  const KeywordId id = found.id;

  // In an ASM block only its END counts.
  if (machine.inAsm && id != KeywordId::End) return;
  const bool closedForHeading = machine.closedForHeading;
  machine.closedForHeading = false;
  if (xray) TraceKeyword(run, found, machine.word);
  if (id == KeywordId::Do) {
    machine.inWithHeader = false;
    // "on E: Exception do": the colon was no label's.
    stack.entries[static_cast<std::size_t>(stack.depth)].labelLevel = false;
  }
  if (found.closeBelow == -1) return;

  // The rules by name.
  int closeBelow = found.closeBelow;
  LevelKind openKind = found.openKind;
  // The table's steps of 2 are the house style's: the section step for the
  // section words, the block step for the others.
  std::int64_t indentStep = found.indentStep;
  if (indentStep == 2) indentStep = closeBelow == 3 ? style.secstep : style.step;
  const bool firstToken = cursor.linePending;
  const Token next = NextToken(reader, cursor.scanPos);
  // An IF that starts the line after an ELSE ending its own continues an
  // else-if chain; any other word ends the chance.
  const bool chainedIf = id == KeywordId::If && firstToken && stack.Top().elseEnded;
  if (chainedIf) {
    stack.entries[static_cast<std::size_t>(stack.depth)].chained = true;
    if (run.held.scorer != nullptr) run.held.scorer->MetChainedIf();
  }
  if (stack.Top().elseEnded && !chainedIf)
    stack.entries[static_cast<std::size_t>(stack.depth)].elseEnded = false;

  if ((id == KeywordId::For || id == KeywordId::On) && machine.scanState != StatementPart)
    return;  // "helper for", "on" outside statements
  if (IsVisibilityWord(id)) {
    if (InClassBody(stack)) {
      if (stack.Top().kind == SectionLevel) DropLevel(stack);
      if (cursor.linePending) WriteShifted(run, style.step);
    }
    return;
  }
  bool classLike = openKind == ClassLevel && id != KeywordId::Record;
  if (id == KeywordId::Type && !firstToken) {
    if (!next.Is("HELPER")) return;  // "= type Integer"
    classLike = true;
  } else if (id == KeywordId::Interface && !firstToken) {
    classLike = true;
  }
  // "procedure of object" is a procedural type's mark, and a body word that
  // a "." or "," follows begins no body: it is no Pascal (English in a dead
  // branch) and would leave a body open.
  if (classLike &&
      (AfterWordOf(reader, cursor.scanPos - static_cast<std::int64_t>(WordLength(machine.word))) ||
       (next.kind == Token::Char && (next.text[0] == '.' || next.text[0] == ','))))
    return;
  if (classLike) {
    closeBelow = 0;
    openKind = ClassLevel;
    indentStep = style.step;
    const bool modifier =
        id == KeywordId::Class &&
        (next.Is("PROCEDURE") || next.Is("FUNCTION") || next.Is("CONSTRUCTOR") ||
         next.Is("DESTRUCTOR") || next.Is("OPERATOR") || next.Is("PROPERTY") ||
         next.Is("VAR") || next.Is("THREADVAR"));
    if (modifier || DeclarationEndsOnLine(reader, cursor.scanPos)) {
      // In a class body a class member closes the section before it here,
      // as the line is written right after its first word.
      const bool inBody = InClassBody(stack);
      if (modifier && inBody && stack.Top().kind == SectionLevel) DropLevel(stack);
      // Outside a class body a "class procedure" is a heading like any
      // other, and the line is written at this word: it closes here what
      // the heading word would (a section before it, so that the routine
      // stands at the section word's level, or a heading it follows).
      if (modifier && !inBody && !next.Is("VAR") && !next.Is("THREADVAR")) {
        const int top = stack.Top().kind;
        if (machine.scanState == PublicPart
                ? top != BodyLevel && top != PartLevel
                : top == SectionLevel || SiblingOfHeading(stack, reader)) {
          DropLevel(stack);
          machine.closedForHeading = true;
        }
      }
      if (id == KeywordId::Class && (next.Is("VAR") || next.Is("THREADVAR"))) {
        cursor.scanPos = next.end;
        cursor.currentChar = Fold(reader.At(cursor.scanPos));
        // "class var" opens a section as VAR does.
        if (inBody) {
          if (cursor.linePending) WriteOutputLine(run);
          PushLevel(stack, SectionLevel, style.secstep);
        }
      }
      return;  // no body: a forward declaration, "class of", a class method
    }
  }
  // Inside brackets outside statements a section word is no section: a
  // parameter's "const" or "var", "array of const" (or text that is no
  // Pascal at all); a section there would take the bracket's place.
  if (IsRoutineSectionWord(id) && !classLike && stack.Top().kind == BlockLevel &&
      machine.scanState != StatementPart)
    return;
  const bool heading = IsHeadingWord(id);
  bool bodiless = false;
  bool proceduralType = false;
  if (heading) {
    proceduralType = (id == KeywordId::Procedure || id == KeywordId::Function) &&
                     (!IsNameStart(next) || next.Is("OF"));
    bodiless = id == KeywordId::Property || proceduralType || InClassBody(stack);
  }
  // A section inside a class body ends at the next member heading and at
  // the body's END.
  const bool inClassSection = (heading || id == KeywordId::End) &&
                              stack.Top().kind == SectionLevel && InClassBody(stack);
  const bool elseIf = id == KeywordId::Else && next.Is("IF");

  // The part of the program.
  machine.previousState = machine.scanState;
  switch (id) {
    case KeywordId::End: case KeywordId::Until: case KeywordId::Otherwise:
    case KeywordId::Except: case KeywordId::Finally: case KeywordId::Finalization:
      EndStatement(run);
      break;
    case KeywordId::Unit:
      machine.scanState = PublicPart;
      break;
    case KeywordId::Interface:
      if (!classLike) machine.scanState = PublicPart;
      break;
    case KeywordId::Program: case KeywordId::Library: case KeywordId::Implementation:
      machine.scanState = DeclarationPart;
      break;
    case KeywordId::Type: case KeywordId::Const: case KeywordId::Var:
    case KeywordId::Resourcestring: case KeywordId::Threadvar:
      if (!classLike && machine.scanState != PublicPart) machine.scanState = DeclarationPart;
      break;
    case KeywordId::Begin: case KeywordId::Asm: case KeywordId::Initialization:
      machine.scanState = StatementPart;
      break;
    default:
      break;
  }
  if (xray && machine.scanState != machine.previousState)
    TraceStateChange(run, machine.scanState, machine.previousState);

  // A unit part word at the start of its line, and the final END, stand at
  // the outermost level whatever was left open before them.
  if ((firstToken && ((id == KeywordId::Interface && !classLike) ||
                      id == KeywordId::Implementation || id == KeywordId::Initialization ||
                      id == KeywordId::Finalization)) ||
      (id == KeywordId::End && cursor.currentChar == '.')) {
    while (stack.depth > 0) DropLevel(stack);
  }

  // Closing: one level at most.
  const int k = stack.Top().kind;
  IndentLevel closed{NoLevel, 0};
  bool closedOne = false;
  auto close = [&]() {
    closed = stack.Top();
    closedOne = true;
    DropLevel(stack);
  };
  if (id == KeywordId::Else && k == BlockLevel) {
    // The ELSE of a CASE or an EXCEPT: a label, it closes nothing.
  } else if (id == KeywordId::Else && k == StatementLevel) {
    // An ELSE belongs to the innermost IF that has none yet: the statements
    // open inside that IF's branch close with it. With no such IF among the
    // innermost statements, it closes one level.
    int own = stack.depth;
    while (own > 0 && stack.entries[static_cast<std::size_t>(own)].kind == StatementLevel &&
           !stack.entries[static_cast<std::size_t>(own)].ifBranch)
      --own;
    if (own <= 0 || stack.entries[static_cast<std::size_t>(own)].kind != StatementLevel)
      own = stack.depth;
    while (stack.depth >= own) close();
  } else if (closedForHeading && heading) {
    // Its CLASS closed what was to close.
  } else if (bodiless) {
    if (inClassSection && !proceduralType) close();  // a member after a section
    // A property is no routine's: it ends a heading before it.
    else if (id == KeywordId::Property && k == HeadingLevel && stack.Top().headingWord) close();
  } else if (id == KeywordId::End && inClassSection) {
    close();  // the section, then the body
    close();
  } else if (id == KeywordId::End && k == BlockLevel && stack.Top().elsePart) {
    close();  // the ELSE part, then the CASE or EXCEPT
    close();
  } else if (heading && machine.scanState != PublicPart && k == SectionLevel) {
    close();  // a unit-level routine stands at its section word's level
  } else if (heading && machine.scanState != PublicPart && SiblingOfHeading(stack, reader)) {
    close();  // the heading before had no body here
  } else if (k < closeBelow) {
    close();
  } else if (machine.scanState == PublicPart && heading && k != BodyLevel && k != PartLevel) {
    close();  // a heading in the public part replaces the one before
  }

  // The house style's rules.
  const bool sectionWord = closeBelow == 3 && !classLike;
  if (((id == KeywordId::Interface && !classLike && firstToken) ||
       id == KeywordId::Implementation || id == KeywordId::Initialization ||
       id == KeywordId::Finalization || (id == KeywordId::End && cursor.currentChar == '.')) &&
      stack.Top().kind == PartLevel)
    DropLevel(stack);
  if (style.bodyindent > 0 &&
      (id == KeywordId::Begin || id == KeywordId::Asm ||
       (IsRoutineSectionWord(id) && sectionWord && machine.scanState != PublicPart)) &&
      closedOne && closed.kind == HeadingLevel && closed.headingWord &&
      !(id != KeywordId::Begin && id != KeywordId::Asm && HasNoBody(run, closed)))
    PushLevel(stack, BodyLevel, style.bodyindent);
  // A BEGIN that starts the line after a label is never aligned with it:
  // it stands one step under the label, its END under it.
  const bool labelBegin = id == KeywordId::Begin && firstToken &&
                          stack.Top().kind == StatementLevel && stack.Top().labelLevel;
  const bool afterElse = stack.Top().elsePart && stack.Top().freshPart;
  const bool controlBlock = id == KeywordId::Begin &&
                            (stack.Top().kind == StatementLevel || afterElse) &&
                            (style.ctlblock == CtlBlock::Flat ||
                             (style.ctlblock == CtlBlock::Align && !labelBegin));
  // The ELSE of a CASE statement (or its OTHERWISE) or of an EXCEPT: what
  // follows it, to the END, is one part.
  const bool partElse = (id == KeywordId::Else || id == KeywordId::Otherwise) &&
                        stack.Top().kind == BlockLevel && stack.Top().elseParts;
  const bool caseElse = partElse && stack.Top().caseBlock;
  const bool caseElseOut = caseElse && style.caseLayout == CaseLayout::ElseAlign;
  if (chainedIf && style.elseif == ElseIf::Align) {
    // The IF stands where the ELSE's line does, its branch one step in.
    IndentLevel& chain = stack.entries[static_cast<std::size_t>(stack.depth)];
    const std::int64_t move = chain.chainIndentation - stack.indentation;
    chain.step += move;
    stack.indentation += move;
    chain.elseEnded = false;
  }
  std::int64_t writeShift = closedOne ? closed.endOut : 0;
  std::int64_t blockEndOut = 0;
  if (controlBlock && style.ctlblock == CtlBlock::Align) {
    blockEndOut = stack.Top().step;
    if (firstToken) writeShift = stack.Top().step;
  }
  if (caseElseOut) {
    // In the column of CASE, its statements one step in: as the labels'.
    if (firstToken) writeShift = stack.Top().step;
    indentStep = 0;
  }

  // Where an ELSE that started its line would stand: after an END on its
  // line (written where the block's END goes) a chained IF still belongs
  // under the IF that the ELSE closes, not under the END.
  const bool elseStartsLine = cursor.linePending;
  const std::int64_t elseColumn = stack.indentation + writeShift;

  // Write point.
  if (cursor.linePending) WriteShifted(run, writeShift);

  // Opening.
  if (partElse) {
    PushLevel(stack, BlockLevel, indentStep);
    IndentLevel& opened = stack.entries[static_cast<std::size_t>(stack.depth)];
    opened.elsePart = true;
    opened.freshPart = true;
    if (OnlyCommentsFrom(run, cursor.scanPos)) {
      opened.elseEnded = true;
      opened.chainIndentation = elseStartsLine ? cursor.writtenIndentation : elseColumn;
    }
  } else if (openKind > 0 && !elseIf) {
    if (id == KeywordId::Case && machine.scanState != StatementPart) {
      WidenLevel(stack, style.step);  // the variant part of a record
    } else if (id == KeywordId::Record) {
      PushLevel(stack, ClassLevel, style.step);
    } else if (IsRoutineSectionWord(id) && sectionWord && machine.scanState != PublicPart &&
               closedOne && closed.kind == HeadingLevel && !HasNoBody(run, closed)) {
      PushLevel(stack, HeadingLevel, indentStep);  // a routine's own section
    } else if (((id == KeywordId::Interface && !classLike) || id == KeywordId::Implementation) &&
               style.unitindent > 0) {
      PushLevel(stack, PartLevel, style.unitindent);
    } else if (controlBlock) {
      PushLevel(stack, BlockLevel, 0);
      stack.entries[static_cast<std::size_t>(stack.depth)].endOut = blockEndOut;
    } else if (chainedIf && style.elseif == ElseIf::Align) {
      // The chained IF takes the ELSE's level over, so that a chain of any
      // length keeps its depth.
      WidenLevel(stack, indentStep);
      stack.entries[static_cast<std::size_t>(stack.depth)].ifBranch = true;
    } else {
      const bool onBody = stack.Top().kind == BodyLevel;
      const bool caseStatement = id == KeywordId::Case;  // a record's CASE was taken above
      if (caseStatement && run.held.scorer != nullptr) run.held.scorer->MetCaseStatement();
      if (caseStatement && style.caseLayout == CaseLayout::Align) indentStep = 0;
      PushLevel(stack, openKind, indentStep);
      IndentLevel& opened = stack.entries[static_cast<std::size_t>(stack.depth)];
      opened.headingWord = heading;
      if (heading) {
        opened.sourceWidth = SourceWidth(reader);
        opened.line = reader.lineIndex;
      }
      opened.routineBlock = onBody && (id == KeywordId::Begin || id == KeywordId::Asm);
      opened.ifBranch = id == KeywordId::If;
      opened.caseBlock = caseStatement;
      opened.elseParts = caseStatement || id == KeywordId::Except;
      if (id == KeywordId::Else && OnlyCommentsFrom(run, cursor.scanPos)) {
        opened.elseEnded = true;
        opened.chainIndentation = elseStartsLine ? cursor.writtenIndentation : elseColumn;
      }
    }
  }

  // After the opening.
  switch (id) {
    case KeywordId::Procedure: case KeywordId::Function: case KeywordId::Constructor:
    case KeywordId::Destructor: case KeywordId::Operator: case KeywordId::Property:
    case KeywordId::Program: case KeywordId::Library:
      // The heading skip starts right after the word, so that a "(" there
      // is a bracket.
      --cursor.scanPos;
      SkipToInHeading(run, ';');
      if (bodiless) DropLevel(stack);
      break;
    case KeywordId::With:
      machine.inWithHeader = true;
      stack.anchorPos = indentStep;
      break;
    case KeywordId::Asm:
      machine.inAsm = true;
      break;
    case KeywordId::End:
      machine.inAsm = false;
      if (closedOne && closed.routineBlock && stack.Top().kind == BodyLevel) DropLevel(stack);
      if (cursor.currentChar == '.') CopyThrough(run);
      break;
    default:
      break;
  }

  // Marks.
  if (run.settings.marksOn) {
    bool push = false;
    switch (id) {
      case KeywordId::Begin: case KeywordId::Repeat: case KeywordId::Record:
      case KeywordId::Try: case KeywordId::Asm: case KeywordId::Initialization:
        push = true;
        break;
      case KeywordId::Case:
        push = machine.scanState == StatementPart;
        break;
      case KeywordId::End: case KeywordId::Until:
        PopMark(run.marks);
        if (xray) TraceMarkPop(run);
        break;
      default:
        push = classLike;
        break;
    }
    if (push) {
      std::int64_t column = stack.indentation + 1 - indentStep;
      PushMark(run.marks, column);
      if (xray) TraceMarkPush(run, column);
    }
  }
}

}  // namespace nivelo
