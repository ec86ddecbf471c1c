// The case conversion pass: keywords and identifiers each to their own case,
// never inside strings and comments, with each dialect's comment forms.
#include <gtest/gtest.h>

#include "engine/test_text.h"

namespace nivelo::testing {
namespace {

struct CaseCase {
  Dialect dialect;
  CaseMode keywords;
  CaseMode identifiers;
  const char* source;  // one line
  const char* text;    // the text of the output line
};

class CasePassTest : public ::testing::TestWithParam<CaseCase> {};

TEST_P(CasePassTest, ConvertsOnlyWhatItShould) {
  const CaseCase& c = GetParam();
  Settings settings;
  settings.dialect = c.dialect;
  settings.keywordCase = c.keywords;
  settings.identifierCase = c.identifiers;
  settings.indent = IndentMode::Off;
  EXPECT_EQ(Reindent(std::string(c.source) + "\r\n", settings), std::string(c.text) + "\r\n");
}

constexpr CaseMode LC = CaseMode::Lc, UC = CaseMode::Uc, OWN = CaseMode::Own;
constexpr Dialect T = Dialect::Turbo, P = Dialect::Pascal86, C = Dialect::CZam,
                  O = Dialect::ObjFpc;

const CaseCase kCases[] = {
    {T, LC, UC, "Begin x := y End", "begin X := Y end"},
    {T, UC, OWN, "begin xY := 'begin' end", "BEGIN xY := 'begin' END"},
    {T, OWN, UC, "a { b } (* c *) \"d\" e", "A { b } (* c *) \"d\" E"},
    {T, UC, LC, "x -- begin", "x -- BEGIN"},
    {P, UC, LC, "X -- begin", "x -- begin"},
    {P, UC, LC, "X <* begin *> Y { begin }", "x <* begin *> y { BEGIN }"},
    {T, UC, LC, "X <* begin *> Y", "x <* BEGIN *> y"},
    {T, UC, UC, "(*) begin *) end", "(*) begin *) END"},
    {T, OWN, UC, "1e5 1ex x1e", "1e5 1EX X1E"},
    {T, OWN, UC, "2(*x*)y", "2(*x*)Y"},
    // A string or comment right after digits is still a string or comment.
    {T, OWN, UC, "c := #13'abc' + x", "C := #13'abc' + X"},
    {T, OWN, UC, "2\"q\" r", "2\"q\" R"},
    {T, OWN, UC, "1{ x } y", "1{ x } Y"},
    {P, OWN, UC, "1<* x *> y", "1<* x *> Y"},
    {P, OWN, UC, "a := 1-- x", "A := 1-- x"},
    {T, OWN, UC, "$ifdef a", "$IFDEF A"},
    // A long word is looked up by its first 14 characters.
    {T, UC, OWN, "implementationsx implementation", "IMPLEMENTATIONSX IMPLEMENTATION"},
    {T, UC, LC, "LOOP Loop", "loop loop"},
    {C, UC, LC, "loop Other", "LOOP other"},
    {T, OWN, LC, "\x9a\x81X\x81", "\x9a\x81x\x81"},
    {T, UC, UC, "a_b 'it''s' c", "A_B 'it''s' C"},
    // Free Pascal: "//" comments, escaped names, strings that end with the line.
    {O, UC, LC, "Begin X // Begin Y", "BEGIN x // Begin Y"},
    {O, UC, LC, "_End &Type End", "_end &type END"},
    {O, UC, LC, "s := 'abc", "s := 'abc"},
    {O, UC, LC, "{ Begin } (* Begin *) Begin", "{ Begin } (* Begin *) BEGIN"},
    {O, OWN, UC, "c := #13#10'abc' + x", "C := #13#10'abc' + X"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CasePassTest, ::testing::ValuesIn(kCases));

TEST(CasePass, OpenStringOrCommentCarriesOverLines) {
  Settings settings;
  settings.keywordCase = CaseMode::Uc;
  settings.identifierCase = CaseMode::Uc;
  settings.indent = IndentMode::Off;
  EXPECT_EQ(Reindent(Crlf({"a { b", "c } d", "e 'f", "g' h"}), settings),
            Crlf({"A { b", "c } D", "E 'f", "g' H"}));
}

TEST(CasePass, ConvertedKeywordsStillDriveTheLayout) {
  Settings settings;
  settings.keywordCase = CaseMode::Lc;
  settings.identifierCase = CaseMode::Uc;
  EXPECT_EQ(Reindent(Crlf({"Begin", "x := y", "End"}), settings),
            Crlf({"  begin", "    X := Y", "  end"}));
}

}  // namespace
}  // namespace nivelo::testing
