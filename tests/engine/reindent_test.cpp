// A whole Free Pascal run: the text held once, the style derived or pinned,
// and the layout pass placing lines in the final output. The pass only runs
// when its own split of the text into lines agrees with the engine's, so
// every kind of line end is tried; and the derivation must give the same
// output however many threads try the candidates.
#include "engine/reindent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keywords/dialects.h"

namespace nivelo {
namespace {

Settings ObjFpc(bool pinned) {
  Settings settings;
  settings.dialect = Dialect::ObjFpc;
  if (pinned) settings.style = Style{};
  return settings;
}

TEST(FreePascalRun, TheLayoutPassRunsWhateverTheLineEnds) {
  // The comment before END belongs to END: the layout pass puts it in
  // column 0, where the engine alone would leave it in the block.
  struct Case {
    const char* name;
    std::string source;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"Lf", "begin\n  x;\n// c\nend;\n", "begin\n  x;\n// c\nend;\n"},
      {"CrLf", "begin\r\n  x;\r\n// c\r\nend;\r\n", "begin\r\n  x;\r\n// c\r\nend;\r\n"},
      {"Cr", "begin\r  x;\r// c\rend;\r", "begin\r\n  x;\r\n// c\r\nend;\r\n"},
      {"NoLastLineEnd", "begin\n  x;\n// c\nend;", "begin\n  x;\n// c\nend;\n"},
      // The text after a form feed is a line of its own.
      {"FormFeedInALine", "begin\n  x;\fy;\n// c\nend;\n", "begin\n  x;\f  y;\n// c\nend;\n"},
      {"FormFeedAtALineEnd", "begin\n  x;\f\n// c\nend;\n", "begin\n  x;\f\n// c\nend;\n"},
      {"CtrlZEndsTheText", "begin\n  x;\n// c\nend;\n\x1a" "junk\n", "begin\n  x;\n// c\nend;\n"},
      {"CopiedAfterTheFinalEnd", "begin\n  x;\n// c\nend.\n   kept\n\t as is\n",
       "begin\n  x;\n// c\nend.\n   kept\n\t as is\n"},
      {"BlankLines", "\n\nbegin\n\n  x;\n\n// c\n\nend;\n\n", "\n\nbegin\n\n  x;\n\n// c\n\nend;\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReindentMemory(c.source, ObjFpc(true)).output, c.output);
    EXPECT_EQ(ReindentMemory(c.source, ObjFpc(false)).output, c.output);
  }
}

TEST(FreePascalRun, AFileInItsOwnStyleComesOutUnchanged) {
  const std::string source =
      "unit u;\n"
      "\n"
      "interface\n"
      "\n"
      "    procedure p;\n"
      "\n"
      "implementation\n"
      "\n"
      "    procedure p;\n"
      "    begin\n"
      "        if a then\n"
      "        begin\n"
      "            x := 1;\n"
      "        end;\n"
      "    end;\n"
      "\n"
      "end.\n";
  EXPECT_EQ(ReindentMemory(source, ObjFpc(false)).output, source);
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  Derivation derived = DeriveTextStyle(source, keywords);
  EXPECT_EQ(derived.style.step, 4);
  EXPECT_EQ(derived.style.ctlblock, CtlBlock::Align);
  EXPECT_EQ(derived.style.unitindent, 4);
  // Pinned to the default, the same file is re-indented.
  EXPECT_NE(ReindentMemory(source, ObjFpc(true)).output, source);
  // A last line without its line end is a line like the others: the file's
  // own style is still found, and only that line end is added.
  const std::string unended = source.substr(0, source.size() - 1);
  EXPECT_EQ(DeriveTextStyle(unended, keywords).style, derived.style);
  EXPECT_EQ(ReindentMemory(unended, ObjFpc(false)).output, source);
}

TEST(FreePascalRun, ThreadsChangeNoByte) {
  std::string source;
  for (int i = 0; i < 40; ++i) {
    source += "procedure p" + std::to_string(i) + ";\n";
    source += "begin\n";
    source += i % 3 == 0 ? "   if a then\n   begin\n      x;\n   end;\n"
                         : "   while b do\n      y;  // note\n";
    source += "end;\n\n";
  }
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  // On one thread the final output reuses the indentation the chosen
  // candidate's run found; on more, a run of its own records it. Each kind
  // of line the engine handles apart is among the sources.
  const std::vector<std::string> sources = {
      source,
      source + "{$IFDEF a}\n  procedure q;\n{$ELSE}\n    procedure r;\n{$ENDIF}\n"
               "procedure s;\nasm\n    mov eax, 1\n  end;\n",
      source + "end.\n    copied\n\t  as is\n",
      source + "procedure t;\nbegin\n   { open",
      "begin\n  x;\n// c\nend;",
  };
  for (const std::string& text : sources) {
    SCOPED_TRACE(text.substr(text.size() > 60 ? text.size() - 60 : 0));
    for (bool listing : {false, true}) {
      Settings settings = ObjFpc(false);
      settings.numbersOn = listing;
      MemorySource one(text), many(text);
      MemorySink outOne, outMany, consoleOne, consoleMany;
      RunReindent(settings, keywords, one, outOne, consoleOne, 1);
      RunReindent(settings, keywords, many, outMany, consoleMany, 6);
      EXPECT_EQ(outOne.bytes, outMany.bytes);
      EXPECT_EQ(consoleOne.bytes, consoleMany.bytes);
    }
  }
  EXPECT_EQ(DeriveTextStyle(source, keywords, 1).style, DeriveTextStyle(source, keywords, 6).style);
  EXPECT_EQ(DeriveTextStyle(source, keywords).style.step, 3);
}

}  // namespace
}  // namespace nivelo
