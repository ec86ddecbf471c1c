// The output line format: X-ray prefix and trace lines, line numbers, the
// margin, marks, INDENT OFF and OWN, form-feed line ends and LF sources.
#include <gtest/gtest.h>

#include "engine/test_text.h"

namespace nivelo::testing {
namespace {

Settings With(void (*change)(Settings&)) {
  Settings settings;
  change(settings);
  return settings;
}

TEST(XrayTrace, MainBeginAfterVarSectionInOrder) {
  Settings settings = With([](Settings& s) { s.xrayOn = s.marksOn = true; });
  std::string source = Crlf({"VAR", "i: integer;", "BEGIN", "END."});
  EXPECT_EQ(Reindent(source, settings),
            Crlf({"ResW    3   2 VAR           ",
                  "   1   0   0  10   VAR",
                  "   3   1   2   2     i: integer;",
                  "ResW    4   4 BEGIN         ",
                  " New State = 2 old = 1",
                  "   1   0   0  10   BEGIN",
                  "M+  1  2 ",
                  "ResW    5   0 END           ",
                  "   1   0   0  10   END.",
                  "M-  0 "}));
}

TEST(XrayTrace, StatementCloseLinesAndNeutralWords) {
  Settings settings = With([](Settings& s) { s.xrayOn = true; });
  std::string source = Crlf({"BEGIN", "IF a THEN WHILE b DO x := 1;", "END"});
  EXPECT_EQ(Reindent(source, settings),
            Crlf({"ResW    4   4 BEGIN         ",
                  " New State = 2 old = 1",
                  "   1   0   0  10   BEGIN",
                  "ResW    0   5 IF            ",
                  "   3   1   2   4     IF a THEN WHILE b DO x := 1;",
                  "ResW   -1   0 THEN          ",
                  "ResW    0   5 WHILE         ",
                  "ResW   -1   0 DO            ",
                  "; ->   2   2   5",  // the colon of := closes WHILE and IF
                  "; ->   1   2   4",
                  "; ->   1   2   4",  // the semicolon closes the colon's level
                  "ResW    5   0 END           ",
                  "   1   0   0  10   END"}));
}

TEST(XrayTrace, CopiedLinesGetNoPrefixAndComeBeforeTheMarkPop) {
  Settings settings = With([](Settings& s) { s.xrayOn = s.marksOn = true; });
  std::string out = Reindent(Crlf({"BEGIN", "END.", "  tail\t "}), settings);
  EXPECT_NE(out.find("   1   0   0  10   END.\r\n  tail\t \r\nM-  0 \r\n"), std::string::npos)
      << out;
}

TEST(Marks, MainBlockBarStandsInColumnTwoAndThroughEmptyLines) {
  Settings settings = With([](Settings& s) { s.marksOn = true; });
  EXPECT_EQ(Reindent(Crlf({"BEGIN", "x;", "", "END."}), settings),
            Crlf({"  BEGIN", "  ! x;", "  ! ", "  END."}));
}

TEST(Marks, RecordBarStandsAboveTheR) {
  Settings settings = With([](Settings& s) { s.marksOn = true; });
  std::string out = Reindent(Crlf({"TYPE", "pair = RECORD", "a: integer;", "END;"}), settings);
  EXPECT_EQ(out, Crlf({"  TYPE", "    pair = RECORD", "           !  a: integer;",
                       "           END;"}));
}

TEST(Marks, ALowerMarkHidesLaterOnes) {
  // ELSE closes block levels without removing their marks, so the next BEGIN
  // pushes a mark left of an open one: it, and every mark after it, stays hidden.
  Settings settings = With([](Settings& s) { s.marksOn = true; });
  std::string out = Reindent(
      Crlf({"BEGIN", "BEGIN", "ELSE;", "ELSE;", "BEGIN", "BEGIN", "BEGIN", "x;"}), settings);
  EXPECT_EQ(out, Crlf({"  BEGIN", "  ! BEGIN", "  ! ELSE;", "  ELSE;", "  BEGIN", "  ! BEGIN",
                       "  ! ! BEGIN", "  ! !   x;"}));
}

TEST(LineNumbers, FirstLineAndLargeNumbers) {
  Settings settings = With([](Settings& s) { s.numbersOn = true; });
  EXPECT_EQ(Reindent(Crlf({"a", "", "b"}), settings),
            Crlf({"    1:     a", "    2:  ", "    3:     b"}));
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "x\r\n";
  std::string out = Reindent(many, settings);
  EXPECT_NE(out.find("\r\n32768:     x\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n100000:     x\r\n"), std::string::npos);
}

TEST(IndentModes, OffAndOwnWriteNoMarginNoIndentationNoMarks) {
  std::string source = Crlf({"BEGIN", "  \tx;   ", "\t", "END."});
  Settings off = With([](Settings& s) {
    s.indent = IndentMode::Off;
    s.marksOn = true;
  });
  EXPECT_EQ(Reindent(source, off), Crlf({"BEGIN", "x;", "", "END."}));
  Settings own = With([](Settings& s) { s.indent = IndentMode::Own; });
  EXPECT_EQ(Reindent(source, own), Crlf({"BEGIN", "  \tx;", "\t", "END."}));
}

TEST(IndentModes, TabsInsideAndAtTheEndStay) {
  EXPECT_EQ(Reindent(Crlf({"\t  a\tb\t"})), Crlf({"    a\tb\t"}));
}

TEST(FormFeeds, SplitLinesEndWithTheFormFeedAlone) {
  struct Case {
    const char* source;
    const char* output;
  } cases[] = {
      {"abc\fdef\r\n", "    abc\f    def\r\n"},
      {"\f\ftext\r\n", " \f    text\r\n"},
      {"abc\f\r\nx\r\n", "    abc\f \r\n    x\r\n"},
      {"\f\f\f", " \f \r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Reindent(c.source), c.output) << c.source;
}

TEST(LineEnds, LfSourceGetsLfEverywhere) {
  Settings settings = With([](Settings& s) { s.xrayOn = true; });
  std::string out = Reindent("BEGIN\nEND.\r\nrest\n", settings);
  EXPECT_EQ(out.find('\r'), std::string::npos) << out;
  EXPECT_EQ(Reindent("a\nb\rc\r\nd"), "    a\n    b\n    c\n    d\n");
  EXPECT_EQ(Reindent("a\rb\n"), "    a\r\n    b\r\n");
  EXPECT_EQ(Reindent("no line end"), "    no line end\r\n");
}

TEST(LineEnds, CtrlZEndsTheText) {
  EXPECT_EQ(Reindent("a\r\nb\x1a" "c\r\nd\r\n"), "    a\r\n    b\r\n");
  EXPECT_EQ(Reindent("\x1a" "abc"), "");
}

TEST(CopyThrough, KeepsTheRestByteForByte) {
  std::string tail = "  \tline one  \r\n\f{ not a comment\r\n(* nor this\r\n";
  ReindentResult result = ReindentMemory(Crlf({"BEGIN", "END."}) + tail, Settings{});
  EXPECT_EQ(result.output, Crlf({"  BEGIN", "  END."}) + tail);
  EXPECT_EQ(result.console, "");
}

// Everything after the final END and its period is copied as it stands, in
// its order: what the END line holds after a form feed first, with its own
// form feeds and line end, then the rest, whatever its line ends; and a
// second run copies the same.
TEST(CopyThrough, TheRestIsCopiedInItsOrderByteForByteInEveryDialect) {
  struct Case {
    const char* what;
    std::string source;
    std::string output;
  };
  const Case cases[] = {
      {"text after a form feed on the END line", "BEGIN\r\nEND.\fafter\r\ncopied\r\n",
       "  BEGIN\r\n  END.\fafter\r\ncopied\r\n"},
      {"a run of form feeds there", "BEGIN\r\nEND.\f\f\fX\fY\r\nZ\r\n",
       "  BEGIN\r\n  END.\f\f\fX\fY\r\nZ\r\n"},
      {"no blank line after a form feed at the line's end", "BEGIN\r\nEND.\f\r\nZ\r\n",
       "  BEGIN\r\n  END.\f\r\nZ\r\n"},
      {"nor at the text's end", "BEGIN\r\nEND.\f", "  BEGIN\r\n  END.\f"},
      {"line ends as they stand, in a source of LF lines", "BEGIN\nEND.\nA\r\nB\rC\n\nD",
       "  BEGIN\n  END.\nA\r\nB\rC\n\nD"},
      {"... and of CR LF lines", "BEGIN\r\nEND.\r\nA\nB", "  BEGIN\r\n  END.\r\nA\nB"},
      {"the END in the rest after a form feed", "BEGIN\fEND.\fZ\r\nW\r\n",
       "  BEGIN\f  END.\fZ\r\nW\r\n"},
      {"a Ctrl-Z ends the text",
       "BEGIN\r\nEND.\fA\r\nB\x1a"
       "C\r\n",
       "  BEGIN\r\n  END.\fA\r\nB"},
      {"a run of form feeds before the END is one page break", "BEGIN\f\f\fx;\r\nEND.\r\n",
       "  BEGIN\f    x;\r\n  END.\r\n"},
  };
  for (Dialect dialect : {Dialect::Turbo, Dialect::Pascal86, Dialect::Zam286}) {
    Settings settings;
    settings.dialect = dialect;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(Reindent(c.source, settings), c.output);
      EXPECT_EQ(Reindent(c.output, settings), c.output) << "a second run";
    }
  }
  // The Free Pascal dialect writes its outermost level in column 0.
  Settings objfpc;
  objfpc.dialect = Dialect::ObjFpc;
  const std::string source = "program p;\r\nbegin\r\nend.\f\f{ a }\r\n  after\n";
  EXPECT_EQ(Reindent(source, objfpc), source);
  objfpc.style = Style{};
  EXPECT_EQ(Reindent(source, objfpc), source);
}

TEST(CopyThrough, ATraceLineAfterACopyWithoutALineEndStartsALine) {
  Settings settings = With([](Settings& s) { s.xrayOn = s.marksOn = true; });
  const std::string out = Reindent("BEGIN\r\nEND.\r\nA", settings);
  EXPECT_EQ(out.substr(out.find("END.\r\n")), "END.\r\nA\r\nM-  0 \r\n");
  // Without a trace line after it the copy ends as the text does.
  EXPECT_EQ(Reindent("BEGIN\r\nEND.\r\nA"), "  BEGIN\r\n  END.\r\nA");
}

TEST(EndOfRun, UnclosedCommentOrStringReportsPrematureEnd) {
  const char* sources[] = {"BEGIN\r\n(* open\r\nstill\r\n", "x := 'abc\r\n", "{ open",
                           "PROCEDURE p(a;\r\n", "TYPE t = < x\r\n"};
  for (const char* source : sources) {
    ReindentResult result = ReindentMemory(source, Settings{});
    EXPECT_EQ(result.console, " ** premature end of file  \n") << source;
  }
  EXPECT_EQ(Reindent("BEGIN\r\n(* open\r\nstill\r\n"), "  BEGIN\r\n      (* open\r\n      still\r\n");
}

TEST(EndOfRun, CommentAfterTheFinalEndMeetsTheEndOfInput) {
  ReindentResult result = ReindentMemory("BEGIN\r\nEND. (* x\r\nrest\r\n", Settings{});
  EXPECT_EQ(result.output, "  BEGIN\r\n  END. (* x\r\nrest\r\n");
  EXPECT_EQ(result.console, " ** premature end of file  \n");
}

TEST(Marks, BeginBodyEndRemovesTheEnclosingMark) {
  Settings settings = With([](Settings& s) {
    s.marksOn = true;
    s.dialect = Dialect::Zam5100;
  });
  EXPECT_EQ(Reindent(Crlf({"BEGIN", "BEGINBODY", "x;", "END;", "y;", "END"}), settings),
            Crlf({"  BEGIN", "  ! BEGINBODY", "  !   x;", "  ! END;", "    y;", "  END"}));
}

TEST(EndOfRun, EmptyAndBlankInputs) {
  ReindentResult empty = ReindentMemory("", Settings{});
  EXPECT_EQ(empty.output, "");
  EXPECT_EQ(empty.console, "");
  EXPECT_EQ(Reindent("   \r\n"), " \r\n");
}

// The margin blank and the indentation columns (blanks and marks) written
// before a line's text stop at column 255, while the engine's indentation,
// which the X-ray prefix shows, goes on growing. Each output line is taken
// apart: trace prefix, line number, margin, text.
TEST(BoundedMargin, ColumnsBeyond255AreNotWrittenAndTheEngineValuesStay) {
  struct Case {
    const char* name;
    std::string line;  // the source line, repeated
    int count;
  };
  const Case cases[] = {{"unclosed brackets", "(", 400}, {"nested blocks", "BEGIN", 300}};
  Settings settings = With([](Settings& s) { s.xrayOn = s.numbersOn = s.marksOn = true; });
  for (const Case& c : cases) {
    std::string source;
    for (int i = 0; i < c.count; ++i) source += c.line + "\r\n";
    std::string out = Reindent(source, settings);
    int lines = 0, deepest = 0, cut = 0, marksInCut = 0;
    bool sawLimit = false;
    std::size_t start = 0;
    while (start < out.size()) {
      std::size_t end = out.find("\r\n", start);
      std::string line = out.substr(start, end - start);
      start = end + 2;
      // An output line starts with four numbers in fields of 4 and a blank;
      // the trace's own lines do not.
      if (line.size() < 24 || line[16] != ' ' || line.substr(17, 7).find(": ") != 5) continue;
      int indentation = std::stoi(line.substr(0, 4));
      ++lines;
      deepest = std::max(deepest, indentation);
      std::size_t margin = static_cast<std::size_t>(std::min(indentation + 1, 255));
      std::string written = line.substr(24, margin);
      EXPECT_EQ(written.find_first_not_of(" !"), std::string::npos) << c.name << ": " << line;
      EXPECT_EQ(written.front(), ' ') << c.name;
      EXPECT_EQ(line.substr(24 + margin), c.line) << c.name << " at indentation " << indentation;
      if (indentation == 254) sawLimit = true;
      if (indentation > 254) {
        ++cut;
        if (written.find('!') != std::string::npos) ++marksInCut;
      }
    }
    EXPECT_EQ(lines, c.count) << c.name;
    EXPECT_GT(deepest, 300) << c.name;
    EXPECT_GT(cut, 0) << c.name;
    EXPECT_TRUE(sawLimit || c.line == "BEGIN") << c.name;
    if (c.line == "BEGIN") {
      EXPECT_GT(marksInCut, 0) << "the marks up to the cut are written";
    }
  }
}

// Without the margin (INDENT OWN) nothing is cut: the source's own blanks
// are text.
TEST(BoundedMargin, OwnIndentationIsTextAndKeptWhole) {
  Settings settings = With([](Settings& s) { s.indent = IndentMode::Own; });
  std::string deep(600, ' ');
  EXPECT_EQ(Reindent(Crlf({"BEGIN", deep + "x;", "END"}), settings),
            Crlf({"BEGIN", deep + "x;", "END"}));
}

// A line longer than the output's block goes out as it lies: the bytes are
// those of a short line with its text made long, in every layout of the
// output, also when the line keeps its own blanks or a region is left alone.
TEST(LongLines, ComeOutAsAShortLineWouldWithTheLongerText) {
  const std::string shortText(10, 'a'), longText(200000, 'a');
  const std::string longMargin(70000, ' ');
  auto source = [&](const std::string& text, const std::string& margin) {
    return Crlf({"program p;", "begin", "  x := '" + text + "';", margin + "{ " + text + " }",
                 "  { nivelo: off }", "   y := '" + text + "';", "  { nivelo: on }", "end."});
  };
  auto swapped = [&](std::string text) {
    for (std::size_t at = text.find(shortText); at != std::string::npos;
         at = text.find(shortText, at + longText.size()))
      text.replace(at, shortText.size(), longText);
    return text;
  };
  const std::vector<void (*)(Settings&)> changes = {
      [](Settings&) {},
      [](Settings& s) { s.numbersOn = s.marksOn = true; },
      [](Settings& s) { s.xrayOn = true; },
      [](Settings& s) { s.indent = IndentMode::Own; },
      [](Settings& s) { s.dialect = Dialect::ObjFpc; },
      [](Settings& s) { s.dialect = Dialect::ObjFpc; s.marksOn = true; },
      [](Settings& s) { s.dialect = Dialect::ObjFpc; s.indent = IndentMode::Own; },
  };
  for (std::size_t k = 0; k < changes.size(); ++k) {
    const Settings settings = With(changes[k]);
    for (const std::string* margin : {&shortText, &longMargin}) {
      const std::string blanks(margin == &shortText ? 2 : longMargin.size(), ' ');
      EXPECT_EQ(Reindent(source(longText, blanks), settings),
                swapped(Reindent(source(shortText, blanks), settings)))
          << "settings " << k << ", margin " << blanks.size();
    }
  }
}

}  // namespace
}  // namespace nivelo::testing
