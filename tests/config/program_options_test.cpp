// The program's option tables and the settings each option makes.
#include "config/program_options.h"

#include <gtest/gtest.h>

#include "base/program_stop.h"
#include "support/memory_file_system.h"
#include "support/stop_text.h"

namespace nivelo {
namespace {

using testing::MemoryFileSystem;
using testing::StopText;

// The settings that the named options `words` make over the built-in
// defaults.
Settings SettingsFor(const std::vector<std::string>& words) {
  // Both tables are built anew for each call, so no option value carries over from one case to the
  // next. The file system handed to the parser is a fresh one with nothing put in it. StopOn turns
  // a fault of either step into a stop, which is what BadChoicesStopInTheirOrder collects.
  OptionTable parameters = ProgramParameters();
  OptionTable options = ProgramOptions();
  StopOn(ParseCommandLine(words, parameters, options, MemoryFileSystem()));
  SettingsLayer layer;
  StopOn(LayerFromOptions(options, layer));
  // The later layer wins, so the options stand after the defaults; in the other order every option
  // would be overruled by its built-in value.
  return MergeLayers({&BuiltInLayer(), &layer});
}

// FindOption answers with a position counted from 1, so the option at index 0 is expected as 1. A
// new option that shares its first letter with another breaks this test, as one letter would then
// no longer select it.
TEST(ProgramTables, EveryOptionIsSelectedByItsFirstLetter) {
  OptionTable options = ProgramOptions();
  ASSERT_EQ(options.size(), 8u);
  for (std::size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(FindOption(options[i].name.substr(0, 1), options), static_cast<int>(i + 1))
        << options[i].name;
  }
}

// The row without words pins the defaults; each other row differs from it just where its words say
// so.
TEST(LayerFromOptions, EachOptionMakesItsSetting) {
  struct Case {
    std::vector<std::string> words;
    bool numbers, marks, keepOwn, noIndent;
    CaseMode keywords, identifiers;
    Dialect dialect;
    bool xray;
  };
  const CaseMode own = CaseMode::Own, lc = CaseMode::Lc, uc = CaseMode::Uc;
  // LIST turns numbers and marks on even when both are given as OFF, yet LIST:OFF leaves a NUMBERS
  // beside it alone. The choices may be cut short as long as they stay unique: "Pa" is enough for
  // PASCAL86.
  const Case cases[] = {
      {{}, false, false, false, false, own, own, Dialect::Turbo, false},
      {{"/NUMBERS"}, true, false, false, false, own, own, Dialect::Turbo, false},
      {{"/MARK"}, false, true, false, false, own, own, Dialect::Turbo, false},
      {{"/LIST"}, true, true, false, false, own, own, Dialect::Turbo, false},
      {{"/LIST", "/NUMBERS:OFF", "/MARK:OFF"},
       true,
       true,
       false,
       false,
       own,
       own,
       Dialect::Turbo,
       false},
      {{"/LIST:OFF", "/NUMBERS"}, true, false, false, false, own, own, Dialect::Turbo, false},
      {{"/INDENT:OFF"}, false, false, false, true, own, own, Dialect::Turbo, false},
      {{"/I:ow"}, false, false, true, true, own, own, Dialect::Turbo, false},
      {{"/I:on"}, false, false, false, false, own, own, Dialect::Turbo, false},
      {{"/K:L", "/V:u"}, false, false, false, false, lc, uc, Dialect::Turbo, false},
      {{"/KEYWORDS:UC", "/VARIABLE:LC"}, false, false, false, false, uc, lc, Dialect::Turbo, false},
      {{"/K:O", "/V:O"}, false, false, false, false, own, own, Dialect::Turbo, false},
      {{"/P:pascal86"}, false, false, false, false, own, own, Dialect::Pascal86, false},
      {{"/P:Pa"}, false, false, false, false, own, own, Dialect::Pascal86, false},
      {{"/P:c"}, false, false, false, false, own, own, Dialect::CZam, false},
      {{"/P:ZAM5"}, false, false, false, false, own, own, Dialect::Zam5100, false},
      {{"/P:zam286"}, false, false, false, false, own, own, Dialect::Zam286, false},
      {{"/PASCAL:OBJFPC"}, false, false, false, false, own, own, Dialect::ObjFpc, false},
      {{"/P:O"}, false, false, false, false, own, own, Dialect::ObjFpc, false},
      {{"/XRAY"}, false, false, false, false, own, own, Dialect::Turbo, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    Settings s = SettingsFor(c.words);
    EXPECT_EQ(s.numbersOn, c.numbers);
    EXPECT_EQ(s.marksOn, c.marks);
    // OWN makes both indent answers true, while OFF makes only NoIndentation() true, so the two
    // columns are needed to tell them apart.
    EXPECT_EQ(s.KeepsOwnIndent(), c.keepOwn);
    EXPECT_EQ(s.NoIndentation(), c.noIndent);
    EXPECT_EQ(s.keywordCase, c.keywords);
    EXPECT_EQ(s.identifierCase, c.identifiers);
    EXPECT_EQ(s.dialect, c.dialect);
    EXPECT_EQ(s.xrayOn, c.xray);
  }
}

TEST(LayerFromOptions, BadChoicesStopInTheirOrder) {
  const std::string notValid = "\n*** NIVELO ERROR *** Option not valid \n";
  const std::string notUnique = "\n*** NIVELO ERROR *** Option not unique \n";
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  // A choice is matched by its start. "O" fits ON, OFF and OWN and so is not unique, and an empty
  // or absent choice fits them all, with the same result; "X" fits none and is not valid. In the
  // row with three faults the empty KEYWORDS choice is met first, hence "not unique" although the
  // other two are not valid.
  const Case cases[] = {
      {{"/INDENT:X"}, notValid},
      {{"/I:O"}, notUnique},
      {{"/INDENT"}, notUnique},
      {{"/K:X"}, notValid},
      {{"/V:"}, notUnique},
      {{"/PASCAL:ZAM"}, notUnique},
      {{"/PASCAL:Z"}, notUnique},
      {{"/PASCAL"}, notUnique},
      {{"/PASCAL:MODULA"}, notValid},
      // INDENT is checked first, then KEYWORDS, VARIABLE and PASCAL.
      {{"/PASCAL:ZAM", "/INDENT:X"}, notValid},
      {{"/PASCAL:X", "/V:X", "/K:"}, notUnique},
      {{"/PASCAL:", "/VARIABLE:X"}, notValid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StopText([&] { SettingsFor(c.words); }), c.expected)
        << ::testing::PrintToString(c.words);
  }
}

}  // namespace
}  // namespace nivelo
