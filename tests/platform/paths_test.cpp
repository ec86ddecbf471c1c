// The directory that holds a path, and the path of an entry beside it.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace nivelo {
namespace {

TEST(ParentDirectory, IsTheDirectoryToOpenForTheEntry) {
  struct Case {
    std::string path;
    std::string parent;
  };
  // Just the last slash and what follows it are cut, so "a//b" gives "a/" and "/a/b/" gives
  // "/a/b". Without a slash the answer is ".", which can still be opened.
  const Case cases[] = {
      {"/a/b", "/a"}, {"/a", "/"}, {"/", "/"},     {"a/b", "a"},   {"a/b/c.pas", "a/b"},
      {"a.pas", "."}, {"", "."},   {"a//b", "a/"}, {"../x", ".."}, {"/a/b/", "/a/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParentDirectory(c.path), c.parent) << c.path;
}

TEST(ParentDirectory, GoingUpFromAnAbsolutePathEndsAtTheRoot) {
  std::string path = AbsolutePath("x/y/z");
  for (int steps = 0; path != "/"; ++steps) {
    // A path that never reached "/", such as one stuck at ".", would loop forever; the bound makes
    // that a failure.
    ASSERT_LT(steps, 4096) << path;
    path = ParentDirectory(path);
  }
}

TEST(SiblingPath, PutsTheNameWhereThePathsLastComponentStands) {
  struct Case {
    std::string path;
    std::string name;
    std::string sibling;
  };
  // The name is joined unresolved, so "../t" stays in "/d/e/../t", and a path without a slash
  // gives "t", not "./t".
  const Case cases[] = {
      {"a.pas", "a.tmp", "a.tmp"},         {"d/a.pas", "t", "d/t"},   {"/a.pas", "t", "/t"},
      {"/d/e/a.pas", "../t", "/d/e/../t"}, {"d//a.pas", "t", "d//t"}, {"", "t", "t"},
  };
  for (const Case& c : cases) EXPECT_EQ(SiblingPath(c.path, c.name), c.sibling) << c.path;
}

}  // namespace
}  // namespace nivelo
