// The layout scanner: tokens, comments and the state carried across lines.
#include "engine/layout_words.h"

#include <cstring>

namespace nivelo::layout_words {
namespace {

struct NamedWord {
  const char* name;
  LayoutWord word;
};

// Every word the scanner names, upper case.
constexpr NamedWord kWords[] = {
    {"ASM", LayoutWord::Asm}, {"AUTOMATED", LayoutWord::Automated},
    {"BEGIN", LayoutWord::Begin}, {"CLASS", LayoutWord::Class}, {"CONST", LayoutWord::Const},
    {"CONSTRUCTOR", LayoutWord::Constructor}, {"CPPCLASS", LayoutWord::Cppclass},
    {"DESTRUCTOR", LayoutWord::Destructor}, {"DISPINTERFACE", LayoutWord::Dispinterface},
    {"DO", LayoutWord::Do}, {"ELSE", LayoutWord::Else}, {"END", LayoutWord::End},
    {"EXCEPT", LayoutWord::Except}, {"EXPORTS", LayoutWord::Exports},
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

constexpr std::size_t kLongestWord = 14;

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool ContinuesWord(unsigned char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; }

}  // namespace

LayoutWord LookUpWord(std::string_view text) {
  if (text.size() < 2 || text.size() > kLongestWord) return LayoutWord::Other;
  char upper[kLongestWord];
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  // The list is short and sorted; most words fail on their first letter.
  for (const NamedWord& w : kWords) {
    if (w.name[0] > upper[0]) break;
    if (w.name[0] == upper[0] && std::strlen(w.name) == text.size() &&
        std::memcmp(w.name, upper, text.size()) == 0)
      return w.word;
  }
  return LayoutWord::Other;
}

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

Piece TokenScanner::Next() {
  Piece piece;
  const std::size_t size = text_.size();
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
    closer_ = '}';
    pos_ += 1;
    SkipComment();
    return piece;
  }
  if (c == '(' && next == '*') {
    piece.kind = Piece::CommentOpen;
    piece.directive = pos_ + 2 < size && text_[pos_ + 2] == '$';
    closer_ = ')';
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
    ++pos_;
    while (pos_ < size && ContinuesWord(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    t.type = Token::Number;
  } else {
    t.type = Token::Char;
    t.ch = static_cast<char>(c);
    ++pos_;
    if (!inAsm_) {
      if (c == '(' || c == '[') ++depth_;
      if ((c == ')' || c == ']') && depth_ > 0) --depth_;
    }
  }
  return piece;
}

}  // namespace nivelo::layout_words
