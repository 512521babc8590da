/*
 * Checks the merging of flags and settings files and the words about it, in three tables of cases.
 * The first pairs each source description with whether saved settings were used, the second
 * compares whole lists of warnings, and the third compares merged settings field by field. File
 * builds a settings file as a reader would report it, from raw numbers; FileOf builds bytes
 * through EncodeSettings, so the merge cases also need writing and reading to agree.
 */
#include "host/run/grid_source.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(GridSource, NamesTheGridAndEverySourceThatGaveSomething) {
  // The sign between the two numbers is U+00D7, spelled out in UTF-8.
  EXPECT_EQ(DescribeGrid(kDefaultSettings), "16 \xC3\x97 16, black, solid");
  EXPECT_EQ(DescribeGrid({255, 128, 0, 8, 20, 1}), "8 \xC3\x97 20, #FF8000, dotted");
  EXPECT_EQ(DescribeGrid({255, 255, 255, 2, 2, 0}), "2 \xC3\x97 2, white, solid");

  GridFlags none, cell, all;
  cell.cell = CellSize{8, 8};
  all = cell;
  all.colour = Rgb{1, 2, 3};
  // Set to false, not left unset: it stands for --solid and completes the cover, so no file or
  // default is named beneath it.
  all.dotted = false;
  const std::string folderFile = "wz_qrl.dat in C:\\editor\\";
  // Sizes decide where the list stops: an 8-byte folder file leaves room for the defaults, a
  // 24-byte one does not, and a 4-byte --settings file lets the folder's file through.
  const struct {
    const GridFlags* flags;
    const char* settingsFile;
    size_t settingsSize;
    std::string folder;
    size_t folderSize;
    const char* says;
    bool saved;  // the saved settings give some of the grid
  } cases[] = {
      {&none, "", 0, "", 0, "the defaults", false},
      {&none, "", 0, folderFile, 24, "wz_qrl.dat in C:\\editor\\", true},
      {&none, "", 0, folderFile, 8, "wz_qrl.dat in C:\\editor\\, then the defaults", true},
      {&cell, "my.dat", 24, folderFile, 24, "--cell, then --settings my.dat", false},
      {&cell, "short.dat", 4, folderFile, 24, "--cell, then --settings short.dat, then wz_qrl.dat in C:\\editor\\", true},
      {&cell, "", 0, folderFile, 24, "--cell, then wz_qrl.dat in C:\\editor\\", true},
      {&all, "my.dat", 24, folderFile, 24, "--cell --colour --solid", false},
      {&all, "", 0, folderFile, 24, "--cell --colour --solid", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeGridSource(*c.flags, c.settingsFile, c.settingsSize, c.folder, c.folderSize), c.says);
    // The name's first character tells whether a --settings file was given, an empty name being
    // none; the folder's file works the same way.
    EXPECT_EQ(UsesSavedSettings(*c.flags, *c.settingsFile != 0, c.settingsSize, !c.folder.empty()), c.saved) << c.says;
  }
}

// The bytes of a settings file holding these six numbers, cut or padded to
// `size` bytes.
SettingsFileRead File(const std::string& name, std::vector<int32_t> fields, size_t size = kSettingsFileSize) {
  // The size is the one on the disk and may exceed the bytes kept, as for a long file cut at 24.
  SettingsFileRead file{name, size, {}};
  for (const int32_t field : fields) {
    // Low byte first, as the settings file holds its numbers. The cast to unsigned keeps the sign
    // out of the shift: -7 becomes F9 FF FF FF.
    for (int shift = 0; shift < 32; shift += 8) file.bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(field) >> shift));
  }
  file.bytes.resize(std::min(size, kSettingsFileSize), 0x7F);
  return file;
}

