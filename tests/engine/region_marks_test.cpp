// Regions left alone: which comments are markers in each dialect, and what a
// region does to a run: its lines keep their own indentation and letters,
// in every INDENT mode and with line numbers, while the structure after it
// comes out as if it had been re-indented.
#include "engine/region_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/reindent.h"
#include "properties/invariants.h"

namespace nivelo {
namespace {

// `source` with every "nivelo:" spelt so that it is no marker.
std::string Unmarked(std::string source) {
  for (std::size_t at; (at = source.find("nivelo:")) != std::string::npos;) source[at + 6] = '-';
  return source;
}

TEST(TakeRegionMarks, WhichCommentsAreMarkers) {
  struct Case {
    Dialect dialect;
    const char* line;
    bool offBefore;
    bool belongs;   // the line is in a region
    bool offAfter;  // a region is open after it
  };
  const Case cases[] = {
      // The comment forms of each dialect, with blanks and letter case.
      {Dialect::Turbo, "{ nivelo: off }", false, true, true},
      {Dialect::Turbo, "  {NIVELO:OFF}", false, true, true},
      {Dialect::Turbo, "(*\tNivelo:  off *) x := 1;", false, true, true},
      {Dialect::Turbo, "{ nivelo: on }", true, true, false},
      {Dialect::Turbo, "x := 1; (* nivelo: on *)", true, true, false},
      {Dialect::Pascal86, "<* nivelo: off *>", false, true, true},
      {Dialect::Zam286, "x := 1; -- nivelo: off", false, true, true},
      {Dialect::CZam, "-- nivelo: on", true, true, false},
      {Dialect::ObjFpc, "// nivelo: off", false, true, true},
      {Dialect::ObjFpc, "{ nivelo: on }", true, true, false},
      // Forms the dialect does not have are no comments.
      {Dialect::Turbo, "-- nivelo: off", false, false, false},
      {Dialect::Turbo, "// nivelo: off", false, false, false},
      {Dialect::Pascal86, "{ nivelo: off }", false, false, false},
      {Dialect::ObjFpc, "<* nivelo: off *>", false, false, false},
      // Only a comment whose whole text is the marker.
      {Dialect::Turbo, "{ nivelo: off please }", false, false, false},
      {Dialect::Turbo, "{ see nivelo: off }", false, false, false},
      {Dialect::Turbo, "{ nivelo: offside }", false, false, false},
      {Dialect::Turbo, "{$nivelo: off}", false, false, false},
      // Not in strings, not in a comment that goes on to the next line.
      {Dialect::Turbo, "s := '{ nivelo: off }';", false, false, false},
      {Dialect::Turbo, "s := \"(* nivelo: off *)\";", false, false, false},
      {Dialect::Turbo, "{ nivelo: off", false, false, false},
      // Lines without a marker keep the state; "on" outside a region does nothing.
      {Dialect::Turbo, "x := 1;", true, true, true},
      {Dialect::Turbo, "x := 1;", false, false, false},
      {Dialect::Turbo, "{ nivelo: on }", false, false, false},
      // Several on one line, in order.
      {Dialect::Turbo, "{nivelo: off} x {nivelo: on}", false, true, false},
      {Dialect::Turbo, "{nivelo: on} x {nivelo: off}", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RegionMarks marks;
    marks.off = c.offBefore;
    std::string line = c.line;
    EXPECT_EQ(TakeRegionMarks(marks, c.dialect, line.data(), line.size()), c.belongs);
    EXPECT_EQ(marks.off, c.offAfter);
  }
}

// Lines in order: a comment that goes on from one line to the next hides
// every marker up to its closer, in each dialect's comment forms; what
// follows the closer on its line is read again.
TEST(TakeRegionMarks, AMarkerInsideACommentThatSpansLinesIsNone) {
  struct Case {
    const char* what;
    Dialect dialect;
    std::vector<std::string> lines;
    std::string belongs;  // per line: 'x' in a region, '.' not
  };
  // clang-format off
  const Case cases[] = {
      {"a brace comment", Dialect::Turbo,
       {"{ To switch formatting off write", "  (* nivelo: off *) ... }", "x := 1;"}, "..."},
      {"a paren comment", Dialect::Turbo, {"(* see", "{ nivelo: off }", "*) x;", "y;"}, "...."},
      {"its closer on a later line, then a marker", Dialect::Turbo,
       {"(* see", "", "*) { nivelo: off }", "y;"}, "..xx"},
      {"the text after a closer", Dialect::ObjFpc,
       {"{ note", "} // nivelo: off", "x;", "{ nivelo: on"}, ".xxx"},
      {"an \"on\" inside a comment ends nothing", Dialect::ObjFpc,
       {"// nivelo: off", "{ was:", "// nivelo: on", "}", "x;", "// nivelo: on", "y;"},
       "xxxxxx."},
      {"an angle comment", Dialect::Pascal86,
       {"<* a note:", "-- nivelo: off", "*>", "x;"}, "...."},
      {"a paren comment of an old dialect", Dialect::Zam5100,
       {"x; (* a note:", "<* nivelo: off *>", "*)", "y;"}, "...."},
      {"both halves of a closer on one line", Dialect::Turbo,
       {"(* a *", ") { nivelo: off }", "*)", "{ nivelo: off }"}, "...x"},
      {"\"(*)\" opens a comment", Dialect::Turbo, {"(*)", "{ nivelo: off }", "*)"}, "..."},
      {"a string ends with its line", Dialect::Turbo,
       {"s := 'abc", "{ nivelo: off }", "x;"}, ".xx"},
      {"an opener in a string opens nothing", Dialect::Turbo,
       {"s := '{'; t := \"(*\";", "{ nivelo: off }"}, ".x"},
      {"an opener after \"//\" opens nothing", Dialect::ObjFpc,
       {"x; // {", "{ nivelo: off }"}, ".x"},
      {"... but TURBO has no \"//\"", Dialect::Turbo, {"x; // {", "{ nivelo: off }"}, ".."},
      {"an opener after \"--\" opens nothing", Dialect::CZam,
       {"x; -- (*", "(* nivelo: off *)"}, ".x"},
      {"TURBO has no \"<*\" comment", Dialect::Turbo, {"a <* b", "{ nivelo: off }"}, ".x"},
      {"the old dialects have no \"{\" comment", Dialect::Zam286,
       {"a { b", "-- nivelo: off"}, ".x"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.lines.size(), c.belongs.size());
    RegionMarks marks;
    std::string got;
    for (const std::string& line : c.lines)
      got += TakeRegionMarks(marks, c.dialect, line.data(), line.size()) ? 'x' : '.';
    EXPECT_EQ(got, c.belongs);
    // A line known to hold no marker follows the comments the same way.
    RegionMarks quick;
    for (const std::string& line : c.lines) {
      if (line.find("nivelo:") == std::string::npos) {
        PassLineWithoutMarks(quick, c.dialect, line.data(), line.size());
      } else {
        TakeRegionMarks(quick, c.dialect, line.data(), line.size());
      }
    }
    EXPECT_EQ(quick.off, marks.off);
    EXPECT_EQ(quick.openCloser, marks.openCloser);
  }
}

// Texts made of the pieces that matter to comments, strings and markers,
// in a fixed pseudo-random order: openers and closers of every form, halves
// of them, quotes, line comments, markers, line ends and plain text.
std::vector<std::string> MixedTexts(int count, int pieces) {
  // clang-format off
  static const char* const kPieces[] = {
      "{",  "}",    "(*", "*)", "<*",  "*>",   "(*)", "*",   "(",   ")",         "'",
      "\"", "//",   "--", "x ", ":= ", "begin ", "\n",  "\n", "\r\n", "\r", "{ nivelo: off }",
      "(* nivelo: on *)", "// nivelo: off", "-- nivelo: on", "<* nivelo: off *>", "{*", "*}"};
  // clang-format on
  std::vector<std::string> texts;
  std::uint64_t state = 12345;
  for (int t = 0; t < count; ++t) {
    std::string text;
    for (int k = 0; k < pieces; ++k) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      text += kPieces[(state >> 33) % (sizeof kPieces / sizeof kPieces[0])];
    }
    texts.push_back(text);
  }
  return texts;
}

// The lines of a text as the reader hands them over: cut at CR, LF and
// form feeds (a CR LF pair gives an empty line between, which no comment
// minds).
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n' || text[i] == '\f') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST(TakeRegionMarks, ManyLinesAtOnceFollowTheCommentsAsOneByOne) {
  for (Dialect dialect : {Dialect::Turbo, Dialect::ObjFpc, Dialect::Pascal86}) {
    for (const std::string& text : MixedTexts(3000, 24)) {
      // Only the comments are followed here: the markers' words are taken
      // as plain text by both.
      std::string plain = Unmarked(text);
      RegionMarks oneByOne, atOnce;
      for (bool open : {false, true}) {
        oneByOne = atOnce = RegionMarks{};
        if (open) oneByOne.openCloser = atOnce.openCloser = '}';
        for (const std::string& line : LinesOf(plain))
          PassLineWithoutMarks(oneByOne, dialect, line.data(), line.size());
        PassTextWithoutMarks(atOnce, dialect, plain.data(), plain.data() + plain.size());
        ASSERT_EQ(atOnce.openCloser, oneByOne.openCloser) << DialectName(dialect) << " " << plain;
      }
    }
  }
}

TEST(Regions, TheReaderFindsTheMarkersThatLineByLineReadingFinds) {
  // Whole runs over texts that put every kind of comment, string and
  // marker side by side, some far into the input: the checker reads each
  // line's markers on its own, line after line, and so must the engine.
  std::vector<std::string> sources = MixedTexts(300, 60);
  std::string longer;
  for (const std::string& text : MixedTexts(400, 60)) longer += text + "\n";
  sources.push_back(longer);  // some 70 KB: the reader's blocks move on in it
  for (Dialect dialect : {Dialect::Turbo, Dialect::ObjFpc, Dialect::Zam5100}) {
    for (const std::string& source : sources) {
      Settings settings;
      settings.dialect = dialect;
      settings.keywordCase = CaseMode::Uc;  // a line left alone keeps its margin and letters
      const std::string problem = CheckReindentProperties(source, settings, false);
      ASSERT_EQ(problem, "") << source.substr(0, 300);
    }
  }
}

// Settings with the given INDENT and case options.
Settings With(IndentMode indent, CaseMode keywords, Dialect dialect = Dialect::Turbo) {
  Settings settings;
  settings.dialect = dialect;
  settings.indent = indent;
  settings.keywordCase = keywords;
  return settings;
}

TEST(Regions, LinesKeepTheirOwnIndentationAndLettersAndTheStructureGoesOn) {
  const std::string source =
      "program p;\n"
      "const\n"
      "  { nivelo: off }\n"
      "  table: array[0..1] of integer = (\n"
      "        1,   2 );\n"
      "\tBegin_Not_A_Keyword = 1;\n"
      "  { nivelo: on }\n"
      "  x = 2;\n"
      "begin\n"
      "if x > 0 then\n"
      "begin\n"
      "(* nivelo: off *)\n"
      "          x  :=  Abs(x);\n"
      "   (* nivelo: on *) y := 1;\n"
      "end;\n"
      "end.\n";
  EXPECT_EQ(ReindentMemory(source, With(IndentMode::On, CaseMode::Uc)).output,
            "  PROGRAM p;\n"
            "  CONST\n"
            "  { nivelo: off }\n"
            "  table: array[0..1] of integer = (\n"
            "        1,   2 );\n"
            "\tBegin_Not_A_Keyword = 1;\n"
            "  { nivelo: on }\n"
            "    x = 2;\n"
            "  BEGIN\n"
            "    IF x > 0 THEN\n"
            "      BEGIN\n"
            "(* nivelo: off *)\n"
            "          x  :=  Abs(x);\n"
            "   (* nivelo: on *) y := 1;\n"
            "      END;\n"
            "  END.\n");
  // Without the markers, every line outside the regions stands where it
  // stands with them.
  std::string unmarked = source;
  for (std::size_t at; (at = unmarked.find("nivelo:")) != std::string::npos;) unmarked[at + 6] = '-';
  auto lines = [](const std::string& text) {
    std::vector<std::string> result;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
      end = text.find('\n', start);
      result.push_back(text.substr(start, end - start));
    }
    return result;
  };
  std::vector<std::string> plain = lines(ReindentMemory(unmarked, With(IndentMode::On, CaseMode::Own)).output);
  std::vector<std::string> marked = lines(ReindentMemory(source, With(IndentMode::On, CaseMode::Own)).output);
  ASSERT_EQ(marked.size(), plain.size());
  for (std::size_t i : {0, 1, 7, 8, 9, 10, 14, 15}) EXPECT_EQ(marked[i], plain[i]) << i;
}

