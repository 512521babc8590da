/*
 * Tests the two checks on literal names and paths: first single names, with a piece of the reason
 * each must give, then whole paths, where only an empty or non-empty answer counts. Rows that must
 * pass sit beside those that must fail, so a rule made too broad shows as well as one made too
 * narrow.
 */
#include "host/run/naming_validity.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsNames, DevicesAndCharactersWindowsCannotHoldAreNamedWithWhy) {
  const struct {
    const char* name;
    const char* why;  // a piece of the reason; "" for a name Windows holds
  } cases[] = {
      {"aux.jpg", "AUX is the name of a device"}, {"NUL.txt", "NUL is the name of a device"},
      {"con", "CON is the name"},                 {"Prn.tar.gz", "PRN is the name"},
      {"com1.png", "COM1 is the name"},           {"lpt9.jpg", "LPT9 is the name"},
      {"COM\xC2\xB9.jpg", "is the name of a device"}, {"conin$.png", "CONIN$ is the name"},
      {"nul .jpg", "NUL"},                        {"shot-10:00:00.jpg", "holds ':'"},
      {"back\\slash.jpg", "holds '\\'"},          {"what?.jpg", "holds '?'"},
      {"star*.jpg", "holds '*'"},                 {"a\"b.jpg", "holds '\"'"},
      {"a<b>.jpg", "holds '<'"},                  {"pipe|.jpg", "holds '|'"},
      {"cr\r.jpg", "control character"},          {"trailing.", "ends in a dot"},
      {"trailing ", "ends in a space"},
      // Near misses that Windows holds.
      {"com0.jpg", ""}, {"com10.jpg", ""}, {"auxiliary.jpg", ""}, {"console.png", ""}, {"lpt.jpg", ""},
      {"nul-points.png", ""}, {"a.b.c.jpg", ""}, {".hidden.png", ""}, {"写真.jpg", ""}, {"com\xC2\xB4.jpg", ""},
  };
  for (const auto& c : cases) {
    const std::string why = WhyNotAWindowsName(c.name);
    // An empty piece would be found in any reason, so names that Windows holds need this exact
    // comparison.
    if (*c.why == '\0') {
      EXPECT_EQ(why, "") << c.name;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
  }
}

TEST(WindowsNames, APathIsCheckedPartByPartPastItsDriveAndPrefix) {
  // These cover a drive with and without a slash after it, the long-name prefix, a share, dot
  // parts, mixed slashes and a trailing slash.
  for (const char* path : {"C:\\photos\\a.jpg", "c:a.jpg", "\\\\?\\C:\\photos\\a.jpg", "\\\\server\\share\\a.jpg",
                           "..\\up/./a.jpg", "photos/", "/dev/stdin", "list.txt"}) {
    EXPECT_EQ(WhyNotAWindowsPath(path), "") << path;
  }
  // The colons of the time stand past the second character, so they are not taken for a drive's.
  // In the last path the prefix is skipped, but COM1 after it is still refused as a device.
  for (const char* path : {"nul.txt", "photos\\aux\\a.jpg", "shot-2024-05-01T10:00:00.jpg", "C:\\a:b.jpg",
                           "photos/trailing./a.jpg", "\\\\.\\COM1"}) {
    EXPECT_NE(WhyNotAWindowsPath(path), "") << path;
  }
}

}  // namespace
