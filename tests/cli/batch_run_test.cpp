// Many files in one run: --in-place and --check in parallel give the same
// bytes as one file at a time, report in the order of the files, and leave
// a file that would not change untouched. The large case runs over the
// Free Pascal sources, copied to a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "engine/reindent.h"

namespace nivelo {
namespace {

using namespace nivelo::testing;

// Where the Free Pascal sources are installed.
const fs::path kCorpus = "/usr/share/fpcsrc/3.2.2";

// The lines of `text`.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The relative paths of `files` in the order a directory walk gives them:
// component by component, by name.
std::vector<std::string> WalkOrder(std::vector<std::string> files) {
  auto components = [](const std::string& path) {
    std::vector<std::string> parts;
    for (const auto& part : fs::path(path)) parts.push_back(part.string());
    return parts;
  };
  std::sort(files.begin(), files.end(), [&](const std::string& a, const std::string& b) {
    return components(a) < components(b);
  });
  return files;
}

// The inode and modification time of `path`, to tell a rewritten file.
std::pair<ino_t, std::int64_t> Stamp(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return {info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                           info.st_mtim.tv_nsec};
}

TEST(Batch, InPlaceMatchesOneRunPerFile) {
  // Sources of every kind the golden cases hold, under several names.
  std::vector<std::pair<std::string, std::string>> sources;
  fs::path golden = fs::path(NIVELO_SOURCE_DIR) / "tests/golden/cli";
  for (const auto& entry : fs::recursive_directory_iterator(golden)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && entry.path().parent_path().filename() == "files" &&
        (name.find(".zam") != std::string::npos || name.find(".pas") != std::string::npos)) {
      sources.push_back({fs::relative(entry.path(), golden).string(), ReadBytes(entry.path())});
    }
  }
  sources.push_back({"demo", ReadBytes(fs::path(NIVELO_SOURCE_DIR) / "samples/demo.pas")});
  ASSERT_GT(sources.size(), 10u);

  const std::vector<std::string> extensions = {".pas", ".PP", ".inc", ".dpr", ".lpr", ".zam"};
  for (const auto& options : {std::vector<std::string>{}, std::vector<std::string>{"/K:L", "/V:U"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    ScratchDir scratch;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      std::string name = "tree/d" + std::to_string(i % 3) + "/f" + std::to_string(i) +
                         extensions[i % extensions.size()];
      scratch.Write("pristine/" + name, sources[i].second);
      scratch.Write(name, sources[i].second);
      names.push_back(name);
    }
    // A file already in its re-indented form (without options), to show
    // that it is left alone.
    if (options.empty()) {
      scratch.Write("tree/done.pas", ReadBytes(golden / "check-formatted/files/good.pas"));
    }
    auto doneStamp = Stamp(scratch / "tree/done.pas");

    std::vector<std::string> words = {NIVELO_BINARY, "--in-place", "tree"};
    words.insert(words.end(), options.begin(), options.end());
    ChildEnd batch = RunChild(words, StreamsApart(scratch.Path()));

    int expectedCode = 0;
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      std::vector<std::string> one = {NIVELO_BINARY, "pristine/" + name, "-"};
      one.insert(one.end(), options.begin(), options.end());
      ChildEnd single = RunChild(one, StreamsApart(scratch.Path()));
      EXPECT_EQ(ReadBytes(scratch / name), single.out);
      // Each rewritten file is named on standard output, the others not.
      bool rewritten = single.out != ReadBytes(scratch / ("pristine/" + name));
      EXPECT_EQ(batch.out.find(name + ": re-indented\n") != std::string::npos, rewritten);
      // The premature-end message, after the file's name.
      if (single.err.find("premature") != std::string::npos) {
        EXPECT_NE(batch.err.find(name + ": ** premature end of file  \n"), std::string::npos);
      }
      expectedCode = std::max(expectedCode, single.exitCode);
    }
    EXPECT_EQ(batch.exitCode, expectedCode) << batch.err;
    if (options.empty()) {
      EXPECT_EQ(Stamp(scratch / "tree/done.pas"), doneStamp) << "an unchanged file is not rewritten";
      EXPECT_EQ(batch.out.find("done.pas"), std::string::npos);
    }
  }
}

TEST(Batch, FreePascalSourcesInParallelAreTheBytesOfOneFileAtATime) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no Free Pascal sources at " << kCorpus;
  ScratchDir scratch;
  fs::path tree = scratch / "tree";
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || entry.is_symlink() ||
        (extension != ".pas" && extension != ".pp")) {
      continue;
    }
    std::string relative = fs::relative(entry.path(), kCorpus).string();
    fs::create_directories((tree / relative).parent_path());
    fs::copy_file(entry.path(), tree / relative);
    files.push_back(relative);
  }
  files = WalkOrder(files);
  ASSERT_GT(files.size(), 1000u);

  ChildEnd check = RunChild({NIVELO_BINARY, "--check", "tree"}, StreamsApart(scratch.Path()));
  ChildEnd inPlace = RunChild({NIVELO_BINARY, "--in-place", "tree"}, StreamsApart(scratch.Path()));
  EXPECT_EQ(inPlace.exitCode, 0) << inPlace.err.substr(0, 2000);

  // One file at a time, in this process: what each file becomes, and so
  // which files --check had to list, in walk order.
  std::vector<std::string> expectedList;
  std::vector<std::string> expectedRewritten;
  std::string expectedMessages;
  // --check stops at a file's first difference, before the end-of-run
  // messages: it shows only those of the files that stay as they are.
  std::string expectedCheckMessages;
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& relative = files[i];
    std::string source = ReadBytes(kCorpus / relative);
    ReindentResult one = ReindentMemory(source, Settings{});
    if (one.output != source) {
      expectedList.push_back("tree/" + relative + ": would be re-indented");
      expectedRewritten.push_back("tree/" + relative + ": re-indented");
    }
    if (!one.console.empty()) {
      expectedMessages += "tree/" + relative + ":" + one.console;
      if (one.output == source) expectedCheckMessages += "tree/" + relative + ":" + one.console;
    }
    if (ReadBytes(tree / relative) != one.output && ++mismatches <= 5) {
      ADD_FAILURE() << "--in-place differs for " << relative;
    }
    // Now and then, the real program on that one file too.
    if (i % 250 == 0) {
      ChildEnd single = RunChild({NIVELO_BINARY, (kCorpus / relative).string(), "-"},
                                 StreamsApart(scratch.Path()));
      EXPECT_EQ(single.out, one.output) << relative;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(Lines(check.out), expectedList);
  EXPECT_EQ(Lines(inPlace.out), expectedRewritten);
  EXPECT_EQ(check.err, expectedCheckMessages);
  EXPECT_EQ(inPlace.err, expectedMessages);
  EXPECT_EQ(check.exitCode, expectedList.empty() ? 0 : 1);
}

}  // namespace
}  // namespace nivelo