TEST(Regions, AMarkerInACommentThatSpansLinesLeavesNothingAlone) {
  struct Case {
    Dialect dialect;
    std::string source;
  };
  const Case cases[] = {
      {Dialect::Turbo,
       "program p;\nbegin\n{ To switch formatting off write\n(* nivelo: off *) ... }\n"
       "if x then\n      y;\nend.\n"},
      {Dialect::Turbo, "begin\n(* a note:\n   { nivelo: off }\n*)\n      x;\nend.\n"},
      {Dialect::Pascal86, "begin\n<* a note:\n   -- nivelo: off\n*>\n      x;\nend.\n"},
      {Dialect::ObjFpc,
       "unit u;\ninterface\nimplementation\nprocedure p;\nbegin\n{ write\n"
       "// nivelo: off\nto stop }\nif x then\n      y;\nend;\nend.\n"},
      // The comment opens in the reader's first block, the marker stands in
      // its second.
      {Dialect::Turbo,
       "BEGIN\n{ a long note\n" + std::string(70000, 'x') + "\n{ nivelo: off }\n}\n      y;\nEND.\n"},
  };
  // The first block ends right after a line, inside the comment, and the
  // marker is the first line of the next.
  std::string atBlockEnd = "BEGIN\n{ a long note\n";
  while (atBlockEnd.size() < 65536 - 40) atBlockEnd += "x;\n";
  atBlockEnd += std::string(65536 - atBlockEnd.size() - 1, 'x') + "\n";
  atBlockEnd += "{ nivelo: off }\n}\n      y;\nEND.\n";
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({Dialect::Turbo, atBlockEnd});
  for (const Case& c : all) {
    SCOPED_TRACE(c.source.substr(0, 60));
    for (IndentMode indent : {IndentMode::On, IndentMode::Own}) {
      const Settings settings = With(indent, CaseMode::Uc, c.dialect);
      const std::string output = ReindentMemory(c.source, settings).output;
      EXPECT_EQ(Unmarked(output), ReindentMemory(Unmarked(c.source), settings).output);
    }
  }
}