TEST(GridSource, WarnsOfWhatTheDialogWouldNotHaveWritten) {
  GridFlags none, cell, colour;
  cell.cell = CellSize{8, 8};
  colour.colour = Rgb{1, 2, 3};
  // The six numbers are red, green, blue, cell width, cell height and dotted. This file is whole,
  // so the ones in folderOnes beneath it bring no warning.
  const SettingsFileRead good = File("--settings good.dat", {255, 0, 0, 8, 20, 1});
  // 1234 is 0x4D2, so its low byte is 0xD2, or 210; -7 gives 0xF9, or 249. The 99 for dotted
  // brings no words, as DescribeGrid takes any non-zero value as dotted.
  const SettingsFileRead random = File("--settings random.dat", {1234, -7, 0, -848307640, 1647057104, 99}, 30);
  const SettingsFileRead ones = File("--settings ones.dat", {0, 0, 0, 1, -1, 0});
  const SettingsFileRead zero = File("--settings zero.dat", {0, 0, 0, 0, 300, 0});
  // Four numbers make 16 bytes, cut to 13. The width's other three bytes come from the folder's
  // file, where they are 0, so it is 1 in all; the height, from byte 16 on, is the folder's own.
  const SettingsFileRead shortWidth = File("--settings short.dat", {0, 0, 0, 1}, 13);  // one byte of the width
  const SettingsFileRead folderOnes = File("wz_qrl.dat in D\\", {0, 0, 0, 1, 1, 0});
  const SettingsFileRead bounds = File("--settings bounds.dat", {0, 0, 0, 256, 2, 0});
  // -256 is named for its sign alone: its magnitude is still within the bounds, where 257 is one
  // past them.
  const SettingsFileRead pastBounds = File("--settings past.dat", {0, 0, 0, 257, -256, 0});
  const struct {
    const char* name;
    const GridFlags* flags;
    const SettingsFileRead* settingsFile;
    const SettingsFileRead* folderFile;
    std::vector<std::string> says;
  } cases[] = {
      {"a file the dialog wrote", &none, &good, &folderOnes, {}},
      {"nothing read", &none, nullptr, nullptr, {}},
      {"the dialog's own bounds", &none, &bounds, nullptr, {}},
      {"one past them, and a negative bound",
       &none,
       &pastBounds,
       nullptr,
       {"--settings past.dat: cell width 257 is beyond the dialog's 2 to 256; cell height -256 is drawn as 256"}},
      {"random bytes", &none, &random, nullptr,
       {"--settings random.dat: 30 bytes, 24 expected (the plug-in reads the first 24); red 1234 is taken as 210 (its "
        "low byte); green -7 is taken as 249 (its low byte); cell width -848307640 is drawn as 848307640, beyond the "
        "dialog's 2 to 256; cell height 1647057104 is beyond the dialog's 2 to 256"}},
      {"--cell and --colour cover them", &cell, &random, nullptr,
       {"--settings random.dat: 30 bytes, 24 expected (the plug-in reads the first 24); red 1234 is taken as 210 (its "
        "low byte); green -7 is taken as 249 (its low byte)"}},
      {"... and --colour", &colour, &ones, nullptr,
       {"--settings ones.dat: cell width 1 paints every pixel; cell height -1 paints every pixel"}},
      {"a spacing of 0", &none, &zero, nullptr,
       {"--settings zero.dat: cell width 0 draws one line only, at column 0; cell height 300 is beyond the dialog's 2 "
        "to 256"}},
      {"a short file gives what it holds, the folder's file the rest", &none, &shortWidth, &folderOnes,
       {"--settings short.dat: 13 bytes, 24 expected (the plug-in lays them over the first 13 of 24); cell width 1 "
        "paints every pixel",
        "wz_qrl.dat in D\\: cell height 1 paints every pixel"}},
      {"the settings folder's file alone", &none, nullptr, &folderOnes,
       {"wz_qrl.dat in D\\: cell width 1 paints every pixel; cell height 1 paints every pixel"}},
  };
  // Whole lists are compared, so a missing, extra or swapped warning fails too.
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsFileWarnings(*c.flags, c.settingsFile, c.folderFile), c.says) << c.name;
  }
}

std::vector<uint8_t> FileOf(const FilterSettings& settings, size_t length = kSettingsFileSize) {
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(settings, bytes);
  // At most the 24 encoded bytes are copied; the resize then pads a 40-byte file with 16 more.
  std::vector<uint8_t> file(bytes, bytes + std::min(length, kSettingsFileSize));
  file.resize(length, 0xEE);  // what a longer file has after the record is never read
  return file;
}

// The name tells which case failed, since one test runs them all.
void ExpectSettings(const FilterSettings& got, const FilterSettings& want, const char* name) {
  EXPECT_EQ(got.red, want.red) << name;
  EXPECT_EQ(got.green, want.green) << name;
  EXPECT_EQ(got.blue, want.blue) << name;
  EXPECT_EQ(got.cellWidth, want.cellWidth) << name;
  EXPECT_EQ(got.cellHeight, want.cellHeight) << name;
  EXPECT_EQ(got.dotted, want.dotted) << name;
}

TEST(MergeSettings, FlagsThenSettingsFileThenFolderFileThenDefaults) {
  const FilterSettings fromFolder = {10, 20, 30, 40, 50, 1};
  const FilterSettings fromFile = {100, 110, 120, 5, 6, 0};
  const std::vector<uint8_t> folderFile = FileOf(fromFolder);
  const std::vector<uint8_t> settingsFile = FileOf(fromFile);
  GridFlags colourOnly;
  colourOnly.colour = Rgb{255, 0, 0};
  GridFlags all;
  all.cell = CellSize{8, 9};
  all.colour = Rgb{1, 2, 3};
  all.dotted = true;
  GridFlags solid;
  // An unset flag leaves a file's value alone, so turning dots off needs a set false.
  solid.dotted = false;
  const std::vector<uint8_t> shortFile = FileOf(fromFile, 12);   // the colour only
  const std::vector<uint8_t> longFile = FileOf(fromFile, 40);    // 24 bytes and more
  // An empty file is passed as a pointer to no bytes, distinct from the nullptr that means no
  // file.
  const std::vector<uint8_t> emptyFile;

  const struct {
    const char* name;
    GridFlags flags;
    const std::vector<uint8_t>* settings;
    const std::vector<uint8_t>* folder;
    FilterSettings want;
  } cases[] = {
      {"nothing: the defaults", {}, nullptr, nullptr, kDefaultSettings},
      {"folder file", {}, nullptr, &folderFile, fromFolder},
      {"settings file over folder file", {}, &settingsFile, &folderFile, fromFile},
      {"a flag over both files", colourOnly, &settingsFile, &folderFile, {255, 0, 0, 5, 6, 0}},
      {"every flag", all, &settingsFile, &folderFile, {1, 2, 3, 8, 9, 1}},
      {"--solid over a dotted folder file", solid, nullptr, &folderFile, {10, 20, 30, 40, 50, 0}},
      {"a short settings file replaces its bytes only", {}, &shortFile, &folderFile, {100, 110, 120, 40, 50, 1}},
      {"a short settings file over the defaults", {}, &shortFile, nullptr, {100, 110, 120, 16, 16, 0}},
      {"a long settings file: its first 24 bytes", {}, &longFile, nullptr, fromFile},
      {"an empty settings file changes nothing", {}, &emptyFile, &folderFile, fromFolder},
  };
  for (const auto& c : cases) ExpectSettings(MergeSettings(c.flags, c.settings, c.folder), c.want, c.name);
}

}  // namespace
