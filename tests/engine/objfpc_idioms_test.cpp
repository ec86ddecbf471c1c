// Free Pascal idioms that real projects use, each in a table of small
// sources as their authors wrote them, with the output they must get: a style
// that the file's own layout chooses, or one pinned. Every output must come
// out unchanged from a second run, and a derived style must be derived again
// from the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/style_flag.h"
#include "engine/reindent.h"
#include "engine/style_search.h"
#include "keywords/dialects.h"

namespace nivelo {
namespace {

struct IdiomCase {
  const char* name;
  const char* style;  // a --style value, or nullptr: derived from the source
  std::vector<const char*> source;
  std::vector<const char*> expected;  // empty: the source comes out unchanged
};

std::string Joined(const std::vector<const char*>& lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  return text;
}

Settings IdiomSettings(const char* style) {
  Settings settings;
  settings.dialect = Dialect::ObjFpc;
  if (style != nullptr) {
    ApplyStyleText(style, settings.style);
    settings.styleGiven = true;
  }
  return settings;
}

void CheckIdiom(const IdiomCase& c) {
  const Settings settings = IdiomSettings(c.style);
  const std::string source = Joined(c.source);
  const std::string expected = c.expected.empty() ? source : Joined(c.expected);
  const std::string output = ReindentMemory(source, settings).output;
  EXPECT_EQ(output, expected);
  EXPECT_EQ(ReindentMemory(output, settings).output, output) << "a second run moves lines";
  if (c.style == nullptr) {
    const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
    EXPECT_EQ(StyleFlagText(DeriveTextStyle(output, keywords).style),
              StyleFlagText(DeriveTextStyle(source, keywords).style))
        << "the output derives another style";
  }
}

class StepCandidates : public ::testing::TestWithParam<IdiomCase> {};
TEST_P(StepCandidates, KeepTheAuthorsLayout) { CheckIdiom(GetParam()); }

const IdiomCase kStepCases[] = {
    // Code stepped by whole tabs' widths: 8 columns a level.
    {"EightColumnSteps", nullptr,
     {"procedure P;",
      "var",
      "        i: integer;",
      "begin",
      "        for i := 1 to 3 do",
      "                if i > 1 then",
      "                        Write(i)",
      "                else",
      "                        Write(0);",
      "        while i > 0 do",
      "                Dec(i);",
      "end;"},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, StepCandidates, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StepCandidates, EightIsDerived) {
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  EXPECT_EQ(DeriveTextStyle(Joined(kStepCases[0].source), keywords).style.step, 8);
}

}  // namespace
}  // namespace nivelo
