#include "host/system/leftovers.h"

#include <gtest/gtest.h>

namespace {

TEST(Leftovers, NamesCarryTheProcessAndAreReadBack) {
  EXPECT_EQ(PrivateFolderName(0x1a4, 2), "qrlhost-1a4-2");
  EXPECT_EQ(TemporaryOutputName("photo.png", 0x1a4, 3), ".photo.png.qrlhost-1a4-3.tmp");
  for (const uint32_t process : {0u, 0x20u, 0xFFFFFFFFu}) {
    EXPECT_EQ(PrivateFolderProcess(PrivateFolderName(process, 0xFFFFFFFFu)), process);
    EXPECT_EQ(TemporaryOutputProcess(TemporaryOutputName("a", process, 1)), process);
    EXPECT_EQ(TemporaryOutputProcess(TemporaryOutputName("写真 .tmp.png", process, 1)), process);
  }
  EXPECT_EQ(PrivateFolderProcess("QRLHOST-1A4-2"), 0x1a4u) << "as a file system may fold it";
  EXPECT_EQ(TemporaryOutputProcess(".A.PNG.QRLHOST-1A4-3.TMP"), 0x1a4u);
}

// Anything else is someone else's file: it is never taken for a leftover.
TEST(Leftovers, NoOtherNameIsTakenForOne) {
  for (const char* name : {"qrlhost-1a4", "qrlhost-1a4-", "qrlhost--2", "qrlhost-1a4-2x", "qrlhost-1a4-2-3",
                           "qrlhost-123456789-1", "xqrlhost-1a4-2", "qrlhost-1g-2", "qrlhost_1a4_2", ""}) {
    EXPECT_EQ(PrivateFolderProcess(name), std::nullopt) << name;
  }
  for (const char* name : {"a.png.qrlhost-1a4-3.tmp", "..qrlhost-1a4-3.tmp", ".qrlhost-1a4-3.tmp",
                           ".a.png.qrlhost-1a4-3.tmp.png", ".a.png.qrlhost-1a4.tmp", ".a.png.1a4-3.tmp",
                           ".a.png.5f3a9c01d2e4b6a7.tmp", ".a.png.qrlhost-1a4-3.tm", ".a.png.xqrlhost-1a4-3.tmp",
                           ".a.png.qrlhost-1a4-3", ".tmp", ""}) {
    EXPECT_EQ(TemporaryOutputProcess(name), std::nullopt) << name;
  }
}

}  // namespace
