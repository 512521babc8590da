/*
 * Pins down when progress is shown, how often it is redrawn and the exact wording of its texts.
 */
#include "host/cli/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(Progress, ShowsForLargeImagesOnATerminalUnlessQuietOrForced) {
  const struct {
    // -q wins even over --progress, and --progress in turn wins over a tiny image and a missing
    // terminal.
    bool quiet, forced, terminal;
    uint64_t pixels;
    bool show;
  } cases[] = {
      {false, false, true, kProgressPixels, true},      {false, false, true, kProgressPixels - 1, false},
      {false, false, false, kProgressPixels * 4, false}, {false, true, false, 1, true},
      {true, true, true, kProgressPixels * 4, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShouldShowProgress(c.quiet, c.forced, c.terminal, c.pixels), c.show)
        << c.quiet << c.forced << c.terminal << " " << c.pixels;
  }
}

TEST(Progress, TheWalkSaysWhereAndHowFarInFoldersAndImages) {
  // 65.9 seconds reads 1:05: the fraction is dropped, not rounded up.
  EXPECT_EQ(WalkProgressText("photos", 1200, 3400, 65.9), "searching photos: 1200 folders, 3400 images  1:05");
  EXPECT_EQ(WalkProgressText("a/b", 1, 1, 0), "searching a/b: 1 folder, 1 image  0:00");
  EXPECT_EQ(WalkProgressText("e", 2, 0, 3), "searching e: 2 folders, 0 images  0:03");
}

TEST(Progress, StepsAboutAHundredTimesAndAtTheEnd) {
  int steps = 0;
  // 6000 rows make steps of 6000 / 100 = 60 rows, hence 100 redraws with the last row's among
  // them.
  for (int32_t row = 1; row <= 6000; ++row) steps += IsProgressStep(row, 6000) ? 1 : 0;
  EXPECT_EQ(steps, 100);
  EXPECT_TRUE(IsProgressStep(7, 7));
  EXPECT_EQ(ProgressText("big.png", 2400, 6000), "big.png: 2400 / 6000 rows (40%)");
}

}  // namespace
