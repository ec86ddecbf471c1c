// The help text we ship: it loads within the viewer's limits, nothing wraps
// or is cut on the 80-column screen, every page fits above the prompt, and it
// names every option.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "help/help_pager.h"

namespace nivelo {
namespace {

// Checks the shipped help file as parsed lines and as raw bytes. The file is read in binary mode,
// so that its line ends and highlight codes reach the loader and the option search unchanged. A
// file that cannot be opened gives an empty string, which the size check in the first test turns
// into a failure.
std::string ShippedHelpFile() {
  std::ifstream in(std::string(NIVELO_SOURCE_DIR) + "/nivelo.HLP", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> ShippedHelpLines() {
  std::string bytes = ShippedHelpFile();
  MemorySource source(bytes);
  AnsiScreen screen;
  return LoadHelpFile(source, screen);  // over 200 lines would throw
}

TEST(ShippedHelpFile, FitsTheViewer) {
  std::vector<std::string> lines = ShippedHelpLines();
  // The loader puts an empty element at index 0, so no text gives size 1 and 200 lines give 201.
  ASSERT_GT(lines.size(), 1u);
  EXPECT_LE(lines.size(), 201u);
  int pageLength = 0;
  int pages = 1;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line == ".PA") {
      EXPECT_GT(pageLength, 0) << "empty page before line " << n;
      pageLength = 0;
      ++pages;
      continue;
    }
    ++pageLength;
    EXPECT_LE(pageLength, 24) << "page " << pages << " is too long at line " << n;
    std::string shown;
    int switches = 0;
    for (char c : line) {
      if (c == '\x02') {
        ++switches;
      } else {
        shown += c;
        EXPECT_TRUE(c >= ' ' && c <= '~') << "line " << n << " holds byte " << int(c);
      }
    }
    // The five-column margin leaves 75 of 80 columns; highlight codes take no column, so they are
    // not counted.
    EXPECT_LE(shown.size(), 75u) << "line " << n << " wraps: " << shown;
    // The loader cuts at 80 bytes, so a loaded length of 80 could hide a cut.
    EXPECT_LT(line.size(), 80u) << "line " << n << " is cut when loaded";
    EXPECT_EQ(switches % 2, 0) << "line " << n << " leaves the highlight on";
  }
  EXPECT_GT(pageLength, 0) << "a final break line would end the viewer on PgDn";
}

TEST(ShippedHelpFile, HighlightsEveryOption) {
  std::string text = ShippedHelpFile();
  for (const char* option :
       {"NUMBERS", "MARK", "LIST", "INDENT", "KEYWORDS", "VARIABLE", "PASCAL", "XRAY"}) {
    EXPECT_NE(text.find(std::string("\x02/") + option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace nivelo