TEST(Regions, MarkersAreFoundInEveryInputBlock) {
  // Markers far into a text, where the reader holds the second block of it,
  // and on a line that it gets in two pieces, from the end of one block and
  // the start of the next.
  for (std::size_t markerAt : {std::size_t{70000}, std::size_t{65536 - 5}}) {
    SCOPED_TRACE(markerAt);
    std::string source = "BEGIN\r\n";
    // Lines that end a word in "o:" without being markers, and others.
    for (int n = 0; markerAt - source.size() >= 13; ++n) source += n % 2 ? "x;\r\n" : "foo:=x;\r\n";
    source += "{" + std::string(markerAt - source.size() - 4, ' ') + "}\r\n";
    ASSERT_EQ(source.size(), markerAt);
    source += "{ nivelo: off }\r\n      Kept  ;\r\n  foo: x;\r\n{ nivelo: on }\r\ny;\r\nEND.\r\n";
    const std::string output = ReindentMemory(source, With(IndentMode::On, CaseMode::Own)).output;
    EXPECT_NE(output.find("\r\n{ nivelo: off }\r\n      Kept  ;\r\n  foo: x;\r\n"
                          "{ nivelo: on }\r\n"),
              std::string::npos);
    EXPECT_NE(output.find("\r\n    y;\r\n  END.\r\n"), std::string::npos) << "the structure goes on";
    EXPECT_NE(output.find("\r\n    x;\r\n"), std::string::npos);
  }
}

