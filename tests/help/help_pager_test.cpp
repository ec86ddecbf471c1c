// The help viewer's logic with scripted keys: what each page shows, how the
// keys move between pages, the prompt, the missing-file message, the loader's
// limits and line ends, and the help file's name. The viewer writes ANSI bytes
// through an AnsiScreen; a screen model reads them back, so the tests see the
// screen as a terminal would show it.
#include "help/help_pager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_stop.h"
#include "screen_model.h"

namespace nivelo {
namespace {

using test::ScreenModel;

// One key as the keyboard delivers it: one code, or 0 and a scan code.
using Key = std::vector<int>;
// PgDn and PgUp turn pages and Down pages back like PgUp, while Up and F1 have no page of their
// own and drive the cases about keys without a meaning.
const Key kPgDn = {0, 81};
const Key kPgUp = {0, 73};
const Key kDown = {0, 80};
const Key kUp = {0, 72};
const Key kF1 = {0, 59};
const Key kEscKey = {27};
const Key kEnterKey = {13};
// The cast keeps a byte over 127 from becoming a negative code where char is signed.
Key Letter(char c) { return {static_cast<unsigned char>(c)}; }

const std::string kPrompt =
    "  Press 'PgDn' for next page 'PgUp' for previous, 'Esc' to exit Help file.";

// Scripted keys; each time the viewer starts reading a new key, the screen is
// recorded. After the script, the input has ended.
class ScriptedKeys : public ConsoleKeys {
 public:
  // Keeps references to the screen and the model, so both must outlive this object.
  ScriptedKeys(std::vector<Key> script, AnsiScreen& screen, ScreenModel& model)
      : script_(std::move(script)), screen_(screen), model_(model) {}

  // Hands out the script one code per call and takes a snapshot just when a new key begins. For
  // PgDn the first call records the screen and returns 0, and the second returns 81 without
  // recording and moves on to the next key. Every key in the script needs at least one code.
  int ReadKey() override {
    if (code_ == 0) {
      // The pending bytes must reach the model before it is copied, or the snapshot would lack the
      // page just drawn.
      model_.Feed(screen_.TakeBytes());
      snapshots.push_back(model_);
    }
    // Checked after the snapshot, so the screen on which the input ran out is recorded too: an
    // empty script still yields one snapshot.
    if (key_ >= script_.size()) return kEndOfKeys;
    int value = script_[key_][code_++];
    if (code_ == script_[key_].size()) {
      ++key_;
      code_ = 0;
    }
    return value;
  }

  // Counts keys whose last code has been read, so an extended key read halfway is not included.
  std::size_t KeysUsed() const { return key_; }
  /// The screen each time the viewer began to wait for a key.
  std::vector<ScreenModel> snapshots;

 private:
  std::vector<Key> script_;
  std::size_t key_ = 0;   // next key of the script
  std::size_t code_ = 0;  // next code of that key
  AnsiScreen& screen_;
  ScreenModel& model_;
};

// Loads text as the viewer would, with the empty element at index 0; a text of more than 200 lines
// throws ProgramStop.
std::vector<std::string> Lines(const std::string& text) {
  AnsiScreen screen;
  MemorySource source(text);
  return LoadHelpFile(source, screen);
}

// Runs the pager on `file` with `keys`; the model holds the final screen.
struct PagerRun {
  // Runs the pager to its end within the constructor. The last Feed picks up what was written
  // after the final key was read, such as the line end on Esc, which no snapshot holds.
  PagerRun(const std::string& file, std::vector<Key> script)
      : keys(std::move(script), screen, model) {
    PageHelp(Lines(file), screen, keys);
    model.Feed(screen.TakeBytes());
  }
  // Declared before keys, which holds references to both, so that they are built first and
  // destroyed last.
  AnsiScreen screen;
  ScreenModel model;
  ScriptedKeys keys;

