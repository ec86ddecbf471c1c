// The unified diff of --diff: exact hunks for the shapes that matter (context
// cut at the ends, nearby changes joined, far ones apart, empty sides, a last
// line without its line end, colours around CR LF lines), and, over random
// texts, that the diff applied to the old text gives the new one and that it
// is as short as a diff can be.
#include "cli/unified_diff.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

namespace nivelo {
namespace {

// The lines of `text`, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Numbered lines "1\n" to "N\n".
std::string Numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\n";
  return text;
}

// Applies an uncoloured unified diff to `before`; counts its edit lines.
// Fails the test on a hunk that does not fit.
std::string Apply(const std::string& before, const std::string& diff, std::size_t& edits) {
  std::vector<std::string> old = Lines(before);
  std::vector<std::string> patch = Lines(diff);
  std::string after;
  std::size_t next = 0;  // the next old line to copy
  edits = 0;
  EXPECT_GE(patch.size(), 2u);
  for (std::size_t p = 2; p < patch.size(); ++p) {
    const std::string& line = patch[p];
    if (line.rfind("@@ -", 0) == 0) {
      std::size_t start = std::stoul(line.substr(4));
      std::size_t comma = line.find(',');
      std::size_t plus = line.find(" +");
      std::size_t count = comma < plus ? std::stoul(line.substr(comma + 1)) : 1;
      std::size_t first = count == 0 ? start : start - 1;
      EXPECT_GE(first, next) << line;
      while (next < first && next < old.size()) after += old[next++];
      continue;
    }
    if (line == "\\ No newline at end of file\n") {
      // The line before it had no line end of its own.
      if (!after.empty() && after.back() == '\n' && patch[p - 1][0] != '-') after.pop_back();
      continue;
    }
    std::string text = line.substr(1);
    bool lastWithoutEnd = p + 1 < patch.size() && patch[p + 1] == "\\ No newline at end of file\n";
    std::string oldText = lastWithoutEnd ? text.substr(0, text.size() - 1) : text;
    if (line[0] == ' ' || line[0] == '-') {
      EXPECT_LT(next, old.size());
      if (next < old.size()) {
        EXPECT_EQ(old[next], oldText) << "context or removed line " << next;
      }
      ++next;
    }
    if (line[0] == ' ' || line[0] == '+') after += text;
    if (line[0] != ' ') ++edits;
  }
  while (next < old.size()) after += old[next++];
  return after;
}

// The least number of removed and added lines that turn `a` into `b`.
std::size_t ShortestEdits(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::vector<std::size_t>> common(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                  : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  return a.size() + b.size() - 2 * common[0][0];
}

TEST(UnifiedDiff, HunksOfTheShapesThatMatter) {
  struct Case {
    const char* what;
    std::string before, after, diff;
  };
  std::string twenty = Numbered(20);
  auto replaced = [&](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const Case cases[] = {
      {"equal texts", twenty, twenty, ""},
      {"one line in the middle", twenty, replaced(twenty, "\n10\n", "\n  10\n"),
       "--- f\n+++ f\n@@ -7,7 +7,7 @@\n 7\n 8\n 9\n-10\n+  10\n 11\n 12\n 13\n"},
      {"the first and the last line", twenty,
       replaced(replaced(twenty, "1\n2\n", "one\n2\n"), "\n20\n", "\ntwenty\n"),
       "--- f\n+++ f\n@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n"
       "@@ -17,4 +17,4 @@\n 17\n 18\n 19\n-20\n+twenty\n"},
      {"six lines apart: one hunk", twenty,
       replaced(replaced(twenty, "\n5\n", "\nfive\n"), "\n12\n", "\ntwelve\n"),
       "--- f\n+++ f\n@@ -2,14 +2,14 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n 9\n 10\n 11\n"
       "-12\n+twelve\n 13\n 14\n 15\n"},
      {"seven lines apart: two hunks", twenty,
       replaced(replaced(twenty, "\n5\n", "\nfive\n"), "\n13\n", "\nthirteen\n"),
       "--- f\n+++ f\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"
       "@@ -10,7 +10,7 @@\n 10\n 11\n 12\n-13\n+thirteen\n 14\n 15\n 16\n"},
      {"lines added and removed", "a\nb\nc\n", "a\nx\ny\nc\nd\n",
       "--- f\n+++ f\n@@ -1,3 +1,5 @@\n a\n-b\n+x\n+y\n c\n+d\n"},
      {"from nothing", "", "a\nb\n", "--- f\n+++ f\n@@ -0,0 +1,2 @@\n+a\n+b\n"},
      {"to nothing", "a\n", "", "--- f\n+++ f\n@@ -1 +0,0 @@\n-a\n"},
      {"a last line without its line end", "a\nb", "a\n b",
       "--- f\n+++ f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+ b\n"
       "\\ No newline at end of file\n"},
      {"the line end alone changes", "a\nb", "a\nb\n",
       "--- f\n+++ f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
      {"CR LF lines keep their line ends", "a\r\n b\r\n", "a\r\nb\r\n",
       "--- f\n+++ f\n@@ -1,2 +1,2 @@\n a\r\n- b\r\n+b\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UnifiedDiff({"f"}, c.before, c.after, DiffColor::Never), c.diff);
  }
}

TEST(UnifiedDiff, TheFirstTwoLinesNameTheFileAsPatchReadsIt) {
  // Times in a zone of its own, to show the offset; the zone is put back.
  const char* zone = getenv("TZ");
  const std::string savedZone = zone != nullptr ? zone : "";
  setenv("TZ", "XST-2", 1);
  struct Case {
    std::string name, oldTime, newTime;  // name, and how the two lines follow it
  };
  const std::string second = "\t1970-01-01 02:00:01.000000005 +0200";
  const std::string later = "\t2001-09-09 03:46:40.000000000 +0200";
  const std::string early = "\t1970-01-01 01:59:59.999999999 +0200";
  const Case cases[] = {
      {"src/a.pas", "src/a.pas", "src/a.pas"},
      {"./src/a.pas", "src/a.pas", "src/a.pas"},
      {".//./a.pas", "a.pas", "a.pas"},
      {"/abs/a.pas", "/abs/a.pas", "/abs/a.pas"},
      {"a b.pas", "a b.pas" + second, "a b.pas" + later},
      {"./sub dir/a.pas", "sub dir/a.pas" + second, "sub dir/a.pas" + later},
      {"a\tb.pas", "\"a\\tb.pas\"" + second, "\"a\\tb.pas\"" + later},
      {"x\\y.pas", "\"x\\\\y.pas\"", "\"x\\\\y.pas\""},
      {"evil.pas\n+++ Makefile", "\"evil.pas\\n+++ Makefile\"" + second,
       "\"evil.pas\\n+++ Makefile\"" + later},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiffFile file{c.name, 1000000005, 1000000000000000000};
    EXPECT_EQ(UnifiedDiff(file, "a\n", "b\n", DiffColor::Never),
              "--- " + c.oldTime + "\n+++ " + c.newTime + "\n@@ -1 +1 @@\n-a\n+b\n");
  }
  DiffFile before1970{"a b.pas", -1, -1};
  EXPECT_EQ(UnifiedDiff(before1970, "a\n", "b\n", DiffColor::Never).substr(0, 48),
            "--- a b.pas" + early + "\n");
  if (zone != nullptr) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
}

TEST(UnifiedDiff, ColoursEndBeforeTheLineEnd) {
  EXPECT_EQ(UnifiedDiff({"src/a.pas"}, "x\r\n y\r\n", "x\r\ny\r\n", DiffColor::Always),
            "\x1b[1m--- src/a.pas\x1b[m\n\x1b[1m+++ src/a.pas\x1b[m\n"
            "\x1b[36m@@ -1,2 +1,2 @@\x1b[m\n x\r\n\x1b[31m- y\x1b[m\r\n\x1b[32m+y\x1b[m\r\n");
}

TEST(UnifiedDiff, RandomTextsApplyAndAreShortest) {
  std::mt19937 random(13);
  for (int round = 0; round < 400; ++round) {
    // Few distinct lines, so that many are equal and the search has choices.
    auto text = [&](int lines) {
      std::string t;
      for (int i = 0; i < lines; ++i) t += std::string(1, static_cast<char>('a' + random() % 4)) + "\n";
      if (random() % 4 == 0 && !t.empty()) t.pop_back();
      return t;
    };
    std::string before = text(static_cast<int>(random() % 40));
    std::string after = text(static_cast<int>(random() % 40));
    std::string diff = UnifiedDiff({"f"}, before, after, DiffColor::Never);
    SCOPED_TRACE(before + "=>\n" + after + "diff:\n" + diff);
    if (before == after) {
      EXPECT_EQ(diff, "");
      continue;
    }
    std::size_t edits = 0;
    EXPECT_EQ(Apply(before, diff, edits), after);
    EXPECT_EQ(edits, ShortestEdits(Lines(before), Lines(after)));
  }
}

TEST(UnifiedDiff, AFileWhereAlmostEveryLineChangedStillApplies) {
  // Far beyond the bound of edits that one split may cost.
  std::string before, after;
  for (int i = 0; i < 20000; ++i) {
    before += std::to_string(i) + "\n";
    after += (i % 97 == 0 ? "" : "  ") + std::to_string(i) + "\n";
  }
  std::string diff = UnifiedDiff({"big"}, before, after, DiffColor::Never);
  std::size_t edits = 0;
  EXPECT_EQ(Apply(before, diff, edits), after);
  EXPECT_GE(edits, 2u * (20000 - 20000 / 97 - 1));
}

}  // namespace
}  // namespace nivelo
