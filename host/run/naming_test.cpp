/*
 * Pins the naming rules of a run as tables of names and expected answers, then the texts that
 * report its progress and its end. The tests call plain functions on literal values, so they need
 * no files, clock or console. Each table row is checked in a loop that goes on after a failure,
 * and most messages carry the name that failed.
 */
#include "host/run/naming.h"
#include "host/cli/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(BatchInputs, PatternsMatchAsTheWindowsShellsDo) {
  const struct {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"photo1.png", "*.png", true},        {"photo1.PNG", "*.png", true},     {"photo1.png.txt", "*.png", false},
      {"photo1.png", "photo?.png", true},   {"photo12.png", "photo?.png", false},
      {"photo.png", "photo?.png", false},   {"写真.jpg", "??.jpg", true},      {"写真.jpg", "?.jpg", false},
      {"abcabd", "*abd", true},             {"aXbXc", "a*b*c", true},          {"aXbX", "a*b*c", false},
      {"anything", "*", true},              {"", "*", true},                   {"", "?", false},
      {"a.png", "a.png", true},             {"b.png", "a.png", false},         {"café.jpg", "caf?.jpg", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " against " << c.pattern;
  }
  EXPECT_TRUE(HasWildcard("C:\\photos\\*.jpg"));
  EXPECT_TRUE(HasWildcard("img?.png"));
  EXPECT_FALSE(HasWildcard("C:\\what?\\a.jpg")) << "only the last part is expanded";
  EXPECT_FALSE(HasWildcard("photos"));
}

TEST(BatchInputs, FoldersGiveTheirImageFilesByExtension) {
  // Those of formats this build may not read too (HEIC, AVIF), which are
  // then named, never passed over.
  for (const char* name : {"a.png", "b.JPG", "c.jpeg", "d.Tiff", "e.tif", "f.gif", "g.bmp", "h.jfif", "i.HEIC", "j.heif",
                           "k.avif", "l.webp"}) {
    EXPECT_TRUE(IsImageFileName(name)) << name;
  }
  // "png" has no dot and so no extension, and in "a.png.bak" only the last extension counts.
  for (const char* name : {"notes.txt", "png", "a.png.bak", "archive.zip", "Thumbs.db"}) {
    EXPECT_FALSE(IsImageFileName(name)) << name;
  }
}

TEST(BatchOutputs, TakeTheInputsNameAndTheFormatsExtension) {
  // The suffix is left at its empty default throughout. "a.b.gif" loses only its last extension,
  // and the leading dot of ".hidden" does not start one, so the new extension is added after the
  // whole name.
  const struct {
    const char* input;
    std::optional<OutputFormat> format;
    std::optional<std::string> output;
  } cases[] = {
      {"a.png", std::nullopt, "a.png"},
      {"IMG_1.JPG", std::nullopt, "IMG_1.JPG"},
      {"scan.tiff", std::nullopt, "scan.tiff"},
      {"photo.jfif", std::nullopt, std::nullopt},  // read, but not a format the host writes
      {"picture.dat", std::nullopt, std::nullopt},
      {"a.jpg", OutputFormat::kPng, "a.png"},
      {"IMG_1.JPG", OutputFormat::kJpeg, "IMG_1.JPG"},
      {"photo.jfif", OutputFormat::kJpeg, "photo.jpg"},
      {"a.b.gif", OutputFormat::kTiff, "a.b.tif"},
      {"noextension", OutputFormat::kBmp, "noextension.bmp"},
      {".hidden", OutputFormat::kGif, ".hidden.gif"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BatchOutputName(c.input, c.format), c.output) << c.input;
  }
  // The repeat met first going forward wins: b at 1 comes back at 3, before a at 0 comes back at
  // 4.
  EXPECT_EQ(FirstDuplicate({"x\\a.png", "x\\b.png", "x\\c.png", "x\\b.png", "x\\a.png"}),
            std::make_pair(size_t{1}, size_t{3}));
  EXPECT_EQ(FirstDuplicate({"x\\a.png", "x\\b.png"}), std::nullopt);
}

TEST(BatchProgress, CountsNamesTheCurrentImageAndEstimatesWhatRemains) {
  EXPECT_EQ(DurationText(7), "0:07");
  // 754 s is 12 minutes and 34 seconds; the next, 3723 s, is 3600 + 2 * 60 + 3, and minutes take
  // two digits once there are hours.
  EXPECT_EQ(DurationText(754), "12:34");
  EXPECT_EQ(DurationText(3723), "1:02:03");
  // With nothing done there is no pace to judge by, so no estimate is shown.
  EXPECT_EQ(BatchProgressText(0, 64, "photo001.png", 0.4), "0 / 64  photo001.png  0:00");
  // 16 done in 5 s: 48 more at that pace take 15 s.
  EXPECT_EQ(BatchProgressText(16, 64, "photo017.png", 5.0), "16 / 64  photo017.png  0:05, about 0:15 left");
  // With nothing left, both the name and the estimate drop out, and 20.2 s shows as 0:20.
  EXPECT_EQ(BatchProgressText(64, 64, "", 20.2), "64 / 64  0:20");
  const struct {
    // Filled by position: written, failed, skipped as existing, skipped as an earlier output,
    // stopped, not started, then unread files by format. The written count shows even at 0, while
    // the others are left out at 0. A single unread format is named alone; several get their own
    // counts after the total.
    BatchCounts counts;
    const char* says;
  } summaries[] = {
      {{28, 1, 1, 0, 0, 0, {}}, "28 written, 1 failed, 1 skipped (exists)"},
      {{64, 0, 0, 0, 0, 0, {}}, "64 written"},
      {{0, 2, 0, 0, 0, 0, {}}, "0 written, 2 failed"},
      {{3, 0, 1, 2, 0, 0, {}}, "3 written, 1 skipped (exists), 2 skipped (an earlier output)"},
      {{0, 0, 0, 1, 0, 0, {}}, "0 written, 1 skipped (an earlier output)"},
      {{14, 0, 0, 0, 2, 48, {}}, "14 written, 2 stopped, 48 not started"},
      // Formats this build does not read, apart from the failures.
      {{5, 1, 0, 0, 0, 0, {{"HEIC", 2}}}, "5 written, 1 failed, 2 not read (HEIC)"},
      {{0, 0, 0, 0, 0, 0, {{"HEIC", 2}, {"AVIF", 1}}}, "0 written, 3 not read (1 AVIF, 2 HEIC)"},
  };
  for (const auto& c : summaries) EXPECT_EQ(BatchSummary(c.counts), c.says);
}

}  // namespace