  std::vector<std::string> FirstRows() const {
    std::vector<std::string> rows;
    for (const ScreenModel& s : keys.snapshots) rows.push_back(s.Row(1));
    return rows;
  }
};

// Loads as elements 1 to 6 with breaks at 3 and 5. No break follows Charlie, so the last page ends
// with the file, unlike in the case with a final break line.
const std::string kThreePages = "Alpha\r\nalpha 2\r\n.PA\r\nBravo\r\n.PA\r\nCharlie\r\n";

// A keysUsed smaller than the script shows that the viewer left by itself with keys still unread.
struct PagingCase {
  const char* name;
  std::string file;
  std::vector<Key> keys;
  std::vector<std::string> pagesSeen;  // row 1 each time a key was awaited
  std::size_t keysUsed;                // keys the viewer read before it ended
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// a dump of the struct.
void PrintTo(const PagingCase& c, std::ostream* out) { *out << c.name; }

class PagingTest : public testing::TestWithParam<PagingCase> {};

TEST_P(PagingTest, ShowsThePagesTheKeysAskFor) {
  const PagingCase& c = GetParam();
  PagerRun run(c.file, c.keys);
  std::vector<std::string> expected;
  // An empty title stands for an empty page, whose first row has no text; the others get the
  // five-blank margin that the pager writes.
  for (const std::string& title : c.pagesSeen) expected.push_back(title.empty() ? "" : "     " + title);
  EXPECT_EQ(run.FirstRows(), expected);
  EXPECT_EQ(run.keys.KeysUsed(), c.keysUsed);
}

// The last two fields tell staying from leaving. UpArrowOnTheLastPageLeaves scripts four keys but
// uses 3 and sees three pages, so the Up key ended the viewer and the last PgDn was not read. The
// lambda turns each name into a test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, PagingTest,
    testing::Values(
        PagingCase{"EndOfInputLeaves", kThreePages, {}, {"Alpha"}, 0},
        PagingCase{"PgDnToTheEndShowsTheLastPageAgain", kThreePages,
                   {kPgDn, kPgDn, kPgDn, kEscKey}, {"Alpha", "Bravo", "Charlie", "Charlie"}, 4},
        PagingCase{"PgUpGoesBackOnePageAtATime", kThreePages,
                   {kPgDn, kPgDn, kPgUp, kPgUp, kPgUp, kEscKey},
                   {"Alpha", "Bravo", "Charlie", "Bravo", "Alpha", "Alpha"}, 6},
        PagingCase{"LettersPageInEitherCase", kThreePages,
                   {Letter('n'), Letter('N'), Letter('p'), Letter('P'), kEscKey},
                   {"Alpha", "Bravo", "Charlie", "Bravo", "Alpha"}, 5},
        PagingCase{"DownArrowPagesBack", kThreePages, {kPgDn, kPgDn, kDown, kEscKey},
                   {"Alpha", "Bravo", "Charlie", "Bravo"}, 4},
        PagingCase{"OtherKeysAreIgnored", kThreePages,
                   {Letter('x'), Letter(' '), kEnterKey, Letter('q'), kPgDn, kEscKey},
                   {"Alpha", "Alpha", "Alpha", "Alpha", "Alpha", "Bravo"}, 6},
        // An extended key without a meaning keeps the line on the break line:
        // an empty page, from which PgDn goes on.
        PagingCase{"UpArrowShowsAnEmptyPage", kThreePages, {kUp, kPgDn, kEscKey},
                   {"Alpha", "", "Bravo"}, 3},
        PagingCase{"F1ShowsAnEmptyPageAndPgUpGoesBack", kThreePages, {kPgDn, kF1, kPgUp, kEscKey},
                   {"Alpha", "Bravo", "", "Bravo"}, 4},
        PagingCase{"UpArrowOnTheLastPageLeaves", kThreePages, {kPgDn, kPgDn, kUp, kPgDn},
                   {"Alpha", "Bravo", "Charlie"}, 3},
        PagingCase{"OnePageShowsItselfAgain", "Only\r\nline two\r\n", {kPgDn, kPgUp, kEscKey},
                   {"Only", "Only", "Only"}, 3},
        PagingCase{"OnePageLeavesOnF1", "Only\r\n", {kF1, kPgDn}, {"Only"}, 1},
        PagingCase{"FinalBreakLineEndsTheViewerOnPgDn", "One\r\n.PA\r\nTwo\r\n.PA\r\n",
                   {kPgDn, kPgDn, kPgDn}, {"One", "Two"}, 2},
        PagingCase{"OnlyTheExactBreakLineBreaks", "A\r\n.pa\r\n .PA\r\n.PA \r\nB\r\n.PA\r\nC\r\n",
                   {kPgDn, kEscKey}, {"A", "C"}, 2}),
    [](const testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

// Three lines fill rows 1 to 3, and the 21 line ends stand for the empty rows 4 to 24, which puts
// the prompt on row 25.
TEST(HelpPage, ShowsLinesAfterAMarginAndThePromptOnRow25) {
  PagerRun run("first line\r\n\r\n  third\r\n", {});
  ASSERT_EQ(run.keys.snapshots.size(), 1u);
  EXPECT_EQ(run.keys.snapshots[0].Text(),
            "     first line\n\n       third\n" + std::string(21, '\n') + kPrompt + "\n");
}

// The break line is looked for both on the page before it and on the page after it.
TEST(HelpPage, BreakLinesAreNeverShown) {
  PagerRun run("A\r\n.PA\r\nB\r\n", {kPgDn});
  ASSERT_EQ(run.keys.snapshots.size(), 2u);
  EXPECT_EQ(run.keys.snapshots[0].Text().find(".PA"), std::string::npos);
  EXPECT_EQ(run.keys.snapshots[1].Text().find(".PA"), std::string::npos);
}

TEST(HelpPage, PromptAlternatesIntensity) {
  PagerRun run("x\r\n", {});
  ScreenModel& m = run.model;
  // End of input counts as Esc, whose line end moved the screen up by one row.
  EXPECT_EQ(m.Row(24), kPrompt);
  // The bright runs cover the quoted key names with their quotes: columns 9 to 14, 30 to 35 and 51
  // to 55. The mask stops at the last bright column.
  EXPECT_EQ(m.BrightMask(24),
            "........######...............######...............#####");
  EXPECT_FALSE(m.BrightNow());
}

// The line end written on row 25 scrolls the screen, so the prompt ends on row 24 and the cursor
// at the start of an empty row 25.
TEST(HelpPage, EscMovesTheCursorBelowThePrompt) {
  PagerRun run("x\r\n", {kEscKey});
  EXPECT_EQ(run.model.Row(24), kPrompt);
  EXPECT_EQ(run.model.Row(25), "");
  EXPECT_EQ(run.model.CursorRow(), 25);
  EXPECT_EQ(run.model.CursorColumn(), 1);
}

TEST(HelpPage, CodeTwoSwitchesTheHighlightAndEveryPageStartsNormal) {
  PagerRun run("a \x02NAME\x02 b\r\nopen \x02here\r\nstill\r\n.PA\r\nnext\r\n", {kPgDn});
  ASSERT_EQ(run.keys.snapshots.size(), 2u);
  const ScreenModel& first = run.keys.snapshots[0];
  EXPECT_EQ(first.Row(1), "     a NAME b");
  // Five margin blanks and "a " make seven normal columns before the four bright ones of NAME; the
  // code bytes themselves take no column.
  EXPECT_EQ(first.BrightMask(1), ".......####");
  EXPECT_EQ(first.Row(2), "     open here");
  EXPECT_EQ(first.BrightMask(2), "..........####");
  // The margin is written with the highlight still on, so its five blanks count as bright along
  // with the five letters.
  EXPECT_EQ(first.BrightMask(3), "##########");  // unbalanced: the page stays bright
  const ScreenModel& second = run.keys.snapshots[1];
  EXPECT_EQ(second.Row(1), "     next");
  EXPECT_EQ(second.BrightMask(1), "");
}

TEST(HelpPage, LongPageScrollsAndThePromptStaysOnRow25) {
  std::string file;
  for (int n = 1; n <= 30; ++n) file += "line " + std::to_string(n) + "\r\n";
  PagerRun run(file, {kEscKey});
  ASSERT_EQ(run.keys.snapshots.size(), 1u);
  std::string expected;
  for (int n = 7; n <= 30; ++n) expected += "     line " + std::to_string(n) + "\n";
  EXPECT_EQ(run.keys.snapshots[0].Text(), expected + kPrompt + "\n");
}

// The margin and 75 characters fill the 80 columns, so the other three of the 78 go to the next
// row, which gets no margin. The text is compared up to the first empty row.
TEST(HelpPage, LineOver75CharactersWraps) {
  std::string line(78, 'w');
  PagerRun run(line + "\r\nnext\r\n", {});
  const std::string& text = run.keys.snapshots.at(0).Text();
  EXPECT_EQ(text.substr(0, text.find("\n\n")),
            "     " + std::string(75, 'w') + "\nwww\n     next");
}

// The loaded list holds just the element at index 0. The pager must return before it clears the
// screen or waits for a key, although a PgDn is ready.
TEST(HelpPage, EmptyFileShowsNothing) {
  PagerRun run("", {kPgDn});
  EXPECT_TRUE(run.keys.snapshots.empty());
  EXPECT_EQ(run.model.Clears(), 0);
  EXPECT_EQ(run.model.Text(), "");
}

// The help for a pipe or a file: every page, one after the other, as the
// screen shows their text, and nothing of the screen's own.
TEST(HelpText, IsEveryPageAsPlainText) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
  };
  // A break line turns into one empty line, also at the end of the file, and a last line without a
  // line end gains one. The 90-character line comes out with 80 because the loader cuts it; the
  // text is not wrapped at 75 as on the screen.
  const Case cases[] = {
      {"empty file", "", ""},
      {"one line", "only\r\n", "     only\n"},
      {"pages apart by an empty line", "a\r\n.PA\r\nb\r\n.PA\r\n", "     a\n\n     b\n\n"},
      {"empty lines without blanks", "a\r\n\r\n\x02\x02\r\nb", "     a\n\n\n     b\n"},
      {"highlight switches left out", "\x02NIVELO\x02 - help\x02", "     NIVELO - help\n"},
      {"lines that only look like breaks", ".pa\r\n .PA\r\n", "     .pa\n      .PA\n"},
      {"long line whole, as loaded", std::string(90, 'x'), "     " + std::string(80, 'x') + "\n"},
      {"tabs and other bytes as they are", "a\tb\x1b\r\n", "     a\tb\x1b\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlainHelpText(Lines(c.file)), c.text) << c.name;
  }
}

// CR, LF and the pair CR LF each end one line, and a final line end does not open another line.
// Ctrl-Z ends the file even in the middle of a line, keeping the text before it.
TEST(HelpLoad, LineEndsCtrlZAndLength) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  // The literal is split after \x1a because a following c is a hex digit and would be read as part
  // of the escape.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\n\n", {"", ""}},
      {"a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
      {"\x1a" "ignored", {}},
      {std::string(85, 'x') + "\r\ny", {std::string(80, 'x'), "y"}},
      {"tab\there\x02\r\n", {"tab\there\x02"}},
  };
  for (const Case& c : cases) {
    // The expected list starts with the empty element that lets line n stand at index n.
    std::vector<std::string> expected{""};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Lines(c.file), expected) << testing::PrintToString(c.file);
  }
}

// Puts `end` after every line, the last one included, so callers append an unterminated line
// themselves.
std::string NumberedLines(int count, const std::string& end) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "L" + std::to_string(n) + end;
  return text;
}

