/*
 * Checks the path functions on literal strings alone, so no file or folder need exist.
 */
#include "host/run/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(Paths, SplitAndJoinKeepTheUsersSpelling) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* stem;
    const char* extension;
  } cases[] = {
      {"photos\\2024\\a.JPG", "photos\\2024\\", "a.JPG", "a", "jpg"},
      {"out/demo.png", "out/", "demo.png", "demo", "png"},
      {"C:a.b.gif", "C:", "a.b.gif", "a.b", "gif"},
      {"noextension", "", "noextension", "noextension", ""},
      {"dir.d\\.hidden", "dir.d\\", ".hidden", ".hidden", ""},
      {"folder\\", "folder\\", "", "", ""},
  };
  // Stem and extension are taken from NamePart's result, not the whole path: in "dir.d\\.hidden"
  // the folder's dot must not count, and the leading dot starts no extension.
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(NamePart(c.path), c.name) << c.path;
    EXPECT_EQ(StemOf(NamePart(c.path)), c.stem) << c.path;
    EXPECT_EQ(ExtensionOf(NamePart(c.path)), c.extension) << c.path;
  }
  EXPECT_EQ(JoinPath("out", "a.png"), "out\\a.png");
  EXPECT_EQ(JoinPath("out/deep", "a.png"), "out/deep/a.png");
  // Mixed slashes fall back to a backslash, while the folder's own spelling stays untouched.
  EXPECT_EQ(JoinPath("C:\\x/y", "a.png"), "C:\\x/y\\a.png");
  EXPECT_EQ(JoinPath("out/", "a.png"), "out/a.png");
  EXPECT_EQ(JoinPath("D:", "a.png"), "D:a.png");
  EXPECT_EQ(JoinPath("", "a.png"), "a.png");
  EXPECT_TRUE(EndsInSeparator("x/"));
  EXPECT_FALSE(EndsInSeparator("x"));
  EXPECT_FALSE(EndsInSeparator(""));
}

TEST(Paths, UnixNamesOfStandardInputAreKnownInAnySpelling) {
  for (const char* path : {"/dev/stdin", "\\dev\\stdin", "Z:\\dev\\stdin", "z:/dev/fd/0", "/proc/self/fd/0"}) {
    EXPECT_TRUE(NamesStandardInput(path)) << path;
  }
  // Near misses: a relative path, a longer name, another drive and another descriptor must all
  // fail, as must "-", which the plan handles separately as standard input.
  for (const char* path : {"-", "dev/stdin", "/dev/stdin2", "C:\\dev\\stdin", "/dev/fd/1", "stdin"}) {
    EXPECT_FALSE(NamesStandardInput(path)) << path;
  }
}

}  // namespace
