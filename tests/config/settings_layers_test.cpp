// Layers of settings: each later layer wins field by field, LIST switches on
// what NUMBERS and MARK switch off, and the house style is fixed edit by
// edit over the layers.
#include "config/settings_layers.h"

#include <gtest/gtest.h>

#include "config/program_options.h"
#include "config/style_flag.h"

namespace nivelo {
namespace {

// A layer whose style reads `text`, as a --style flag gives it.
SettingsLayer StyleWords(std::string_view text) {
  SettingsLayer layer;
  EXPECT_FALSE(ReadStyleText(text, layer.style)) << text;
  return layer;
}

TEST(MergeLayers, NoLayersMakeTheSettingsOfARunWithNoWords) {
  const Settings none = MergeLayers({});
  const Settings builtIn = MergeLayers({&BuiltInLayer()});
  for (const Settings& settings : {none, builtIn}) {
    EXPECT_FALSE(settings.numbersOn);
    EXPECT_FALSE(settings.marksOn);
    EXPECT_FALSE(settings.xrayOn);
    EXPECT_EQ(settings.indent, IndentMode::On);
    EXPECT_EQ(settings.keywordCase, CaseMode::Own);
    EXPECT_EQ(settings.identifierCase, CaseMode::Own);
    EXPECT_EQ(settings.dialect, Dialect::Turbo);
    EXPECT_FALSE(settings.style.has_value());
  }
  // The built-in layer sets every option, so no later default can slip in.
  const SettingsLayer& defaults = BuiltInLayer();
  EXPECT_TRUE(defaults.numbers && defaults.mark && defaults.list && defaults.indent &&
              defaults.keywords && defaults.variables && defaults.dialect && defaults.xray);
  EXPECT_FALSE(defaults.style.Given());
}

TEST(MergeLayers, EachLaterLayerWinsWhereItSetsAField) {
  SettingsLayer outer, inner, top;
  outer.keywords = CaseMode::Uc;
  outer.variables = CaseMode::Uc;
  outer.dialect = Dialect::ObjFpc;
  inner.variables = CaseMode::Lc;
  inner.indent = IndentMode::Own;
  top.dialect = Dialect::Zam286;
  const Settings settings = MergeLayers({&BuiltInLayer(), &outer, nullptr, &inner, &top});
  EXPECT_EQ(settings.keywordCase, CaseMode::Uc);     // set below only
  EXPECT_EQ(settings.identifierCase, CaseMode::Lc);  // the inner over the outer
  EXPECT_EQ(settings.indent, IndentMode::Own);
  EXPECT_EQ(settings.dialect, Dialect::Zam286);  // the top over all
}

TEST(MergeLayers, ListSwitchesOnNumbersAndMarksWhateverTheySay) {
  struct Case {
    std::optional<bool> numbers, mark, list;  // of the upper layer
    bool numbersOn, marksOn;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, false, false},
      {true, std::nullopt, std::nullopt, true, false},
      {std::nullopt, true, std::nullopt, false, true},
      {false, false, true, true, true},
      {true, std::nullopt, false, true, false},
  };
  for (const Case& c : cases) {
    SettingsLayer lower, upper;
    lower.list = true;  // replaced by the upper layer's LIST where it has one
    upper.numbers = c.numbers;
    upper.mark = c.mark;
    upper.list = c.list;
    const bool lowerList = !c.list.has_value();
    const Settings settings = MergeLayers({&BuiltInLayer(), &lower, &upper});
    EXPECT_EQ(settings.numbersOn, c.numbersOn || lowerList);
    EXPECT_EQ(settings.marksOn, c.marksOn || lowerList);
  }
}

TEST(MergeLayers, TheStyleIsFixedEditByEditOverTheLayers) {
  struct Case {
    std::vector<const char*> layers;  // each one --style value
    const char* style;                // StyleFlagText of the result
  };
  const Case cases[] = {
      {{"step=4"},
       "--style=step=4,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,case="
       "indent,tabs=0"},
      {{"step=4", "ctlblock=align"},
       "--style=step=4,secstep=2,ctlblock=align,bodyindent=0,unitindent=0,elseif=indent,case="
       "indent,tabs=0"},
      {{"step=4,secstep=4", "step=3"},
       "--style=step=3,secstep=4,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,case="
       "indent,tabs=0"},
      // A reset drops what the layers below fixed, not what comes after it.
      {{"step=4,tabs=1", "default"},
       "--style=step=2,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,case="
       "indent,tabs=0"},
      {{"step=4", "default", "case=align"},
       "--style=step=2,secstep=2,ctlblock=indent,bodyindent=0,unitindent=0,elseif=indent,case="
       "align,tabs=0"},
      {{"default", "elseif=align,unitindent=4"},
       "--style=step=2,secstep=2,ctlblock=indent,bodyindent=0,unitindent=4,elseif=align,case="
       "indent,tabs=0"},
  };
  for (const Case& c : cases) {
    std::vector<SettingsLayer> layers;
    for (const char* text : c.layers) layers.push_back(StyleWords(text));
    std::vector<const SettingsLayer*> pointers;
    for (const SettingsLayer& layer : layers) pointers.push_back(&layer);
    const Settings settings = MergeLayers(pointers);
    ASSERT_TRUE(settings.style.has_value()) << c.style;
    EXPECT_EQ(StyleFlagText(*settings.style), c.style);
    // Laid over each other first, the layers make the same style.
    SettingsLayer merged;
    for (const SettingsLayer& layer : layers) Overlay(merged, layer);
    EXPECT_EQ(StyleFlagText(*MergeLayers({&merged}).style), c.style);
  }
  // No --style word anywhere: the style is derived.
  SettingsLayer options;
  options.dialect = Dialect::ObjFpc;
  EXPECT_FALSE(MergeLayers({&BuiltInLayer(), &options}).style.has_value());
}

}  // namespace
}  // namespace nivelo
