// The layout scanner: tokens, comments and the state carried across lines.
#include "engine/layout_words.h"

#include <cstring>

namespace nivelo::layout_words {
namespace {

// Scans source one line at a time into pieces: tokens, comments and directives. Each call of Next
// yields one piece and moves pos_ past it, looking words up without regard to case in a table
// grouped by first letter. An open comment, the bracket depth, the ASM state and the stack of
// conditionals live in the scanner's members, so a later piece depends on those read before it.
// The pieces of a text must therefore be read in order and to the end of each line.
struct NamedWord {
  const char* name;
  LayoutWord word;
};

// Every word the scanner names, upper case.
constexpr NamedWord kWords[] = {
    {"ASM", LayoutWord::Asm}, {"AUTOMATED", LayoutWord::Automated},
    {"BEGIN", LayoutWord::Begin}, {"CASE", LayoutWord::Case}, {"CLASS", LayoutWord::Class}, {"CONST", LayoutWord::Const},
    {"CONSTRUCTOR", LayoutWord::Constructor}, {"CPPCLASS", LayoutWord::Cppclass},
    {"DESTRUCTOR", LayoutWord::Destructor}, {"DISPINTERFACE", LayoutWord::Dispinterface},
    {"DO", LayoutWord::Do}, {"ELSE", LayoutWord::Else}, {"END", LayoutWord::End},
    {"EXCEPT", LayoutWord::Except}, {"EXPORTS", LayoutWord::Exports},
    {"EXTERNAL", LayoutWord::External}, {"FORWARD", LayoutWord::Forward},
    {"FINALIZATION", LayoutWord::Finalization}, {"FINALLY", LayoutWord::Finally},
    {"FOR", LayoutWord::For}, {"FUNCTION", LayoutWord::Function},
    {"HELPER", LayoutWord::Helper}, {"IF", LayoutWord::If},
    {"IMPLEMENTATION", LayoutWord::Implementation},
    {"INITIALIZATION", LayoutWord::Initialization}, {"INTERFACE", LayoutWord::Interface},
    {"LABEL", LayoutWord::Label}, {"LIBRARY", LayoutWord::Library},
    {"OBJECT", LayoutWord::Object}, {"OBJCCATEGORY", LayoutWord::Objccategory},
    {"OBJCCLASS", LayoutWord::Objcclass}, {"OBJCPROTOCOL", LayoutWord::Objcprotocol},
    {"OF", LayoutWord::Of}, {"ON", LayoutWord::On}, {"OPERATOR", LayoutWord::Operator},
    {"OTHERWISE", LayoutWord::Otherwise}, {"PACKED", LayoutWord::Packed},
    {"PRIVATE", LayoutWord::Private}, {"PROCEDURE", LayoutWord::Procedure},
    {"PROGRAM", LayoutWord::Program}, {"PROPERTY", LayoutWord::Property},
    {"PROTECTED", LayoutWord::Protected}, {"PUBLIC", LayoutWord::Public},
    {"PUBLISHED", LayoutWord::Published}, {"RECORD", LayoutWord::Record},
    {"REPEAT", LayoutWord::Repeat}, {"RESOURCESTRING", LayoutWord::Resourcestring},
    {"STRICT", LayoutWord::Strict}, {"THEN", LayoutWord::Then},
    {"THREADVAR", LayoutWord::Threadvar}, {"TRY", LayoutWord::Try}, {"TYPE", LayoutWord::Type},
    {"UNIT", LayoutWord::Unit}, {"UNTIL", LayoutWord::Until}, {"USES", LayoutWord::Uses},
    {"VAR", LayoutWord::Var}, {"WHILE", LayoutWord::While}, {"WITH", LayoutWord::With},
};

// The length of IMPLEMENTATION, INITIALIZATION and RESOURCESTRING. LookUpWord turns away longer
// text before it looks, so a longer word added to kWords is found only if this grows too.
constexpr std::size_t kLongestWord = 14;

constexpr bool IsAsciiLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Letters, digits and "_": what continues a word or a number, by table.
struct WordContinuation {
  bool table[256] = {};
  constexpr WordContinuation() {
    for (int c = 0; c < 256; ++c) {
      const auto u = static_cast<unsigned char>(c);
      table[c] = IsAsciiLetter(u) || IsAsciiDigit(u) || u == '_';
    }
  }
};
constexpr WordContinuation kContinues;

// Takes an unsigned char so that bytes from 128 up index the table's upper half and not a negative
// place; none of them continues a word.
inline bool ContinuesWord(unsigned char c) { return kContinues.table[c]; }

}  // namespace

namespace {

// The words by their first letter, each with its length, for a lookup that
// most words leave at the first or second comparison.
struct Bucket {
  struct Entry {
    std::size_t length;
    const char* name;
    LayoutWord word;
  };
  // WordIndex fills this without a bound check, so no letter may get more than 12 words in kWords.
  Entry entries[12];  // the most words of one letter (P) are 8
  int count = 0;
};

struct WordIndex {
  Bucket byLetter[26];
  WordIndex() {
    for (const NamedWord& w : kWords) {
      // Every name in kWords must start with an upper case letter A to Z, or this index falls
      // outside the 26 buckets.
      Bucket& b = byLetter[w.name[0] - 'A'];
      b.entries[b.count++] = {std::strlen(w.name), w.name, w.word};
    }
  }
};

const WordIndex& Index() {
  // Built on the first call and shared by every later one, so kWords is sorted into buckets once.
  static const WordIndex index;
  return index;
}

unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The conditional that the directive name at `name` (the letters after the
// "$") makes.
Conditional ConditionalNamed(std::string_view text, std::size_t name) {
  char upper[8];
  std::size_t n = 0;
  while (name + n < text.size() && IsAsciiLetter(static_cast<unsigned char>(text[name + n]))) {
    // The longest names compared below have six letters, so a ninth letter already rules them all
    // out and the buffer is never overrun.
    if (n == sizeof upper) return Conditional::None;
    upper[n] = static_cast<char>(Upper(static_cast<unsigned char>(text[name + n])));
    ++n;
  }
  const std::string_view word(upper, n);
  if (word == "IF" || word == "IFDEF" || word == "IFNDEF" || word == "IFOPT")
    return Conditional::Open;
  if (word == "ELSE" || word == "ELSEIF") return Conditional::Branch;
  if (word == "ENDIF" || word == "IFEND") return Conditional::Close;
  return Conditional::None;
}

}  // namespace

// Gives Other for any text that kWords lacks, including single letters and words that start with
// "_". For "end" the E bucket is walked: ELSE is passed over by its length, then END matches.
LayoutWord LookUpWord(std::string_view text) {
  const std::size_t size = text.size();
  if (size < 2 || size > kLongestWord) return LayoutWord::Other;
  const unsigned char first = Upper(static_cast<unsigned char>(text[0]));
  if (first < 'A' || first > 'Z') return LayoutWord::Other;
  const Bucket& bucket = Index().byLetter[first - 'A'];
  for (int e = 0; e < bucket.count; ++e) {
    const Bucket::Entry& entry = bucket.entries[e];
    if (entry.length != size) continue;
    // The bucket already settles the first letter, so comparing starts at the second.
    std::size_t i = 1;
    while (i < size && Upper(static_cast<unsigned char>(text[i])) ==
                           static_cast<unsigned char>(entry.name[i]))
      ++i;
    if (i == size) return entry.word;
  }
  return LayoutWord::Other;
}

// Expects pos_ just past the opener, or at the start of a line that begins inside a comment. When
// the closer is not on this line, closer_ stays set, which makes the next call of Next go on with
// the comment.
void TokenScanner::SkipComment() {
  if (closer_ == '}') {
    std::size_t end = text_.find('}', pos_);
    if (end == std::string_view::npos) {
      pos_ = text_.size();
      return;
    }
    pos_ = end + 1;
  } else {
    std::size_t end = text_.find("*)", pos_);
    if (end == std::string_view::npos) {
      pos_ = text_.size();
      return;
    }
    pos_ = end + 2;
  }
  closer_ = 0;
}

// Keeps depth_ and inAsm_ right where only one branch of a conditional is compiled: each branch
// starts from the state saved at its opening, so a "(" opened in both branches counts once. After
// the close, the state of the last branch stands.
void TokenScanner::FollowConditional(Conditional conditional, bool chained) {
  // As deep as the engine's own snapshots go.
  constexpr std::size_t kMostSaved = 16;
  switch (conditional) {
    case Conditional::Open:
      // In {$IFDEF A} {$ELSE}{$IFDEF B} {$ENDIF}{$ENDIF} the second opening starts from the state
      // just restored, so it shares A's entry. The first ENDIF takes chained from 1 to 0 and the
      // second pops the entry.
      if (chained && unsaved_ == 0 && !saved_.empty())
        ++saved_.back().chained;  // a ladder: it goes on with the {$ELSE} before it
      else if (saved_.size() >= kMostSaved || unsaved_ > 0)
        ++unsaved_;
      else
        saved_.push_back({depth_, inAsm_, 0});
      break;
    case Conditional::Branch:
      // Beyond 16 saved levels an opening is only counted, so its branches have no state of their
      // own to return to and leave the current one alone.
      if (unsaved_ == 0 && !saved_.empty()) {
        depth_ = saved_.back().depth;
        inAsm_ = saved_.back().inAsm;
      }
      afterBranch_ = true;
      break;
    case Conditional::Close:
      // Closings undo openings innermost first: the unsaved ones, then those chained to the top
      // entry, then the entry itself. A closing without an opening changes nothing.
      if (unsaved_ > 0)
        --unsaved_;
      else if (!saved_.empty() && saved_.back().chained > 0)
        --saved_.back().chained;
      else if (!saved_.empty())
        saved_.pop_back();
      break;
    case Conditional::None:
      break;
  }
}

// Returns a default piece when the line has nothing more. Comments are tested before tokens, since
// "(" and "/" may open one.
Piece TokenScanner::Next() {
  Piece piece;
  // Whether this piece comes right after an {$ELSE} on the line; only a
  // directive sets it again.
  const bool afterBranch = afterBranch_;
  afterBranch_ = false;
  const std::size_t size = text_.size();
  // Inside a comment the rest is skipped before blanks or tokens are looked at; text after the
  // closer is left for the next call.
  if (closer_ != 0) {
    if (pos_ >= size) return piece;
    SkipComment();
    piece.kind = Piece::CommentRest;
    return piece;
  }
  while (pos_ < size && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  if (pos_ >= size) return piece;

  const auto c = static_cast<unsigned char>(text_[pos_]);
  const unsigned char next = pos_ + 1 < size ? static_cast<unsigned char>(text_[pos_ + 1]) : 0;
  if (c == '{') {
    piece.kind = Piece::CommentOpen;
    piece.directive = next == '$';
    if (piece.directive) {
      piece.conditional = ConditionalNamed(text_, pos_ + 2);
      FollowConditional(piece.conditional, afterBranch);
    }
    closer_ = '}';
    pos_ += 1;
    SkipComment();
    return piece;
  }
  if (c == '(' && next == '*') {
    piece.kind = Piece::CommentOpen;
    piece.directive = pos_ + 2 < size && text_[pos_ + 2] == '$';
    if (piece.directive) {
      piece.conditional = ConditionalNamed(text_, pos_ + 3);
      FollowConditional(piece.conditional, afterBranch);
    }
    closer_ = ')';
    // Steps over both characters, so the "*" of "(*)" cannot also serve as part of the closer.
    pos_ += 2;
    SkipComment();
    return piece;
  }
  if (c == '/' && next == '/') {
    piece.kind = Piece::CommentOpen;
    pos_ = size;
    return piece;
  }

  piece.kind = Piece::TokenFound;
  Token& t = piece.token;
  if (c == '\'') {
    t.type = Token::String;
    // A doubled quote needs no special case: 'it''s' comes out as two String tokens side by side.
    // Without a closing quote the string runs to the end of the line.
    std::size_t end = text_.find('\'', pos_ + 1);
    pos_ = end == std::string_view::npos ? size : end + 1;
  } else if (IsAsciiLetter(c) || c == '_') {
    std::size_t start = pos_;
    ++pos_;
    while (pos_ < size && ContinuesWord(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    t.type = Token::Word;
    t.word = LookUpWord(text_.substr(start, pos_ - start));
    if (t.word == LayoutWord::Asm) inAsm_ = true;
    if (t.word == LayoutWord::End) inAsm_ = false;
  } else if (c == '$' || c == '%' || c == '#' || c == '&' || IsAsciiDigit(c)) {
    // Points and signs end the token, so 3.14 gives a Number, a Char and a Number. A name after
    // "&" is taken here too and never looked up, so &begin opens no block.
    ++pos_;
    while (pos_ < size && ContinuesWord(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    t.type = Token::Number;
  } else {
    t.type = Token::Char;
    t.ch = static_cast<char>(c);
    ++pos_;
    // Brackets between ASM and END leave depth_ alone. Elsewhere "(" and "[" share one count,
    // which a stray closing bracket cannot take below 0.
    if (!inAsm_) {
      if (c == '(' || c == '[') ++depth_;
      if ((c == ')' || c == ']') && depth_ > 0) --depth_;
    }
  }
  return piece;
}

}  // namespace nivelo::layout_words
