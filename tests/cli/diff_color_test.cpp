// When a diff is coloured. "--color=auto" colours a diff for a terminal
// unless NO_COLOR is set to something or TERM is "dumb"; both are found by
// their whole name, in their own letter case, wherever they stand among the
// other variables, as every Linux program finds them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/program.h"

namespace nivelo {
namespace {

// Clears the variables a case may set, and puts back what was there.
class ColorEnvironment : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"NO_COLOR", "NO_COLORS_PLEASE", "NO_COLOR_X", "no_color",
                                           "TERM",     "TERM_PROGRAM",     "TERMINAL_X"};
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        setenv(kNames[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(ColorEnvironment, AutoReadsNoColorAndTermByTheirWholeNames) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> set;  // in this order
    bool colored;
  };
  const Case cases[] = {
      {"nothing set", {}, true},
      {"NO_COLOR set", {{"NO_COLOR", "1"}}, false},
      {"NO_COLOR empty", {{"NO_COLOR", ""}}, true},
      {"a longer name first", {{"NO_COLORS_PLEASE", ""}, {"NO_COLOR", "1"}}, false},
      {"only a longer name", {{"NO_COLOR_X", "1"}}, true},
      {"another letter case", {{"no_color", "1"}}, true},
      {"TERM dumb", {{"TERM", "dumb"}}, false},
      {"TERM dumb after longer names",
       {{"TERM_PROGRAM", "x"}, {"TERMINAL_X", ""}, {"TERM", "dumb"}},
       false},
      {"a longer name dumb", {{"TERM_PROGRAM", "dumb"}, {"TERM", "xterm"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, value] : c.set) setenv(name, value, 1);
    EXPECT_EQ(DiffColorFor(ColorWhen::Auto, true),
              c.colored ? DiffColor::Always : DiffColor::Never);
    EXPECT_EQ(DiffColorFor(ColorWhen::Auto, false), DiffColor::Never) << "never for a file or pipe";
    EXPECT_EQ(DiffColorFor(ColorWhen::Always, false), DiffColor::Always) << "the flag decides";
    EXPECT_EQ(DiffColorFor(ColorWhen::Never, true), DiffColor::Never) << "the flag decides";
    for (const auto& [name, value] : c.set) unsetenv(name);
  }
}

}  // namespace
}  // namespace nivelo