// The limit holds whatever the line ends are and whether or not the last line has one; text after
// Ctrl-Z does not count towards it.
TEST(HelpLoad, TwoHundredLinesAreAccepted) {
  for (const std::string& file :
       {NumberedLines(200, "\r\n"), NumberedLines(200, "\n"), NumberedLines(199, "\r\n") + "L200",
        NumberedLines(200, "\r\n") + "\x1a" + "more\r\n"}) {
    std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines[200], "L200");
  }
}

// An unterminated "x" after 200 lines is enough to pass the limit. The message goes out through
// the screen, which is why the exception carries an empty text and just the exit code.
TEST(HelpLoad, A201stLineStopsWithTheMessageAndCode1) {
  for (const std::string& file : {NumberedLines(201, "\r\n"), NumberedLines(200, "\r\n") + "x"}) {
    AnsiScreen screen;
    MemorySource source(file);
    try {
      LoadHelpFile(source, screen);
      FAIL() << "no stop";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitCode, 1);
      EXPECT_EQ(stop.text, "");
    }
    ScreenModel model;
    model.Feed(screen.TakeBytes());
    EXPECT_EQ(model.Text(), "Internal HELP buffer too small (200 lines)\n");
    EXPECT_EQ(model.CursorRow(), 2);
  }
}