TEST(Regions, AnOffWithoutOnRunsToTheEndInEveryMode) {
  const std::string source = "program p;\nbegin\n  -- nivelo: off\n      x:=1;\n begin\n";
  EXPECT_EQ(ReindentMemory(source, With(IndentMode::On, CaseMode::Uc, Dialect::Pascal86)).output,
            "  PROGRAM p;\n  BEGIN\n  -- nivelo: off\n      x:=1;\n begin\n");
  EXPECT_EQ(ReindentMemory(source, With(IndentMode::Off, CaseMode::Lc, Dialect::Pascal86)).output,
            "program p;\nbegin\n  -- nivelo: off\n      x:=1;\n begin\n");
  EXPECT_EQ(ReindentMemory(source, With(IndentMode::Own, CaseMode::Uc, Dialect::Pascal86)).output,
            "PROGRAM p;\nBEGIN\n  -- nivelo: off\n      x:=1;\n begin\n");
  Settings numbered = With(IndentMode::On, CaseMode::Own, Dialect::Pascal86);
  numbered.numbersOn = true;
  numbered.marksOn = true;
  EXPECT_EQ(ReindentMemory(source, numbered).output,
            "    1:   program p;\n    2:   begin\n    3:   -- nivelo: off\n    4:       x:=1;\n"
            "    5:  begin\n");
}

TEST(Regions, TheFreePascalDialectHoldsThemAsTheyAre) {
  const std::string source =
      "unit u;\ninterface\nimplementation\nprocedure p;\nbegin\n// nivelo: off\n"
      "      x :=  1;\n   // NIVELO: ON\nif x then\ny;\nend;\nend.\n";
  std::string output = ReindentMemory(source, With(IndentMode::On, CaseMode::Own, Dialect::ObjFpc)).output;
  EXPECT_NE(output.find("\n// nivelo: off\n      x :=  1;\n   // NIVELO: ON\n"), std::string::npos)
      << output;
  // Re-indenting the output again changes nothing.
  EXPECT_EQ(ReindentMemory(output, With(IndentMode::On, CaseMode::Own, Dialect::ObjFpc)).output,
            output);
}

}  // namespace
}  // namespace nivelo
