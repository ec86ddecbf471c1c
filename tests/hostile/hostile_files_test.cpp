// Hostile files on the command line, with the real binary: inputs and
// outputs that are not regular files. Only a regular file counts as an
// existing input, so a FIFO, a link to /dev/zero or a directory is refused as
// not known; an output that is not a regular file is refused as access
// denied. Nothing may hang, read forever, or touch the thing named.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace nivelo::faults {
namespace {

using namespace nivelo::testing;

struct RefusedInput {
  const char* name;
  const char* word;  // as written on the command line
  void (*make)(const ScratchDir& dir);
};

TEST(HostileFiles, InputsThatAreNotRegularFilesAreNotKnown) {
  const RefusedInput cases[] = {
      {"a FIFO", "fifo.pas", [](const ScratchDir& d) { mkfifo((d / "fifo.pas").c_str(), 0644); }},
      {"a FIFO found by the default extension", "pipe",
       [](const ScratchDir& d) { mkfifo((d / "PIPE.ZAM").c_str(), 0644); }},
      {"a link to /dev/zero", "zero.pas",
       [](const ScratchDir& d) { fs::create_symlink("/dev/zero", d / "zero.pas"); }},
      {"a link to a FIFO", "link.pas",
       [](const ScratchDir& d) {
         mkfifo((d / "real").c_str(), 0644);
         fs::create_symlink(d / "real", d / "link.pas");
       }},
      {"a directory", "dir.pas", [](const ScratchDir& d) { fs::create_directory(d / "dir.pas"); }},
      {"a dangling link", "gone.pas",
       [](const ScratchDir& d) { fs::create_symlink(d / "nowhere", d / "gone.pas"); }},
  };
  for (const RefusedInput& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    c.make(dir);
    std::vector<std::string> before = Listing(dir.Path());
    ChildEnd end = RunChild({NIVELO_BINARY, c.word}, StreamsTogether(dir.Path()));
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.out, std::string(" NIVELO (v.1.2)\nParameters: File not known, parameter: ") +
                           c.word + "\n");
    EXPECT_EQ(Listing(dir.Path()), before);
  }
}

TEST(HostileFiles, OutputsThatAreNotRegularFilesAreRefused) {
  struct Case {
    const char* name;
    const char* word;
    void (*make)(const ScratchDir& dir);
  };
  const Case cases[] = {
      {"a FIFO", "fifo.out", [](const ScratchDir& d) { mkfifo((d / "fifo.out").c_str(), 0644); }},
      {"a link to /dev/null", "null.out",
       [](const ScratchDir& d) { fs::create_symlink("/dev/null", d / "null.out"); }},
      {"a directory", "dir.out", [](const ScratchDir& d) { fs::create_directory(d / "dir.out"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteBytes(dir / "prog.pas", "BEGIN\r\nEND.\r\n");
    c.make(dir);
    std::vector<std::string> before = Listing(dir.Path());
    // The name exists, but not as a regular file: no question is asked.
    ChildEnd end =
        RunChild({NIVELO_BINARY, "prog.pas", c.word}, StreamsTogether(dir.Path(), "y"));
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(end.exitCode, 5) << end.out;
    EXPECT_NE(end.out.find("I/O error 5 (access denied): "), std::string::npos) << end.out;
    EXPECT_EQ(Listing(dir.Path()), before);
  }
}

}  // namespace
}  // namespace nivelo::faults
