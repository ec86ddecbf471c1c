// The small scanner that the layout pass and the style seed read source lines
// with: strings, comments, words, numbers and single characters, and the
// three things it carries from line to line (an open comment, the bracket
// depth, an open ASM block). It knows only the words these two passes look
// at; every other word is just a word.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace nivelo::layout_words {

/// The words the layout pass and the style seed tell apart.
enum class LayoutWord : std::uint8_t {
  Other,
  Asm, Automated, Begin, Case, Class, Const, Constructor, Cppclass, Destructor, Dispinterface, Do,
  Else, End, Except, Exports, External, Finalization, Finally, For, Forward, Function, Helper, If,
  Implementation, Initialization, Interface, Label, Library, Object, Objccategory, Objcclass,
  Objcprotocol, Of, On, Operator, Otherwise, Packed, Private, Procedure, Program, Property,
  Protected, Public, Published, Record, Repeat, Resourcestring, Strict, Then, Threadvar, Try,
  Type, Unit, Until, Uses, Var, While, With,
};

/// The word that `text` (letters, digits and "_", any case) spells, or Other.
LayoutWord LookUpWord(std::string_view text);

/// One token of a line.
struct Token {
  enum Type : std::uint8_t { None, Word, Number, String, Char };
  Type type = None;                      ///< What the token is.
  LayoutWord word = LayoutWord::Other;   ///< For a word: which one.
  char ch = 0;                           ///< For a single character: that character.

  /// True for the word `w`.
  bool IsWord(LayoutWord w) const { return type == Word && word == w; }
  /// True for the single character `c`.
  bool IsChar(char c) const { return type == Char && ch == c; }
};

/// What a conditional directive does to its group.
enum class Conditional : std::uint8_t {
  None,    ///< not a conditional
  Open,    ///< $IF, $IFDEF, $IFNDEF, $IFOPT
  Branch,  ///< $ELSE, $ELSEIF
  Close,   ///< $ENDIF, $IFEND
};

/// What the scanner finds next on a line.
struct Piece {
  enum Kind : std::uint8_t {
    End,          ///< the line is done
    TokenFound,   ///< `token` holds the token
    CommentOpen,  ///< a comment begins here (`{`, `(*` or `//`)
    CommentRest,  ///< the rest of a comment begun on an earlier line
  };
  Kind kind = End;     ///< What was found.
  bool directive = false;  ///< For CommentOpen: the comment is a directive (`{$`, `(*$`).
  Conditional conditional = Conditional::None;  ///< For a directive: its part in a group.
  Token token;         ///< For TokenFound.
};

/// Reads lines one after another, carrying what stays open between them.
class TokenScanner {
 public:
  /// Starts on the text of a line, after its leading blanks and tabs.
  void StartLine(std::string_view text) {
    text_ = text;
    pos_ = 0;
    afterBranch_ = false;
  }
  /// The next piece of the current line.
  Piece Next();
  /// True when a `{` or `(*` comment is open.
  bool InComment() const { return closer_ != 0; }
  /// True inside an ASM block.
  bool InAsm() const { return inAsm_; }
  /// The depth of open `(` and `[`.
  std::int64_t Depth() const { return depth_; }

 private:
  // Passes over the comment whose closer is closer_, from pos_.
  void SkipComment();
  // Follows a conditional directive: each branch of a conditional starts
  // from the brackets and ASM block open at its {$IF...}, and after its
  // {$ENDIF} they stay as its last branch left them.
  // With `chained`, it comes right after an {$ELSE} on the ELSE's line.
  void FollowConditional(Conditional conditional, bool chained);

  // What was open at a conditional's {$IF...}.
  struct Saved {
    std::int64_t depth;
    bool inAsm;
    std::int64_t chained;  // {$IF...}s right after its {$ELSE}, which go on with it
  };
  std::string_view text_;     // the current line
  std::size_t pos_ = 0;       // the next character to read
  char closer_ = 0;           // '}' or ')' for "*)" while a comment is open, else 0
  std::int64_t depth_ = 0;    // open brackets
  bool inAsm_ = false;        // an ASM block is open
  std::vector<Saved> saved_;  // one per open conditional, innermost last
  bool afterBranch_ = false;  // the piece before, on this line, was an {$ELSE}
  std::int64_t unsaved_ = 0;  // conditionals opened with saved_ full: only counted
};

}  // namespace nivelo::layout_words