TEST(HelpFileName, InstalledInShareBesideTheProgramsDirectory) {
  struct Case {
    const char* programPath;
    const char* expected;
  };
  const Case cases[] = {
      {"/usr/bin/nivelo", "/usr/bin/../share/nivelo/nivelo.HLP"},
      {"/opt/v1.2/bin/nivelo", "/opt/v1.2/bin/../share/nivelo/nivelo.HLP"},
      {"/opt/bin/nivelo.x.y", "/opt/bin/../share/nivelo/nivelo.x.HLP"},
      {"nivelo", "../share/nivelo/nivelo.HLP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstalledHelpFileName(c.programPath), c.expected) << c.programPath;
  }
}

// A help directory is put before the name exactly as given, so one without a trailing separator
// runs into it: "/usr/share/nivelo" gives nivelonivelo.HLP. With a help directory the program name
// is cut at its first dot, without one at its last: nivelo.x.y becomes nivelo.HLP or nivelo.x.HLP.
TEST(HelpFileName, FromHelpDirOrBesideTheProgram) {
  struct Case {
    const char* helpDir;
    const char* programPath;
    const char* expected;
  };
  const Case cases[] = {
      {"", "/usr/local/bin/nivelo", "/usr/local/bin/nivelo.HLP"},
      {"", "/opt/v1.2/bin/nivelo", "/opt/v1.2/bin/nivelo.HLP"},
      {"", "/opt/bin/nivelo.exe", "/opt/bin/nivelo.HLP"},
      {"", "/opt/bin/nivelo.x.y", "/opt/bin/nivelo.x.HLP"},
      {"", "C:\\TOOLS\\NIVELO.EXE", "C:\\TOOLS\\NIVELO.HLP"},
      {"/usr/share/nivelo/", "/usr/local/bin/nivelo", "/usr/share/nivelo/nivelo.HLP"},
      {"/usr/share/nivelo", "/usr/local/bin/nivelo", "/usr/share/nivelonivelo.HLP"},
      {"/h/", "/opt/v1.2/nivelo.x.y", "/h/nivelo.HLP"},
      {"C:", "C:\\TOOLS\\NIVELO.EXE", "C:NIVELO.HLP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildHelpFileName(c.helpDir, c.programPath), c.expected)
        << c.helpDir << " | " << c.programPath;
  }
}

// The command in the message is the help file's name without directory and extension. Four keys
// are used because x, Esc and PgDn are passed over and Enter ends the wait, leaving y unread.
TEST(MissingHelp, SaysSoOnRow25AndWaitsForEnter) {
  AnsiScreen screen;
  ScreenModel model;
  ScriptedKeys keys({Letter('x'), kEscKey, kPgDn, kEnterKey, Letter('y')}, screen, model);
  ShowMissingHelp("/usr/share/nivelonivelo.HLP", screen, keys);
  model.Feed(screen.TakeBytes());
  EXPECT_EQ(keys.KeysUsed(), 4u);
  // Written on row 25 from column 2; its line end scrolled it up by one.
  EXPECT_EQ(keys.snapshots.at(0).Text(),
            std::string(23, '\n') + " No help available for command nivelonivelo. Press <RETURN>\n");
}

// With no Enter in the script, the wait can end only through the end-of-input code; otherwise this
// test would hang.
TEST(MissingHelp, EndOfInputCountsAsEnter) {
  AnsiScreen screen;
  ScreenModel model;
  ScriptedKeys keys({Letter('x')}, screen, model);
  ShowMissingHelp("/opt/bin/nivelo.HLP", screen, keys);
  model.Feed(screen.TakeBytes());
  EXPECT_EQ(keys.KeysUsed(), 1u);
  // The line end after the message scrolled the screen by one row.
  EXPECT_EQ(model.Row(24), " No help available for command nivelo. Press <RETURN>");
}

}  // namespace
}  // namespace nivelo
