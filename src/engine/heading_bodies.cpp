// The look at which routine headings have a body: the tokens of the whole
// text, read once, and a small descent over them that knows routines,
// sections, blocks and the bodies of records and classes, and nothing else.
// Directives are comments here: both branches of a conditional are read.
#include "engine/heading_bodies.h"

#include <unordered_map>
#include <utility>

#include "engine/layout_pass.h"
#include "engine/layout_words.h"

namespace nivelo {
namespace {

using layout_words::LayoutWord;
using layout_words::Piece;
using layout_words::Token;
using layout_words::TokenScanner;

// A token as the look reads it, in a byte: a word (which one it knows, or
// another), a number, a string, one of the characters it tells apart, or
// another character. A text of data is mostly tokens, so each costs a byte.
class TokenCodes {
 public:
  static std::uint8_t Of(const Token& t) {
    switch (t.type) {
      case Token::Word:
        return static_cast<std::uint8_t>(t.word);
      case Token::Number:
        return kNumber;
      case Token::String:
        return kString;
      case Token::Char:
        for (std::uint8_t k = 0; k < sizeof kChars - 1; ++k)
          if (kChars[k] == t.ch) return static_cast<std::uint8_t>(kFirstChar + k);
        return kOtherChar;
      default:
        return kNone;
    }
  }
  static Token TokenOf(std::uint8_t code) {
    Token t;
    if (code < kNumber) {
      t.type = Token::Word;
      t.word = static_cast<LayoutWord>(code);
    } else if (code == kNumber) {
      t.type = Token::Number;
    } else if (code == kString) {
      t.type = Token::String;
    } else if (code >= kFirstChar && code < kOtherChar) {
      t.type = Token::Char;
      t.ch = kChars[code - kFirstChar];
    } else if (code == kOtherChar) {
      t.type = Token::Char;
      t.ch = '\0';  // none of the characters the look tells apart
    }
    return t;
  }

 private:
  static constexpr char kChars[] = ";=:()[]";
  static constexpr std::uint8_t kNumber = static_cast<std::uint8_t>(LayoutWord::With) + 1;
  static constexpr std::uint8_t kString = kNumber + 1;
  static constexpr std::uint8_t kFirstChar = kString + 1;
  static constexpr std::uint8_t kOtherChar = kFirstChar + sizeof kChars - 1;
  static constexpr std::uint8_t kNone = kOtherChar + 1;
};

bool IsHeadingWord(const Token& t) {
  if (t.type != Token::Word) return false;
  switch (t.word) {
    case LayoutWord::Procedure: case LayoutWord::Function: case LayoutWord::Constructor:
    case LayoutWord::Destructor: case LayoutWord::Operator:
      return true;
    default:
      return false;
  }
}

bool IsSectionWord(const Token& t) {
  if (t.type != Token::Word) return false;
  switch (t.word) {
    case LayoutWord::Var: case LayoutWord::Const: case LayoutWord::Type: case LayoutWord::Label:
    case LayoutWord::Resourcestring: case LayoutWord::Threadvar:
      return true;
    default:
      return false;
  }
}

bool IsClassLikeWord(const Token& t) {
  if (t.type != Token::Word) return false;
  switch (t.word) {
    case LayoutWord::Class: case LayoutWord::Object: case LayoutWord::Interface:
    case LayoutWord::Dispinterface: case LayoutWord::Cppclass: case LayoutWord::Objcclass:
    case LayoutWord::Objcprotocol: case LayoutWord::Objccategory:
      return true;
    default:
      return false;
  }
}

// Words after which the declarations a routine may hold are over.
bool EndsDeclarations(const Token& t) {
  if (t.type != Token::Word) return false;
  switch (t.word) {
    case LayoutWord::Begin: case LayoutWord::Asm: case LayoutWord::End:
    case LayoutWord::Implementation: case LayoutWord::Initialization:
    case LayoutWord::Finalization: case LayoutWord::Uses: case LayoutWord::Unit:
    case LayoutWord::Program: case LayoutWord::Library:
      return true;
    default:
      return false;
  }
}

// What follows a routine heading.
enum class Kind : std::int8_t {
  Unknown = -1,
  Body,      // a block of its own, after its own declarations
  Declared,  // FORWARD or EXTERNAL: declared here, its body elsewhere
  None,      // neither: a heading of a list of declarations
};

// How deep routines nest at most before the look gives up (and says None).
constexpr int kDeepestNesting = 32;

class Analysis {
 public:
  explicit Analysis(std::vector<std::uint8_t> toks) : toks_(std::move(toks)) {}

  // The kind of the routine whose heading word is at `p`, and where what
  // belongs to it ends.
  Kind Routine(std::size_t p, int depth, std::size_t& end, bool& cut) {
    const auto known = memo_.find(p);
    if (known != memo_.end()) {
      end = known->second.second;
      return known->second.first;
    }
    bool innerCut = false;
    const Kind kind = RoutineUncached(p, depth, end, innerCut);
    if (innerCut)
      cut = true;
    else
      memo_.emplace(p, std::make_pair(kind, end));
    return kind;
  }

