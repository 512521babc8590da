#include "host/system/leftovers.h"

#include "host/images/format_table.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kRun = 0x5f3a9c01d2e4b6a7;

TEST(Leftovers, NamesCarryTheRunAndAreReadBack) {
  EXPECT_EQ(PrivateFolderName(kRun, 2), "qrlhost-5f3a9c01d2e4b6a7-2");
  EXPECT_EQ(TemporaryOutputName("photo.png", kRun, 0x1a), ".photo.png.qrlhost-5f3a9c01d2e4b6a7-1a.tmp");
  EXPECT_EQ(PrivateFolderName(0x20, 1), "qrlhost-0000000000000020-1") << "every digit of the token is written";
  for (const uint64_t run : {uint64_t{0}, uint64_t{0x20}, kRun, UINT64_MAX}) {
    for (const uint32_t n : {1u, 0x10u, 0xFFFFFFFFu}) {
      const LeftoverTag tag{run, n};
      EXPECT_EQ(PrivateFolderTag(PrivateFolderName(run, n)), tag);
      for (const char* output : {"a.png", "写真 .tmp.JPG", "x.qrlhost-0000000000000001-1.tmp.webp", ".gif"}) {
        EXPECT_EQ(TemporaryOutputTag(TemporaryOutputName(output, run, n), IsOutputFileName), tag) << output;
      }
    }
  }
}

// Anything else is someone else's file: it is never taken for a leftover,
// whatever its likeness (the names of earlier builds, which carried a
// process id, included).
TEST(Leftovers, NoOtherNameIsTakenForOne) {
  for (const char* name : {"qrlhost-1a4-2", "qrlhost-5f3a9c01d2e4b6a7", "qrlhost-5f3a9c01d2e4b6a7-",
                           "qrlhost-5f3a9c01d2e4b6a7-0", "qrlhost-5f3a9c01d2e4b6a7-01", "qrlhost-5f3a9c01d2e4b6a7-123456789",
                           "qrlhost-5F3A9C01D2E4B6A7-2", "QRLHOST-5f3a9c01d2e4b6a7-2", "qrlhost-5f3a9c01d2e4b6a-2",
                           "qrlhost-5f3a9c01d2e4b6a70-2", "qrlhost-5f3a9c01d2e4b6ag-2", "xqrlhost-5f3a9c01d2e4b6a7-2",
                           "qrlhost-5f3a9c01d2e4b6a7-2x", "qrlhost-5f3a9c01d2e4b6a7-2-3", "qrlhost_5f3a9c01d2e4b6a7_2", ""}) {
    EXPECT_EQ(PrivateFolderTag(name), std::nullopt) << name;
  }
  for (const char* name :
       {".notes.txt.qrlhost-5f3a9c01d2e4b6a7-2.tmp", ".notes.qrlhost-5f3a9c01d2e4b6a7-2.tmp",
        ".a.png.qrlhost-1a4-3.tmp", ".NOTES.TXT.QRLHOST-1A4-3.TMP", "a.png.qrlhost-5f3a9c01d2e4b6a7-3.tmp",
        "..qrlhost-5f3a9c01d2e4b6a7-3.tmp", ".qrlhost-5f3a9c01d2e4b6a7-3.tmp", ".a.png.qrlhost-5f3a9c01d2e4b6a7-3.TMP",
        ".a.png.qrlhost-5f3a9c01d2e4b6a7-3.tmp.png", ".a.png.qrlhost-5f3a9c01d2e4b6a7-3", ".a.png.qrlhost-5f3a9c01d2e4b6a7-0.tmp",
        ".a.png.qrlhost-5f3a9c01d2e4b6a7.tmp", ".a.png.5f3a9c01d2e4b6a7-3.tmp", ".a.png.xqrlhost-5f3a9c01d2e4b6a7-3.tmp",
        ".a.png.QRLHOST-5f3a9c01d2e4b6a7-3.tmp", ".a.png.qrlhost-5F3A9C01D2E4B6A7-3.tmp", ".tmp", ""}) {
    EXPECT_EQ(TemporaryOutputTag(name, IsOutputFileName), std::nullopt) << name;
  }
}

// Only what is proven a dead run's plain file goes: a lease that could not
// even be tried (access denied, another user's run holding the file open
// unshared) keeps it, as a held one does.
TEST(Leftovers, OnlyAFileWhoseLeaseIsTakenAndThatIsItselfIsRemoved) {
  struct Case {
    LeftoverFacts facts;
    bool removed;
  };
  const Case cases[] = {
      {{true, true, LeaseProbe::kTaken}, true},
      {{true, true, LeaseProbe::kHeld}, false},
      {{true, true, LeaseProbe::kRefused}, false},
      {{true, false, LeaseProbe::kTaken}, false},   // a link: its handle leads elsewhere
      {{false, true, LeaseProbe::kTaken}, false},   // a folder or reparse point
      {{false, false, LeaseProbe::kRefused}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayRemoveLeftover(c.facts), c.removed)
        << c.facts.plainFile << c.facts.ownPath << static_cast<int>(c.facts.lease);
  }
}

}  // namespace
