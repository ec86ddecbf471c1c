// The text form of the house style: what --style accepts, the messages for
// what it refuses, and the flag that --show-style prints, which must read
// back as the same style.
#include "config/style_flag.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "base/program_stop.h"

namespace nivelo {
namespace {

// The style that reading `texts` one after the other fixes over the
// defaults; a complaint fails the test.
Style Read(std::initializer_list<std::string> texts) {
  // One layer takes all the texts in turn, so a later text works on what the earlier ones fixed.
  StyleLayer layer;
  for (const std::string& text : texts) {
    MaybeComplaint refused = ReadStyleText(text, layer);
    // The message is evaluated only if the expectation fails, which is just when `refused` holds
    // something to read.
    EXPECT_FALSE(refused) << text << ": " << refused->message;
  }
  // This must hold even after "default" alone: the resulting style equals the defaults, yet a
  // style was given.
  EXPECT_TRUE(layer.Given());
  Style style;
  layer.ApplyTo(style);
  return style;
}

TEST(ReadStyleText, FixesTheNamedParameters) {
  struct Case {
    const char* text;
    const char* flag;  // the style afterwards, as printed
  };
  // The printed flag names all eight parameters in one fixed order, whatever the order or number
  // in the text. "elseif=align,step=3" therefore prints step=3 first and elseif=align sixth, with
  // defaults between them.
  const Case cases[] = {
      {"default", "--style=step=2,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,case=indent,tabs=0"},
      {"step=4", "--style=step=4,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,case=indent,tabs=0"},
      {"ctlblock=align,unitindent=4",
       "--style=step=2,secstep=2,ctlblock=align,bodyindent=0,unitindent=4,elseif=indent,case=indent,tabs=0"},
      {"step=1,secstep=8,ctlblock=flat,bodyindent=2,unitindent=2",
       "--style=step=1,secstep=8,ctlblock=flat,bodyindent=2,unitindent=2,elseif=indent,case=indent,tabs=0"},
      {"elseif=align,step=3",
       "--style=step=3,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=align,case=indent,tabs=0"},
      {"case=elsealign",
       "--style=step=2,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,"
       "case=elsealign,tabs=0"},
      {"case=align,step=8",
       "--style=step=8,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,"
       "case=align,tabs=0"},
      {"tabs=1,step=8",
       "--style=step=8,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,"
       "case=indent,tabs=1"},
      // Later values win.
      {"step=3,step=2", "--style=step=2,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,case=indent,tabs=0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StyleFlagText(Read({c.text})), c.flag) << c.text;
  }
}

TEST(ReadStyleText, DefaultResetsAnEarlierFlag) {
  // Here "default" is a text of its own, and it clears both earlier values. Inside a list it is
  // refused as an unknown name, see "default,step=2" below.
  EXPECT_EQ(Read({"step=4,bodyindent=2", "default"}), Style{});
  // The second text does not name step, so the 4 from the first one must survive.
  EXPECT_EQ(Read({"step=4", "bodyindent=2"}).step, 4);
  // Reset, then fixed again.
  EXPECT_EQ(StyleFlagText(Read({"step=4", "default", "unitindent=2"})),
            "--style=step=2,secstep=2,ctlblock=indent,bodyindent=0,unitindent=2,elseif=indent,"
            "case=indent,tabs=0");
}

TEST(ReadStyleText, EveryPrintedStyleReadsBack) {
  // The loops make 5 * 3 * 3 = 45 styles, covering each value that step, ctlblock and case accept.
  // The other five parameters are held at values that differ from their defaults, so that one lost
  // in printing reads back as its default and breaks the comparison.
  for (const char* step : {"2", "3", "4", "1", "8"}) {
    for (const char* ctl : {"indent", "align", "flat"}) {
      for (const char* caseLayout : {"indent", "align", "elsealign"}) {
        Style style =
            Read({std::string("step=") + step + ",secstep=8,ctlblock=" + ctl +
                  ",bodyindent=2,unitindent=4,elseif=align,case=" + caseLayout + ",tabs=1"});
        // ReadStyleText takes the part after the flag word, so the prefix is cut off first. sizeof
        // counts the closing null of the array, hence the - 1; this works only while kStyleFlag is
        // an array and not a pointer.
        EXPECT_EQ(Read({StyleFlagText(style).substr(sizeof kStyleFlag - 1)}), style)
            << StyleFlagText(style);
      }
    }
  }
}

TEST(ReadStyleText, BadNamesAndValuesListTheValidOnes) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Names and values are compared as exact text: "STEP", "Align" and "02" are all refused. A
  // trailing comma leaves an empty name to look up, and a name without "=" counts as having an
  // empty value, so "step" and "step=" give the same message. The valid values are listed in the
  // order the message prints them, with 1 after 4 for step.
  const Case cases[] = {
      {"", "nivelo: --style needs NAME=VALUE,... or default "
           "(names: step, secstep, ctlblock, bodyindent, unitindent, elseif, case, tabs)\n"},
      {"indent=2", "nivelo: unknown style parameter \"indent\" in --style "
                   "(valid: step, secstep, ctlblock, bodyindent, unitindent, elseif, case, tabs)\n"},
      {"STEP=2", "nivelo: unknown style parameter \"STEP\" in --style "
                 "(valid: step, secstep, ctlblock, bodyindent, unitindent, elseif, case, tabs)\n"},
      {"step=2,", "nivelo: unknown style parameter \"\" in --style "
                  "(valid: step, secstep, ctlblock, bodyindent, unitindent, elseif, case, tabs)\n"},
      {"step=5", "nivelo: bad value \"5\" for step in --style (valid: 2, 3, 4, 1, 8)\n"},
      {"step=", "nivelo: bad value \"\" for step in --style (valid: 2, 3, 4, 1, 8)\n"},
      {"step", "nivelo: bad value \"\" for step in --style (valid: 2, 3, 4, 1, 8)\n"},
      {"secstep=02", "nivelo: bad value \"02\" for secstep in --style (valid: 2, 3, 4, 8)\n"},
      {"ctlblock=Align",
       "nivelo: bad value \"Align\" for ctlblock in --style (valid: indent, align, flat)\n"},
      {"bodyindent=4", "nivelo: bad value \"4\" for bodyindent in --style (valid: 0, 2)\n"},
      {"tabs=yes", "nivelo: bad value \"yes\" for tabs in --style (valid: 0, 1)\n"},
      {"case=label",
       "nivelo: bad value \"label\" for case in --style (valid: indent, align, elsealign)\n"},
      {"elseif=chain",
       "nivelo: bad value \"chain\" for elseif in --style (valid: indent, align)\n"},
      {"step=2,unitindent=1",
       "nivelo: bad value \"1\" for unitindent in --style (valid: 0, 2, 4)\n"},
      {"default,step=2", "nivelo: unknown style parameter \"default\" in --style "
                         "(valid: step, secstep, ctlblock, bodyindent, unitindent, elseif, case, tabs)\n"},
  };
  for (const Case& c : cases) {
    // What was fixed before a bad text stays as it was.
    StyleLayer layer;
    // A value other than the default of 2, so that a reset and an untouched layer can be told
    // apart.
    ASSERT_FALSE(ReadStyleText("step=4", layer));
    // A text is taken whole or not at all. In "step=2,unitindent=1" the first part is good by
    // itself, but the bad second part must keep step=2 out of the layer too.
    MaybeComplaint refused = ReadStyleText(c.text, layer);
    // Has to end the test on failure, because the next step dereferences `refused`.
    ASSERT_TRUE(refused) << c.text;
    ProgramStop stop = StopFor(*refused);
    EXPECT_EQ(stop.text, c.message);
    EXPECT_EQ(stop.exitCode, 1);
    Style style;
    layer.ApplyTo(style);
    // Still step=4 with the rest at their defaults, whichever text was refused.
    EXPECT_EQ(StyleFlagText(style),
              "--style=step=4,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,"
              "case=indent,tabs=0")
        << c.text;
  }
}

}  // namespace
}  // namespace nivelo
