// A UTF-8 byte-order mark at the very start of a source: it stays the first
// three bytes of the output, in front of the line numbers, the X-ray trace
// and the first line's margin, and is no text at all for the run. So a
// source with the mark comes out as the same source without it would, with
// the mark put in front, in every dialect and with every option, read whole
// or in short reads; and a second run changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reindent.h"
#include "keywords/dialects.h"
#include "properties/invariants.h"

namespace nivelo {
namespace {

const std::string kMark = "\xEF\xBB\xBF";

// Sources whose first line would come out otherwise if the mark were text:
// a comment or a closing word first, a keyword to convert, a directive, an
// empty first line, nothing after the mark at all.
std::vector<std::string> Sources(Dialect dialect) {
  if (dialect == Dialect::ObjFpc) {
    return {
        "unit u;\r\n\r\ninterface\r\n\r\n  procedure p;\r\n\r\nimplementation\r\n\r\n"
        "  procedure p;\r\n  begin\r\n    if x then\r\n      y;\r\n  end;\r\n\r\nend.\r\n",
        "{$mode objfpc}\nunit u;\ninterface\nimplementation\nend.\n",
        "// note\nprogram p;\nbegin\nend.\n", "", "\n"};
  }
  const char* comment = dialect == Dialect::Turbo ? "{ note }" : "(* note *)";
  return {std::string(comment) + "\r\nPROGRAM p;\r\nBEGIN\r\nx := 1;\r\nEND.\r\n",
          "END;\r\nbegin\r\nx;\r\n",
          "$DIRECTIVE\r\nBEGIN\r\nEND.\r\n",
          "",
          "\r\n",
          "\n"};
}

TEST(ByteOrderMark, IsTheFirstBytesAndNoTextInEveryDialectAndOptionSet) {
  for (Dialect dialect : kAllDialects) {
    for (const OptionSet& set : InvariantOptionSets(dialect)) {
      for (const std::string& source : Sources(dialect)) {
        SCOPED_TRACE(std::string(DialectName(dialect)) + ", " + set.name + ": " + source);
        const ReindentResult plain = ReindentMemory(source, set.settings);
        const ReindentResult marked = ReindentMemory(kMark + source, set.settings);
        EXPECT_EQ(marked.output, kMark + plain.output);
        EXPECT_EQ(marked.console, plain.console);
        EXPECT_EQ(CheckShortReadsAgree(kMark + source, set.settings), "");
        if (ReindentIsIdempotent(set.settings)) {
          EXPECT_EQ(ReindentMemory(marked.output, set.settings).output, marked.output)
              << "a second run";
        }
      }
    }
  }
}

TEST(ByteOrderMark, TheRulesOfEveryRunHoldAfterIt) {
  for (Dialect dialect : kAllDialects) {
    for (const std::string& source : Sources(dialect)) {
      SCOPED_TRACE(source);
      EXPECT_EQ(CheckAllOptionSets(kMark + source, dialect), "");
    }
  }
}

TEST(ByteOrderMark, TheHouseStyleIsDerivedAsWithoutIt) {
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  const std::string source = Sources(Dialect::ObjFpc).front();
  EXPECT_EQ(DeriveTextStyle(kMark + source, keywords).style,
            DeriveTextStyle(source, keywords).style);
  // The unit, written in column 0 with 2-column blocks, keeps its layout.
  Settings objfpc;
  objfpc.dialect = Dialect::ObjFpc;
  EXPECT_EQ(ReindentMemory(kMark + source, objfpc).output, kMark + source);
}

TEST(ByteOrderMark, OnlyAtTheVeryStart) {
  // Elsewhere, or cut short, the bytes are text as any other.
  EXPECT_EQ(ReindentMemory("BEGIN\r\n" + kMark + "x;\r\n", Settings{}).output,
            "  BEGIN\r\n    " + kMark + "x;\r\n");
  EXPECT_EQ(ReindentMemory(" " + kMark + "x;\r\n", Settings{}).output, "    " + kMark + "x;\r\n");
  EXPECT_EQ(ReindentMemory("\xEF\xBBx;\r\n", Settings{}).output, "    \xEF\xBBx;\r\n");
  // A second mark right after the first is text on the first line.
  EXPECT_EQ(ReindentMemory(kMark + kMark + "x;\r\n", Settings{}).output,
            kMark + "    " + kMark + "x;\r\n");
}

}  // namespace
}  // namespace nivelo