  // A heading word at `p` that is a procedural type, not a routine.
  bool Procedural(std::size_t p) const {
    const LayoutWord w = At(p).word;
    if (w != LayoutWord::Procedure && w != LayoutWord::Function) return false;
    if (p > 0 && (At(p - 1).IsChar('=') || At(p - 1).IsChar(':'))) return true;
    const Token& next = At(p + 1);
    return (next.type != Token::Word && next.type != Token::Number) || next.IsWord(LayoutWord::Of);
  }

  // Past the body of a record, class or helper that opens at `p`.
  std::size_t SkipBody(std::size_t p) const {
    int depth = 1;
    ++p;
    while (p < toks_.size() && depth > 0) {
      if (OpensBody(p)) {
        ++depth;
      } else if (At(p).IsWord(LayoutWord::End)) {
        --depth;
      }
      ++p;
    }
    return p;
  }

  // True when the word at `p` opens a body that ends with its own END.
  bool OpensBody(std::size_t p) const {
    const Token& t = At(p);
    if (t.IsWord(LayoutWord::Record)) return true;
    const Token& before = p > 0 ? At(p - 1) : Token{};
    const bool afterEquals = before.IsChar('=') || before.IsWord(LayoutWord::Packed);
    if (t.IsWord(LayoutWord::Type)) return afterEquals && At(p + 1).IsWord(LayoutWord::Helper);
    if (!IsClassLikeWord(t) || !afterEquals) return false;
    const Token& next = At(p + 1);
    if (next.IsChar(';') || next.IsWord(LayoutWord::Of)) return false;
    if (next.IsChar('(')) return !At(SkipBrackets(p + 1)).IsChar(';');
    return true;
  }

  // Past the bracket that opens at `p`, and what it holds.
  std::size_t SkipBrackets(std::size_t p) const {
    std::int64_t depth = 0;
    do {
      if (At(p).IsChar('(') || At(p).IsChar('[')) ++depth;
      if (At(p).IsChar(')') || At(p).IsChar(']')) --depth;
      ++p;
    } while (p < toks_.size() && depth > 0);
    return p;
  }

  // Past the next ";" outside brackets from `p` on.
  std::size_t SkipPastSemicolon(std::size_t p) const {
    while (p < toks_.size()) {
      if (At(p).IsChar('(') || At(p).IsChar('[')) {
        p = SkipBrackets(p);
        continue;
      }
      if (At(p++).IsChar(';')) break;
    }
    return p;
  }

  // How many tokens there are.
  std::size_t Size() const { return toks_.size(); }

  // The token at `p`; none beyond the last.
  Token At(std::size_t p) const {
    return p < toks_.size() ? TokenCodes::TokenOf(toks_[p]) : Token{};
  }

 private:

  // The contents of a section, from `p` on: to the next word that no
  // declaration holds outside a body.
  std::size_t SkipSection(std::size_t p) const {
    while (p < toks_.size()) {
      const Token& t = At(p);
      if (IsSectionWord(t) || EndsDeclarations(t) || (IsHeadingWord(t) && !Procedural(p)))
        return p;
      if (OpensBody(p)) {
        p = SkipBody(p);
      } else if (t.IsChar('(') || t.IsChar('[')) {
        p = SkipBrackets(p);
      } else {
        ++p;
      }
    }
    return p;
  }

  // Past the block that opens at `p` (BEGIN or ASM), and the ";" after it.
  std::size_t SkipBlock(std::size_t p) const {
    // Past the END of an ASM block at `q`: only its END counts.
    auto skipAsm = [&](std::size_t q) {
      while (++q < toks_.size() && !At(q).IsWord(LayoutWord::End)) {
      }
      return q + 1;
    };
    if (At(p).IsWord(LayoutWord::Asm)) {
      p = skipAsm(p);
    } else {
      int depth = 0;
      do {
        const Token& t = At(p);
        if (t.IsWord(LayoutWord::Asm)) {
          p = skipAsm(p);
          continue;
        }
        if (t.IsWord(LayoutWord::Begin) || t.IsWord(LayoutWord::Case) ||
            t.IsWord(LayoutWord::Try) || t.IsWord(LayoutWord::Repeat) ||
            t.IsWord(LayoutWord::Record)) {
          ++depth;
        } else if (t.IsWord(LayoutWord::End) || t.IsWord(LayoutWord::Until)) {
          --depth;
        }
        ++p;
      } while (p < toks_.size() && depth > 0);
    }
    if (At(p).IsChar(';')) ++p;
    return p;
  }

