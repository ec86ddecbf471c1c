// The unified diff of --diff: exact hunks for the shapes that matter (context
// cut at the ends, nearby changes joined, far ones apart, empty sides, a last
// line without its line end, colours around CR LF lines), the names in the
// first two lines, lines longer than any read of the old text, hunks passed
// on before the text ends, a hunk larger than its memory, and, over random
// texts written in random pieces, that the diff applied to the old text
// gives the new one, that line i is compared with line i, and that the
// pieces change nothing.
#include "cli/unified_diff.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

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

// The edit lines of a diff that compares line i with line i: a removed and
// an added line for each line that differs, and the lines one text has
// beyond the other.
std::size_t LineByLineEdits(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t both = std::min(a.size(), b.size()), edits = a.size() + b.size() - 2 * both;
  for (std::size_t i = 0; i < both; ++i) edits += a[i] == b[i] ? 0 : 2;
  return edits;
}

// The diff of `before` to `after`, the new text written in pieces of the
// sizes `piece` gives.
template <typename Piece>
std::string DiffInPieces(const std::string& before, const std::string& after, DiffColor color,
                         Piece piece) {
  MemorySink out;
  UnifiedDiffWriter writer(
      {"f"},
      [&before](char* buffer, std::size_t capacity, std::uint64_t offset) -> std::size_t {
        return offset >= before.size() ? 0 : before.copy(buffer, capacity, offset);
      },
      out, color);
  for (std::size_t at = 0; at < after.size();) {
    std::size_t n = std::min(after.size() - at, piece());
    writer.Write(after.data() + at, n);
    at += n;
  }
  writer.Finish();
  return out.bytes;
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
      {"more lines in the new text: compared by number, the rest added", "a\nb\nc\n",
       "a\nx\ny\nc\nd\n", "--- f\n+++ f\n@@ -1,3 +1,5 @@\n a\n-b\n-c\n+x\n+y\n+c\n+d\n"},
      {"fewer lines in the new text: the rest removed", "a\nb\nc\nd\ne\nf\ng\nh\n",
       "a\nb\nc\nd\ne\n", "--- f\n+++ f\n@@ -3,6 +3,3 @@\n c\n d\n e\n-f\n-g\n-h\n"},
      {"a last line cut short", "a\nbc\n", "a\nb",
       "--- f\n+++ f\n@@ -1,2 +1,2 @@\n a\n-bc\n+b\n"
       "\\ No newline at end of file\n"},
      {"a last line made longer", "a\nb", "a\nbc\n",
       "--- f\n+++ f\n@@ -1,2 +1,2 @@\n a\n-b\n"
       "\\ No newline at end of file\n+bc\n"},
      {"a last unchanged line without its line end", "a\nb\nc", " a\nb\nc",
       "--- f\n+++ f\n@@ -1,3 +1,3 @@\n-a\n+ a\n b\n c\n\\ No newline at end of file\n"},
      {"a carriage return that ends no line", "a\rb\n", "a\r b\n",
       "--- f\n+++ f\n@@ -1 +1 @@\n-a\rb\n+a\r b\n"},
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

TEST(UnifiedDiff, RandomTextsApplyLineByLineInAnyPieces) {
  std::mt19937 random(13);
  // Few distinct lines, so that many are equal, with both line ends and
  // carriage returns inside lines.
  const std::string kinds[] = {"a\n", "b\n", " a\n", "a\r\n", " a\r\n", "a\rb\n"};
  for (int round = 0; round < 600; ++round) {
    auto text = [&](int lines) {
      std::string t;
      for (int i = 0; i < lines; ++i) t += kinds[random() % 6];
      if (random() % 4 == 0 && !t.empty()) t.pop_back();
      return t;
    };
    std::string before = text(static_cast<int>(random() % 40));
    // Mostly the same number of lines, as the program makes them.
    std::string after = random() % 3 == 0 ? text(static_cast<int>(random() % 40))
                                          : text(static_cast<int>(Lines(before).size()));
    std::string diff = UnifiedDiff({"f"}, before, after, DiffColor::Never);
    SCOPED_TRACE(before + "=>\n" + after + "diff:\n" + diff);
    if (before == after) {
      EXPECT_EQ(diff, "");
      continue;
    }
    std::size_t edits = 0;
    EXPECT_EQ(Apply(before, diff, edits), after);
    EXPECT_EQ(edits, LineByLineEdits(Lines(before), Lines(after)));
    for (DiffColor color : {DiffColor::Never, DiffColor::Always}) {
      std::string whole = UnifiedDiff({"f"}, before, after, color);
      EXPECT_EQ(DiffInPieces(before, after, color, [&] { return 1 + random() % 5; }), whole);
      EXPECT_EQ(DiffInPieces(before, after, color, [] { return std::size_t{1}; }), whole);
    }
  }
}

TEST(UnifiedDiff, LinesLongerThanAnyReadOfTheOldText) {
  // Lengths around every size a read of the old text may have, so that a
  // read ends between a carriage return and its line feed.
  std::vector<std::size_t> lengths;
  for (std::size_t size = 1u << 12; size <= 1u << 20; size *= 2) {
    for (std::size_t k = size - 3; k <= size + 1; ++k) lengths.push_back(k);
  }
  for (std::size_t k : lengths) {
    SCOPED_TRACE(k);
    const std::string x(k, 'x');
    // A long line removed, in colour.
    EXPECT_EQ(UnifiedDiff({"f"}, x + "\r\n", "y\r\n", DiffColor::Always),
              "\x1b[1m--- f\x1b[m\n\x1b[1m+++ f\x1b[m\n\x1b[36m@@ -1 +1 @@\x1b[m\n"
              "\x1b[31m-" +
                  x + "\x1b[m\r\n\x1b[32m+y\x1b[m\r\n");
    // A long line unchanged before a change, one changed at its far end.
    std::string before = x + "\r\n" + x + "a\n", after = x + "\r\n" + x + "b\n";
    std::string expected =
        "--- f\n+++ f\n@@ -1,2 +1,2 @@\n " + x + "\r\n-" + x + "a\n+" + x + "b\n";
    EXPECT_EQ(UnifiedDiff({"f"}, before, after, DiffColor::Never), expected);
    EXPECT_EQ(DiffInPieces(before, after, DiffColor::Never, [] { return std::size_t{1000}; }),
              expected);
  }
}

TEST(UnifiedDiff, HunksArePassedOnAsTheTextComes) {
  // Many hunks: one change in every twenty lines.
  std::string before, after;
  for (int i = 0; i < 100000; ++i) {
    before += std::to_string(i) + "\n";
    after += (i % 20 == 0 ? " " : "") + std::to_string(i) + "\n";
  }
  const std::string whole = UnifiedDiff({"f"}, before, after, DiffColor::Never);
  MemorySink out;
  UnifiedDiffWriter writer(
      {"f"},
      [&before](char* buffer, std::size_t capacity, std::uint64_t offset) -> std::size_t {
        return offset >= before.size() ? 0 : before.copy(buffer, capacity, offset);
      },
      out, DiffColor::Never);
  writer.Write(after.data(), after.size() / 2);
  // What has been passed on is the start of the diff, and no less than half
  // of it but for a block of text held back.
  EXPECT_EQ(whole.compare(0, out.bytes.size(), out.bytes), 0);
  EXPECT_GT(out.bytes.size() + (1u << 17), whole.size() / 2);
  writer.Write(after.data() + after.size() / 2, after.size() - after.size() / 2);
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(out.bytes, whole);
}

TEST(UnifiedDiff, AHunkLargerThanItsMemoryComesBackInOrder) {
  // One hunk of some 5 MB of new text, kept in a scratch file past its
  // first part, or all in memory when no scratch file can be made.
  std::string before, after, expected = "--- f\n+++ f\n@@ -1,400000 +1,400000 @@\n";
  for (int i = 0; i < 400000; ++i) {
    before += std::to_string(i) + "\r\n";
    after += "    " + std::to_string(i) + "\r\n";
    expected += "-" + std::to_string(i) + "\r\n";
  }
  for (int i = 0; i < 400000; ++i) expected += "+    " + std::to_string(i) + "\r\n";
  const char* dir = getenv("TMPDIR");
  const std::string savedDir = dir != nullptr ? dir : "";
  std::mt19937 random(5);
  testing::ScratchDir scratch;
  for (const std::string& tmpdir : {scratch.Path(), scratch / "missing"}) {
    SCOPED_TRACE(tmpdir);
    setenv("TMPDIR", tmpdir.c_str(), 1);
    EXPECT_TRUE(UnifiedDiff({"f"}, before, after, DiffColor::Never) == expected);
    EXPECT_TRUE(DiffInPieces(before, after, DiffColor::Never,
                             [&] { return 1 + random() % 70000; }) == expected);
    EXPECT_EQ(testing::Listing(scratch.Path()), std::vector<std::string>{})
        << "nothing left behind";
  }
  if (dir != nullptr) {
    setenv("TMPDIR", savedDir.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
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
