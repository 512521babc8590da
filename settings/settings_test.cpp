/*
 * Exercises the settings record on three levels: its 24-byte encoding, the text handling of paths
 * and folders, and loading and saving on a real file system. The first two groups call pure
 * functions on local buffers. The file tests share a fixture that makes a temporary folder, keeps
 * its path in dir_, and offers helpers that write, read and list what is there, so a save is
 * judged by the bytes and names left on disk as well as by its result. The helpers follow dir_ at
 * the time of the call, which lets one test point them at subfolders.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Stands outside the unnamed namespace because gtest compares from inside its own templates, where
// argument-dependent lookup must find it. A field added to the record goes unchecked by these
// tests until it is compared here.
static bool operator==(const FilterSettings& a, const FilterSettings& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.cellWidth == b.cellWidth &&
         a.cellHeight == b.cellHeight && a.dotted == b.dotted;
}

// Lets a failed EXPECT_EQ print the field values; without it gtest falls back to a dump of the
// object's bytes.
static std::ostream& operator<<(std::ostream& os, const FilterSettings& s) {
  return os << "{" << s.red << ", " << s.green << ", " << s.blue << ", " << s.cellWidth << ", "
            << s.cellHeight << ", " << s.dotted << "}";
}

namespace {

TEST(SettingsBytes, WhiteTenByTwentyDotted) {
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(FilterSettings{255, 255, 255, 10, 20, 1}, bytes);
  const uint8_t expected[kSettingsFileSize] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0,
                                               0x0A, 0, 0, 0, 0x14, 0, 0, 0, 0x01, 0, 0, 0};
  EXPECT_EQ(0, memcmp(bytes, expected, sizeof bytes));
}

TEST(SettingsBytes, NegativeFieldsAreLittleEndianTwosComplement) {
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(FilterSettings{-1, INT32_MIN, 0x01020304, 0, 0, 0}, bytes);
  // INT32_MIN is 0x80000000, so its sign byte 0x80 comes last, and 0x01020304 is stored as 4, 3,
  // 2, 1. These 12 bytes cover the colour; the round trip below also covers the three zero fields.
  const uint8_t expected[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 4, 3, 2, 1};
  EXPECT_EQ(0, memcmp(bytes, expected, sizeof expected));
  FilterSettings back = {};
  ApplySettingsBytes(&back, bytes, sizeof bytes);
  EXPECT_EQ(back, (FilterSettings{-1, INT32_MIN, 0x01020304, 0, 0, 0}));
}

TEST(SettingsBytes, ShortFilesReplaceOnlyTheBytesTheyHold) {
  // One full 24-byte file serves all cases, and count picks how much of it is applied. With 13
  // bytes, the colour and byte 12 (the 9) are taken, so cellWidth goes from 5 to 9 while
  // cellHeight keeps its 6.
  const uint8_t file[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0};
  struct Case {
    const char* name;
    size_t count;
    FilterSettings expected;
  } const cases[] = {
      {"empty file", 0, {50, 60, 70, 5, 6, 0}},
      {"12 bytes: the colour only", 12, {1, 2, 3, 5, 6, 0}},
      {"13 bytes: cellWidth's low byte", 13, {1, 2, 3, 9, 6, 0}},
      {"24 bytes", 24, {1, 2, 3, 9, 7, 1}},
  };
  for (const auto& c : cases) {
    // Starts afresh for each case, as bytes left by an earlier one would hide a field that was
    // wrongly skipped.
    FilterSettings s = {50, 60, 70, 5, 6, 0};
    ApplySettingsBytes(&s, file, c.count);
    EXPECT_EQ(s, c.expected) << c.name;
  }
  // The cases above start cellWidth at 5, whose high bytes are zero anyway, so they can't tell
  // kept bytes from cleared ones. Here only 0x44 may change, to 0x09.
  FilterSettings s = {0, 0, 0, 0x11223344, 0, 0};
  ApplySettingsBytes(&s, file, 13);
  EXPECT_EQ(s.cellWidth, 0x11223309) << "high bytes of a partly covered field stay";
}

TEST(SettingsPath, AppendsTheNameDirectly) {
  char path[kSettingsPathSize];
  ASSERT_EQ(BuildSettingsPath("C:\\plug\\", path), 1);
  EXPECT_STREQ(path, "C:\\plug\\wz_qrl.dat");
  // No separator is put in between, so a directory passed without its trailing one turns into the
  // start of the file's name.
  ASSERT_EQ(BuildSettingsPath("C:\\plug", path), 1);
  EXPECT_STREQ(path, "C:\\plugwz_qrl.dat");
  ASSERT_EQ(BuildSettingsPath("", path), 1);
  EXPECT_STREQ(path, "wz_qrl.dat");
}

TEST(SettingsPath, RefusesWhatDoesNotFit) {
  char path[kSettingsPathSize];
  // The name has 10 characters: 245 + 10 = 255, the longest path accepted, and 256 bytes with the
  // terminating zero. At 246 the path is refused.
  for (size_t length : {244u, 245u}) {
    const std::string dir(length, 'd');
    ASSERT_EQ(BuildSettingsPath(dir.c_str(), path), 1) << length;
    EXPECT_EQ(std::string(path), dir + "wz_qrl.dat");
    EXPECT_EQ(strlen(path), length + 10);
  }
  for (size_t length : {246u, 300u, 5000u}) {
    const std::string dir(length, 'd');
    // Filled with 'x' so that the empty string expected below has to be written by the refusing
    // call itself.
    memset(path, 'x', sizeof path);
    EXPECT_EQ(BuildSettingsPath(dir.c_str(), path), 0) << length;
    EXPECT_STREQ(path, "") << length;
  }
  EXPECT_EQ(BuildSettingsPath(nullptr, path), 0);
}

// Code page 932's lead bytes, as GetCPInfo reports them on a Japanese system.
constexpr LeadByteRanges kCodePage932 = {{0x81, 0x9F, 0xE0, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0}};
// Code page 932 characters whose second byte is 0x5C, the byte of '\\'.
#define OMOTE "\x95\x5C"  // 表
// Macros rather than constants, so that the compiler joins them with neighbouring string literals
// into one path.
#define SO "\x83\x5C"     // ソ
#define NOU "\x94\x5C"    // 能

TEST(SettingsPath, LeadBytesOfCodePage932) {
  // The ranges include both ends. Byte 0 matters too: the unused 0, 0 pairs of the table would
  // match it if they were read as a range. An int counter is needed, as a uint8_t would wrap
  // before reaching 256.
  for (int b = 0; b < 256; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsLeadByte(kCodePage932, static_cast<uint8_t>(b)), lead) << "byte " << b;
    EXPECT_FALSE(IsLeadByte(kNoLeadBytes, static_cast<uint8_t>(b))) << "byte " << b;
  }
}

TEST(SettingsPath, FolderOfAPath) {
  // The folder keeps its closing separator or drive colon, so the file name can be appended to it
  // directly. A path with neither gives "." for the current folder.
  struct Case {
    const char* path;
    LeadByteRanges lead;
    const char* folder;
  } const cases[] = {
      {"C:\\plug\\wz_qrl.dat", kNoLeadBytes, "C:\\plug\\"},
      {"C:\\plugwz_qrl.dat", kNoLeadBytes, "C:\\"},
      {"C:wz_qrl.dat", kNoLeadBytes, "C:"},
      {"/tmp/x/wz_qrl.dat", kNoLeadBytes, "/tmp/x/"},
      {"wz_qrl.dat", kNoLeadBytes, "."},
      // A trail byte 0x5C is part of its character, never the folder's end.
      {"C:\\x\\" OMOTE "\\wz_qrl.dat", kCodePage932, "C:\\x\\" OMOTE "\\"},
      {"C:\\x\\" OMOTE "wz_qrl.dat", kCodePage932, "C:\\x\\"},
      {"C:\\" SO NOU OMOTE "wz_qrl.dat", kCodePage932, "C:\\"},
      {OMOTE "wz_qrl.dat", kCodePage932, "."},
      {"C:\\x\\\x95", kCodePage932, "C:\\x\\"},  // a lead byte without its second byte
  };
  for (const auto& c : cases) {
    char folder[kSettingsPathSize];
    ASSERT_EQ(SettingsFolderOf(c.path, folder, c.lead), 1) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
    // FolderPartLength counts bytes of the path itself, so where the folder is the substituted "."
    // it gives 0, not 1.
    EXPECT_EQ(FolderPartLength(c.path, c.lead), c.folder[0] == '.' ? 0 : strlen(c.folder)) << c.path;
  }
}

TEST(SettingsPath, TheFolderAMessageNames) {
  // The text names the folder the file would really land in, without its closing separator unless
  // that is the root. A directory ending in OMOTE ends in the byte 0x5C, yet that byte belongs to
  // the character: the last real separator is the one after x, which leaves "C:\\x".
  struct Case {
    const char* directory;
    const char* text;
  } const cases[] = {
      {"C:\\plug\\", "C:\\plug"},
      {"C:\\plug", "C:\\"},  // the file is C:\\plugwz_qrl.dat
      {"C:\\", "C:\\"},
      {"C:", "C:"},
      {"\\", "\\"},
      {"\\\\server\\share\\", "\\\\server\\share"},
      {"/tmp/x/", "/tmp/x"},
      {"", "."},
      {"plug", "."},
      {"C:\\x\\" OMOTE "\\", "C:\\x\\" OMOTE},
      {"C:\\x\\" OMOTE, "C:\\x"},
      {"C:\\x\\" SO NOU "\\", "C:\\x\\" SO NOU},
      {"C:\\x\\" SO NOU, "C:\\x"},
  };
  for (const auto& c : cases) {
    char text[kFolderTextSize];
    SettingsFolderText(c.directory, text, kCodePage932);
    EXPECT_STREQ(text, c.text) << c.directory;
  }
  // A null directory reads like an empty one.
  char text[kFolderTextSize];
  SettingsFolderText(nullptr, text, kCodePage932);
  EXPECT_STREQ(text, ".");
}

TEST(SettingsPath, ALongFolderIsCutBetweenTwoCharacters) {
  // 263 bytes fit with the terminating zero; 264 are cut to 260 and "...".
  const std::string fits = std::string(261, 'a') + "\\x";
  char text[kFolderTextSize];
  // The closing separator is dropped before the length counts: 264 bytes go in here and 263 come
  // out uncut.
  SettingsFolderText((fits + "\\").c_str(), text, kCodePage932);
  EXPECT_EQ(std::string(text), fits);
  SettingsFolderText((fits + "b\\").c_str(), text, kCodePage932);
  EXPECT_EQ(std::string(text), std::string(260, 'a') + "...");
  // 表 at bytes 259 and 260 does not fit in the 260 kept bytes: the text
  // stops before it rather than keeping its first half.
  const std::string straddling = std::string(259, 'a') + OMOTE + std::string(10, 'b') + "\\";
  SettingsFolderText(straddling.c_str(), text, kCodePage932);
  EXPECT_EQ(std::string(text), std::string(259, 'a') + "...");
  // One 'a' fewer than above puts the character at bytes 258 and 259, so it is kept whole: 258 + 2
  // + 3 = 263 bytes. The straddling case ends up a byte shorter, at 262.
  const std::string ending = std::string(258, 'a') + OMOTE + std::string(10, 'b') + "\\";
  SettingsFolderText(ending.c_str(), text, kCodePage932);
  EXPECT_EQ(std::string(text), std::string(258, 'a') + OMOTE + "...");
}

// The native file layer, in a fresh temporary folder per test.
class SettingsFile : public ::testing::Test {
 protected:
  // mkdtemp writes the chosen name over the X's, hence a local array and not a literal. The slash
  // added to dir_ is required, since the settings name is appended with no separator.
  void SetUp() override {
    char pattern[] = "/tmp/wz_settings_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = std::string(pattern) + "/";
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  std::string File() const { return dir_ + "wz_qrl.dat"; }
  // Replaces the whole content. The ASSERT macros need a void function and leave only this helper,
  // not the test that called it.
  void Write(const std::vector<uint8_t>& bytes) const {
    FILE* f = fopen(File().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
  }
  // A missing file and an empty one both come back as an empty vector; Entries tells them apart.
  std::vector<uint8_t> Read() const {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(File().c_str(), "rb");
    if (!f) return bytes;
    // An int, because EOF must stay distinct from the byte 0xFF.
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    fclose(f);
    return bytes;
  }
  // Skips names that begin with a dot, "." and ".." among them.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
    return names;
  }
  std::string dir_;
  FilterSettings record_ = {};
};

TEST_F(SettingsFile, DefaultsWithoutAFile) {
  // Set to values other than the defaults, so that the load has to overwrite them; a missing file
  // still counts as success.
  record_ = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(LoadSettings(&record_, dir_.c_str()), 1);
  EXPECT_EQ(record_, kDefaultSettings);
}

TEST_F(SettingsFile, ReadsAtMostTwentyFourBytesOverTheRecord) {
  std::vector<uint8_t> bytes = {9, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
  bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC, 0xDD});
  Write(bytes);
  EXPECT_EQ(LoadSettings(&record_, dir_.c_str()), 1);
  EXPECT_EQ(record_, (FilterSettings{9, 8, 7, 3, 4, 1}));

  Write({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 9});
  // The 13-byte file leaves the rest of the record alone: cellHeight 4 and dotted 1 remain from
  // the first load. Defaults come in when there is no file, not for the fields a short file lacks.
  record_.cellWidth = 5;
  EXPECT_EQ(LoadSettings(&record_, dir_.c_str()), 1);
  EXPECT_EQ(record_, (FilterSettings{1, 2, 3, 9, 4, 1}));
}

TEST_F(SettingsFile, SaveWritesTheRecordAndLeavesNoTemporaryFile) {
  record_ = {255, 255, 255, 10, 20, 1};
  EXPECT_EQ(SaveSettings(record_, dir_.c_str()), 1);
  EXPECT_EQ(Read(), (std::vector<uint8_t>{0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0x0A, 0, 0, 0,
                                          0x14, 0, 0, 0, 0x01, 0, 0, 0}));
  EXPECT_EQ(Entries(), std::vector<std::string>{"wz_qrl.dat"});

  // A longer file is replaced by exactly 24 bytes.
  Write(std::vector<uint8_t>(40, 0x33));
  record_ = {1, 2, 3, 4, 5, 0};
  EXPECT_EQ(SaveSettings(record_, dir_.c_str()), 1);
  EXPECT_EQ(Read().size(), kSettingsFileSize);
  // Cleared first, so that the values compared can only come from the file.
  record_ = {};
  LoadSettings(&record_, dir_.c_str());
  EXPECT_EQ(record_, (FilterSettings{1, 2, 3, 4, 5, 0}));
}

TEST_F(SettingsFile, FailedSavesWriteNothing) {
  record_ = {1, 2, 3, 4, 5, 0};
  // The save does not create folders on the way to its file.
  const std::string missing = dir_ + "no/such/folder/";
  EXPECT_EQ(SaveSettings(record_, missing.c_str()), 0);
  const std::string tooLong = dir_ + std::string(300, 'x') + "/";
  EXPECT_EQ(SaveSettings(record_, tooLong.c_str()), 0);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(SettingsFile, AReadOnlyFileIsLeftAsItWas) {
  Write({1, 2, 3});
  // Renaming a new file over this one would need write permission on the folder alone, so a save
  // that relied on the rename failing would replace it. The file's own mode has to decide, also
  // for root, whom permission bits don't stop.
  ASSERT_EQ(chmod(File().c_str(), 0444), 0);
  record_ = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(SaveSettings(record_, dir_.c_str()), 0);
  EXPECT_EQ(Read(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Entries(), std::vector<std::string>{"wz_qrl.dat"});
}

// While it lives, the folder takes no new file and loses none (chattr +i),
// while the files in it stay writable. Needs root, as the tests run in CI.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(const std::string& folder) : folder_(folder) { made_ = Chattr("+i"); }
  // Clears the flag only if it was set. This has to happen before TearDown, as nothing can be
  // removed from an immutable folder, even by root.
  ~ImmutableFolder() {
    if (made_) Chattr("-i");
  }
  bool made() const { return made_; }

 private:
  // The quotes are needed because the test below uses folder names with spaces.
  bool Chattr(const char* flag) const {
    const std::string command = std::string("chattr ") + flag + " '" + folder_ + "'";
    return system(command.c_str()) == 0;
  }
  std::string folder_;
  bool made_ = false;
};

// A folder that takes no new file, as an editor's folder under a protected
// place can be: the save has no temporary file, so only a settings file that
// takes writing can get the record, in place and cut to 24 bytes.
TEST_F(SettingsFile, AFolderThatTakesNoNewFile) {
  if (geteuid() != 0) GTEST_SKIP() << "chattr +i needs root";
  const std::vector<uint8_t> newBytes = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* name;
    bool hasFile;
    mode_t mode;
    int result;
  } cases[] = {
      {"a writable file of 40 bytes", true, 0644, 1},
      {"a read-only file", true, 0444, 0},
      {"no file", false, 0, 0},
  };
  // Each case points dir_ at its own subfolder, which moves File, Write, Read and Entries along
  // with it. The base is put back at the end so that TearDown removes the whole tree.
  const std::string base = dir_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_ = base + c.name + "/";
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    // Longer than a record, so an in-place write that did not cut the file would leave 16 bytes of
    // 0x33 behind.
    const std::vector<uint8_t> old(40, 0x33);
    if (c.hasFile) {
      Write(old);
      ASSERT_EQ(chmod(File().c_str(), c.mode), 0);
    }
    {
      // The file must exist before this point, since none can be created afterwards. The enclosing
      // block ends the object's life, and with it the flag, before the results are read.
      const ImmutableFolder immutable(dir_);
      ASSERT_TRUE(immutable.made()) << "chattr +i " << dir_;
      record_ = {1, 2, 3, 4, 5, 0};
      EXPECT_EQ(SaveSettings(record_, dir_.c_str()), c.result);
    }
    EXPECT_EQ(Entries(), c.hasFile ? std::vector<std::string>{"wz_qrl.dat"} : std::vector<std::string>{});
    if (c.hasFile) EXPECT_EQ(Read(), c.result == 1 ? newBytes : old);
  }
  dir_ = base;
}

TEST_F(SettingsFile, AReplacedFileKeepsItsPermissions) {
  Write({1, 2, 3});
  // An unusual mode, so a match is no accident: mkstemp would give 0600, and a usual umask of 022
  // would turn 0606 into 0604 at creation.
  ASSERT_EQ(chmod(File().c_str(), 0606), 0);
  record_ = {1, 2, 3, 4, 5, 0};
  EXPECT_EQ(SaveSettings(record_, dir_.c_str()), 1);
  struct stat saved;
  ASSERT_EQ(stat(File().c_str(), &saved), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(saved.st_mode & 07777, 0606u);
  EXPECT_EQ(Read().size(), kSettingsFileSize);
}

TEST_F(SettingsFile, TooLongADirectoryLoadsTheDefaults) {
  record_ = {1, 2, 3, 4, 5, 6};
  // A path that can't be built is treated like a missing file when loading, with result 1, whereas
  // saving to the same directory gives 0.
  const std::string tooLong = dir_ + std::string(300, 'x') + "/";
  EXPECT_EQ(LoadSettings(&record_, tooLong.c_str()), 1);
  EXPECT_EQ(record_, kDefaultSettings);
}

}  // namespace