  Kind RoutineUncached(std::size_t p, int depth, std::size_t& end, bool& cut) {
    std::size_t q = SkipPastSemicolon(p + 1);
    // The directives after the heading, each up to its ";".
    while (q < toks_.size() && At(q).type == Token::Word &&
           (At(q).word == LayoutWord::Other || At(q).word == LayoutWord::Public ||
            At(q).word == LayoutWord::Forward || At(q).word == LayoutWord::External)) {
      if (At(q).IsWord(LayoutWord::Forward) || At(q).IsWord(LayoutWord::External)) {
        end = SkipPastSemicolon(q);
        return Kind::Declared;
      }
      q = SkipPastSemicolon(q);
    }
    // Its own declarations, then its block.
    for (;;) {
      const Token& t = At(q);
      if (t.IsWord(LayoutWord::Begin) || t.IsWord(LayoutWord::Asm)) {
        end = SkipBlock(q);
        return Kind::Body;
      }
      if (IsSectionWord(t)) {
        q = SkipSection(q + 1);
        continue;
      }
      if (IsHeadingWord(t) && !Procedural(q)) {
        if (depth >= kDeepestNesting) {
          cut = true;
          end = q;
          return Kind::None;
        }
        std::size_t after = q;
        const Kind inner = Routine(q, depth + 1, after, cut);
        if (inner == Kind::None) break;
        q = after;
        continue;
      }
      break;
    }
    end = q;
    return Kind::None;
  }

  std::vector<std::uint8_t> toks_;  // in TokenCodes
  // What was found of each heading looked at: its kind, and where it ends.
  std::unordered_map<std::size_t, std::pair<Kind, std::size_t>> memo_;
};

}  // namespace

namespace {

// The tokens of a text's lines, in order, and the line of each heading word
// among them, in order.
struct TextTokens {
  std::vector<std::uint8_t> codes;  // in TokenCodes
  std::vector<std::int32_t> headingLines;
};

// The tokens of the lines `nextLine` hands out, one at a time, until it
// returns false.
//
// Only the tokens the look reads are kept: outside brackets, the words it
// knows, the characters that delimit, and the token after a heading word
// or a ";" (a routine's name, a directive); of what brackets hold, only the
// outermost pair. Names, numbers and strings elsewhere say nothing about
// bodies, and a file of data is mostly made of them.
template <typename NextLine>
TextTokens TokensOf(NextLine nextLine) {
  TextTokens toks;
  TokenScanner scanner;
  bool keepNext = false;  // the token before was a heading word or a ";"
  std::string_view line;
  for (std::int32_t i = 0; nextLine(line); ++i) {
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    scanner.StartLine(line.substr(start));
    for (;;) {
      const std::int64_t depthBefore = scanner.Depth();
      const Piece piece = scanner.Next();
      if (piece.kind == Piece::End) break;
      if (piece.kind != Piece::TokenFound) continue;
      const Token& t = piece.token;
      const bool outermostBracket = (depthBefore == 0) != (scanner.Depth() == 0);
      if (depthBefore > 0 && !outermostBracket) continue;
      const bool delimiter = t.type == Token::Char && (t.ch == ';' || t.ch == '=' || t.ch == ':');
      const bool known = t.type == Token::Word && t.word != LayoutWord::Other;
      if (known || delimiter || outermostBracket || keepNext) {
        if (IsHeadingWord(t)) toks.headingLines.push_back(i);
        toks.codes.push_back(TokenCodes::Of(t));
      }
      keepNext = IsHeadingWord(t) || t.IsChar(';');
    }
  }
  return toks;
}

BodilessHeadings Bodiless(TextTokens toks) {
  std::vector<std::int32_t> bodiless;
  const std::vector<std::int32_t>& headings = toks.headingLines;
  Analysis analysis(std::move(toks.codes));
  std::size_t counted = 0;      // the tokens before it are counted in `heading`
  std::size_t heading = 0;      // the heading words among them
  std::int32_t decided = -1;    // the last line whose first heading was looked at
  for (std::size_t p = 0; p < analysis.Size(); ++p) {
    // Members of a record or class body are no routines of their own.
    if (analysis.OpensBody(p)) {
      p = analysis.SkipBody(p) - 1;
      continue;
    }
    if (!IsHeadingWord(analysis.At(p)) || analysis.Procedural(p)) continue;
    for (; counted < p; ++counted) heading += IsHeadingWord(analysis.At(counted));
    // The tokens come in the order of their lines: only the first heading
    // of a line is looked at.
    const std::int32_t line = headings[heading];
    if (line == decided) continue;
    decided = line;
    std::size_t end = p;
    bool cut = false;
    if (analysis.Routine(p, 0, end, cut) == Kind::None) bodiless.push_back(line);
  }
  bodiless.shrink_to_fit();
  return BodilessHeadings(std::move(bodiless));
}

}  // namespace

BodilessHeadings FindBodilessHeadings(const std::vector<std::string_view>& lines) {
  std::size_t next = 0;
  return Bodiless(TokensOf([&](std::string_view& line) {
    if (next == lines.size()) return false;
    line = lines[next++];
    return true;
  }));
}

BodilessHeadings FindBodilessHeadings(std::string_view text) {
  SourceLineCursor cursor(text);
  return Bodiless(TokensOf([&](std::string_view& line) { return cursor.Next(line); }));
}

}  // namespace nivelo
