// SaveSettings when the save cannot be completed: the result is 0, the file
// that was there keeps every byte, and no temporary file stays behind. The
// write and the replace are also made to fail on purpose through the save's
// test switch (settings/settings_file_win32.h, in the test build only).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "hostile_support.h"
#include "settings/settings.h"
#include "settings/settings_file_win32.h"
#include "wine_support.h"

namespace {

const FilterSettings kOld = {12, 34, 56, 7, 9, 1};
const FilterSettings kNew = {255, 255, 255, 10, 20, 1};

class FailedSave : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder();
    ASSERT_FALSE(folder_.empty());
    g_settingsSaveFaultForTest = kSaveFaultNone;
  }
  void TearDown() override {
    g_settingsSaveFaultForTest = kSaveFaultNone;
    RemoveTestFolder(folder_);
  }

  // A settings folder holding the old file.
  std::string FolderWithOldFile(const std::string& name) {
    const std::string folder = folder_ + name + "\\";
    EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    EXPECT_TRUE(WriteFileBytes(folder + "wz_qrl.dat", SettingsFileBytes(kOld)));
    return folder;
  }

  // Saves kNew into `directory` and expects the save to fail there.
  void ExpectSaveFails(const std::string& directory) {
    EXPECT_EQ(SaveSettings(kNew, directory.c_str()), 0) << directory;
  }

  void ExpectFile(const std::string& path, const FilterSettings& settings) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(path, &bytes)) << path;
    EXPECT_EQ(bytes, SettingsFileBytes(settings)) << path;
  }

  std::string folder_;
};

// The hook's value before any test touched it.
const int g_saveFaultAtStart = g_settingsSaveFaultForTest;

TEST_F(FailedSave, TheHookStartsOffAndASaveReplacesTheOldFile) {
  EXPECT_EQ(g_saveFaultAtStart, kSaveFaultNone);
  const std::string folder = FolderWithOldFile("plain");
  EXPECT_EQ(SaveSettings(kNew, folder.c_str()), 1);
  ExpectFile(folder + "wz_qrl.dat", kNew);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"wz_qrl.dat"});
}

TEST_F(FailedSave, ASaveIntoAnEmptyFolderCreatesTheFileAndNothingElse) {
  const std::string empty = folder_ + "empty\\";
  ASSERT_TRUE(CreateDirectoryA(empty.c_str(), nullptr));
  EXPECT_EQ(SaveSettings(kNew, empty.c_str()), 1);
  ExpectFile(empty + "wz_qrl.dat", kNew);
  EXPECT_EQ(FolderEntries(empty), std::vector<std::string>{"wz_qrl.dat"});
}

// Each failure in a table: how the folder is set up, and how the save is
// made to fail. After each one, the file is as it was, the folder holds what
// it held before, and a save without the obstacle succeeds again.
TEST_F(FailedSave, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  enum Obstacle { kReadOnlyFile, kLockedFile, kWriteFails, kReplaceFails };
  const struct {
    const char* name;
    Obstacle obstacle;
  } cases[] = {
      {"read-only settings file", kReadOnlyFile},
      {"settings file held open with share mode 0", kLockedFile},
      {"the write to the temporary file fails", kWriteFails},
      {"moving the temporary file over the old one fails", kReplaceFails},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = FolderWithOldFile("case" + std::to_string(index++));
    const std::string path = folder + "wz_qrl.dat";
    HANDLE lock = INVALID_HANDLE_VALUE;
    switch (c.obstacle) {
      case kReadOnlyFile: ASSERT_TRUE(SetReadOnly(path, true)); break;
      case kLockedFile:
        lock = LockExclusively(path);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        break;
      case kWriteFails: g_settingsSaveFaultForTest = kSaveFaultWrite; break;
      case kReplaceFails: g_settingsSaveFaultForTest = kSaveFaultReplace; break;
    }

    ExpectSaveFails(folder);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"wz_qrl.dat"}) << "no temporary file is left";

    // The obstacle removed: the file still has every old byte, and the next
    // save goes through.
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    if (c.obstacle == kReadOnlyFile) {
      EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "still read-only";
      ASSERT_TRUE(SetReadOnly(path, false));
    }
    g_settingsSaveFaultForTest = kSaveFaultNone;
    ExpectFile(path, kOld);
    EXPECT_EQ(SaveSettings(kNew, folder.c_str()), 1);
    ExpectFile(path, kNew);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"wz_qrl.dat"});
  }
}

TEST_F(FailedSave, AFailedSaveIntoAnEmptyFolderCreatesNoFile) {
  for (int fault : {kSaveFaultWrite, kSaveFaultReplace}) {
    SCOPED_TRACE(fault == kSaveFaultWrite ? "write fails" : "replace fails");
    const std::string folder = folder_ + "fault" + std::to_string(fault) + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    g_settingsSaveFaultForTest = fault;
    ExpectSaveFails(folder);
    EXPECT_TRUE(FolderEntries(folder).empty()) << "neither a settings file nor a temporary file";
    g_settingsSaveFaultForTest = kSaveFaultNone;
  }
}

TEST_F(FailedSave, NoSaveWhereTheFolderCannotHoldTheFile) {
  // A folder that does not exist; a folder string that names a file; one
  // whose settings path would not fit in 256 bytes (246 characters, the
  // folder itself real). Nothing is created anywhere, and what is there stays.
  const std::vector<uint8_t> plain = {1, 2, 3, 4, 5};
  ASSERT_TRUE(WriteFileBytes(folder_ + "plain.bin", plain));
  const std::string long246 = MakeFolderOfLength(folder_, 246, 'b');
  ASSERT_EQ(long246.size(), 246u) << "could not create a folder of 246 characters";
  ASSERT_TRUE(WriteFileBytes(long246 + "wz_qrl.da", SettingsFileBytes(kOld)));  // what a cut path would name

  const std::vector<std::string> before = SortedFolderEntries(folder_);
  for (const std::string& directory :
       {folder_ + "missing\\", folder_ + "missing\\deeper\\", folder_ + "plain.bin\\", long246,
        long246 + std::string(54, 'c') + "\\"}) {
    SCOPED_TRACE(directory);
    ExpectSaveFails(directory);
  }
  EXPECT_EQ(SortedFolderEntries(folder_), before);
  EXPECT_EQ(FolderEntries(long246), std::vector<std::string>{"wz_qrl.da"});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(folder_ + "plain.bin", &bytes));
  EXPECT_EQ(bytes, plain);
  ExpectFile(long246 + "wz_qrl.da", kOld);
}

TEST_F(FailedSave, AFolderOf245CharactersStillWorks) {
  // The longest directory string whose settings path (255 characters and the
  // terminating zero) fits.
  const std::string long245 = MakeFolderOfLength(folder_, 245, 'a');
  ASSERT_EQ(long245.size(), 245u) << "could not create a folder of 245 characters";
  EXPECT_EQ(SaveSettings(kNew, long245.c_str()), 1);
  ExpectFile(long245 + "wz_qrl.dat", kNew);
  EXPECT_EQ(FolderEntries(long245), std::vector<std::string>{"wz_qrl.dat"});

  FilterSettings loaded = kOld;
  EXPECT_EQ(LoadSettings(&loaded, long245.c_str()), 1);
  EXPECT_EQ(SettingsFileBytes(loaded), SettingsFileBytes(kNew));
}

}  // namespace
