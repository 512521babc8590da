#include "host/run/grid_source.h"

#include <gtest/gtest.h>

namespace {

TEST(GridSource, NamesTheGridAndEverySourceThatGaveSomething) {
  EXPECT_EQ(DescribeGrid(kDefaultSettings), "16 \xC3\x97 16, black, solid");
  EXPECT_EQ(DescribeGrid({255, 128, 0, 8, 20, 1}), "8 \xC3\x97 20, #FF8000, dotted");
  EXPECT_EQ(DescribeGrid({255, 255, 255, 2, 2, 0}), "2 \xC3\x97 2, white, solid");

  GridFlags none, cell, all;
  cell.cell = CellSize{8, 8};
  all = cell;
  all.colour = Rgb{1, 2, 3};
  all.dotted = false;
  const std::string folderFile = "wz_qrl.dat in C:\\editor\\";
  const struct {
    const GridFlags* flags;
    const char* settingsFile;
    size_t settingsSize;
    std::string folder;
    size_t folderSize;
    const char* says;
  } cases[] = {
      {&none, "", 0, "", 0, "the defaults"},
      {&none, "", 0, folderFile, 24, "wz_qrl.dat in C:\\editor\\"},
      {&none, "", 0, folderFile, 8, "wz_qrl.dat in C:\\editor\\, then the defaults"},
      {&cell, "my.dat", 24, folderFile, 24, "--cell, then --settings my.dat"},
      {&cell, "short.dat", 4, folderFile, 24, "--cell, then --settings short.dat, then wz_qrl.dat in C:\\editor\\"},
      {&all, "my.dat", 24, folderFile, 24, "--cell --colour --solid"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeGridSource(*c.flags, c.settingsFile, c.settingsSize, c.folder, c.folderSize), c.says);
  }
}

}  // namespace
