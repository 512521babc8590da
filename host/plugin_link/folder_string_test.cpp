/*
 * Runs WithSeparator over a table of byte strings and lead-byte ranges and compares each result
 * with the exact bytes expected. EndsWithSeparator is covered through it, since its answer decides
 * whether a backslash is appended.
 */
#include "host/plugin_link/folder_string.h"

#include <gtest/gtest.h>

namespace {

// Lead bytes of code page 932, as GetCPInfo gives them.
constexpr LeadByteRanges kLeadBytes932 = {{0x81, 0x9F, 0xE0, 0xFC}};
constexpr LeadByteRanges NoLeadBytes = kNoLeadBytes;

// The bytes 95 5C are one character when 0x95 falls in the lead range 0x81 to 0x9F, so a backslash
// is added; without lead bytes the 5C is itself the separator and nothing is added. 0xB1 lies
// between the two ranges and so is a single byte.
TEST(FolderString, AppendsTheSeparatorOnlyAfterAWholeCharacter) {
  const struct {
    const char* name;
    std::string ansi;
    LeadByteRanges lead;
    std::string want;
  } cases[] = {
      {"plain folder", "C:\\plug", kLeadBytes932, "C:\\plug\\"},
      {"already ends in a backslash", "C:\\plug\\", kLeadBytes932, "C:\\plug\\"},
      {"ends in a slash", "Z:/tmp/", kLeadBytes932, "Z:/tmp/"},
      {"表 ends in byte 0x5C", "C:\\\x95\x5C", kLeadBytes932, "C:\\\x95\x5C\\"},
      {"ソ ends in byte 0x5C", "C:\\\x83\x5C", kLeadBytes932, "C:\\\x83\x5C\\"},
      {"能 ends in byte 0x5C", "C:\\\x94\x5C", kLeadBytes932, "C:\\\x94\x5C\\"},
      {"表 then a real backslash", "C:\\\x95\x5C\\", kLeadBytes932, "C:\\\x95\x5C\\"},
      {"two double-byte characters", "C:\\\x83\x5C\x83\x5C", kLeadBytes932, "C:\\\x83\x5C\x83\x5C\\"},
      {"a single-byte kana before a backslash", "C:\\\xB1\\", kLeadBytes932, "C:\\\xB1\\"},
      {"a code page without lead bytes", "C:\\\x95\x5C", NoLeadBytes, "C:\\\x95\x5C"},
      {"a lone lead byte at the end", "C:\\\x95", kLeadBytes932, "C:\\\x95\\"},
      {"empty", "", kLeadBytes932, "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithSeparator(c.ansi, c.lead), c.want) << c.name;
}

}  // namespace
