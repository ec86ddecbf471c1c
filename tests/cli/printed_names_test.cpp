// File names that could pass for other text (a line end, a carriage
// return, a terminal's escape, a backslash, a quote, bytes above 127) are
// printed quoted wherever the program names a file: a batch prints exactly
// what it prints for a plain name, with the quoted name in its place, so no
// name can forge a line of the report. Error lines and settings-file
// messages quote the name too.
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using namespace nivelo::testing;

// Every occurrence of `from` in `text` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// A source that changes and whose run ends with a message.
constexpr char kSource[] = "program x;\nbegin\n{ never closed\nend.\n";

// Runs nivelo with `words` in `dir`.
ChildEnd RunNivelo(const fs::path& dir, std::vector<std::string> words) {
  words.insert(words.begin(), NIVELO_BINARY);
  return RunChild(words, StreamsApart(dir));
}

// A name of a file in src/, and how the report prints "src/NAME".
struct HostileName {
  std::string name, printed;
};

const HostileName kNames[] = {
    {"evil.pas\nok.pas", "\"src/evil.pas\\nok.pas\""},
    {"a\rb.pas", "\"src/a\\rb.pas\""},
    {"\x1b[2Jx.pas", "\"src/\\033[2Jx.pas\""},
    {"a\\b.pas", "\"src/a\\\\b.pas\""},
    {"say \"hi\".pas", "\"src/say \\\"hi\\\".pas\""},
    {"caf\xc3\xa9.pas", "\"src/caf\\303\\251.pas\""},
};

TEST(PrintedNames, ABatchPrintsAQuotedNameWhereItWouldPrintAPlainOne) {
  const std::vector<std::string> modes = {"--check", "--in-place", "--show-style"};
  for (const std::string& mode : modes) {
    ScratchDir plain;
    plain.Write("src/plain.pas", kSource);
    ChildEnd expected = RunNivelo(plain.Path(), {mode, "src"});
    ASSERT_NE(expected.out.find("src/plain.pas"), std::string::npos) << mode;
    for (const HostileName& hostile : kNames) {
      SCOPED_TRACE(mode + " " + hostile.printed);
      ScratchDir scratch;
      scratch.Write("src/" + hostile.name, kSource);
      ChildEnd outcome = RunNivelo(scratch.Path(), {mode, "src"});
      EXPECT_EQ(outcome.exitCode, expected.exitCode);
      EXPECT_EQ(outcome.out, ReplaceAll(expected.out, "src/plain.pas", hostile.printed));
      EXPECT_EQ(outcome.err, ReplaceAll(expected.err, "src/plain.pas", hostile.printed));
    }
  }
}

TEST(PrintedNames, ErrorLinesQuoteTheName) {
  ScratchDir scratch;
  ChildEnd missing = RunNivelo(scratch.Path(), {"--check", "src/evil.pas\nok.pas"});
  EXPECT_EQ(missing.exitCode, 3);
  EXPECT_EQ(missing.err, "I/O error 3 (path not found): \"src/evil.pas\\nok.pas\"\n");

  // A settings file in a directory whose name holds a line end, in a batch
  // and for one file.
  scratch.Write("d\nx.pas/.nivelo", "/BOGUS\n");
  scratch.Write("d\nx.pas/a.pas", kSource);
  const std::string settings = "\"" + scratch.Path() + "/d\\nx.pas/.nivelo\"";
  ChildEnd batch = RunNivelo(scratch.Path(), {"--check", "d\nx.pas"});
  EXPECT_EQ(batch.exitCode, 1);
  EXPECT_EQ(batch.err, settings + ":1:  Option not found:  /BOGUS\n");
  ChildEnd single = RunNivelo(scratch / "d\nx.pas", {"a.pas", "-"});
  EXPECT_EQ(single.exitCode, 1);
  EXPECT_EQ(single.err, settings + ":1:  Option not found:  /BOGUS\n");

  // One that is passed over, and one too large to be read.
  scratch.Write("w\tx/.nivelo", "/K:U\n");
  scratch.Write("w\tx/a.pas", kSource);
  fs::permissions(scratch / "w\tx/.nivelo", fs::perms::others_write, fs::perm_options::add);
  ChildEnd passed = RunNivelo(scratch.Path(), {"--check", "w\tx"});
  EXPECT_EQ(passed.err,
            "nivelo: \"" + scratch.Path() + "/w\\tx/.nivelo\": ignored, writable by others\n");
  scratch.Write("big\x1b/.nivelo", std::string(1 << 17, '#'));
  scratch.Write("big\x1b/a.pas", kSource);
  ChildEnd large = RunNivelo(scratch.Path(), {"--check", "big\x1b"});
  EXPECT_EQ(large.err.rfind("nivelo: \"" + scratch.Path() + "/big\\033/.nivelo\": refused,", 0), 0u)
      << large.err;
}

}  // namespace
}  // namespace nivelo
