/*
 * Checks ShownText on short messages, where controls are spelled out and other text passes
 * unchanged, and on long lines, where the cut, the kept ends and the count left out must agree.
 */
#include "host/system/shown_text.h"

#include <gtest/gtest.h>

namespace {

// The null case gives its length, 8, because the literal alone would end at the null.
TEST(ShownText, ControlCharactersAreWrittenOutAndLineEndsStay) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"qrlhost: wrote a.png\n", "qrlhost: wrote a.png\n"},
      {"two\nlines\n", "two\nlines\n"},
      {"cannot read cr\rname.png: why\n", "cannot read cr<CR>name.png: why\n"},
      {"a\x1B[2Jb\tc\x7F", "a<ESC>[2Jb<TAB>c<U+007F>"},
      {std::string("nul\0byte", 8), "nul<U+0000>byte"},
      {"c1 \xC2\x9B control", "c1 <U+009B> control"},
      {"caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7", "caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
}

TEST(ShownText, ALongLineKeepsItsStartAndEndAndSaysHowMuchIsLeftOut) {
  // The first line has 21 + 100000 + 23 = 100044 characters: 480 stay at each end and 99084 go.
  const std::string name(100000, 'n');
  const std::string shown = ShownText("qrlhost: cannot read " + name + ".png: the file is empty\nnext line\n");
  const size_t firstEnd = shown.find('\n');
  ASSERT_NE(firstEnd, std::string::npos);
  EXPECT_LT(firstEnd, kMaxShownLine + 100) << "the line is shortened";
  EXPECT_EQ(shown.rfind("qrlhost: cannot read nnn", 0), 0u) << shown.substr(0, 80);
  // The second line follows whole, as the limit applies to each line by itself.
  EXPECT_NE(shown.find("nnn.png: the file is empty\nnext line\n"), std::string::npos);
  EXPECT_NE(shown.find("characters left out"), std::string::npos);
  // A line of exactly the longest length is shown whole; a multi-byte
  // character is never cut.
  const std::string whole(kMaxShownLine, 'x');
  EXPECT_EQ(ShownText(whole), whole);
  // 2000 characters in 6000 bytes, to show that characters are counted.
  std::string wide;
  for (size_t i = 0; i < 2 * kMaxShownLine; ++i) wide += "\xE5\x86\x99";
  const std::string cut = ShownText(wide);
  EXPECT_EQ(cut.rfind("\xE5\x86\x99", 0), 0u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "\xE5\x86\x99");
  // 2000 - 2 * 480 = 1040. The note begins at byte 480 * 3 = 1440, hence the excerpt from 1400.
  EXPECT_NE(cut.find("(1040 characters left out)"), std::string::npos) << cut.substr(1400, 80);
}

}  // namespace
