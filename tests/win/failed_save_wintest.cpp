// The settings file through the Windows calls: a load reads every byte of
// it; SaveSettings when the save cannot be completed: the result is 0, the
// file that was there keeps every byte, and no temporary file stays behind;
// and the ways a save still succeeds: in place where the folder takes no new
// file or another program holds the file, after a replace that lost the old
// file, and on a file system that has nothing to flush. The write, the
// replace, the flush and the temporary file are also made to fail on purpose
// through the save's test switch (settings/settings_file_win32.h, in the test
// build only).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "hostile_support.h"
#include "options_dialog/options_dialog_win32.h"
#include "resources/resource.h"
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

// A folder that takes no new file: made so with chattr +i (under Wine,
// GetTempFileNameA then names a file it did not create), or by making
// GetTempFileNameA give 0 as Windows does there. A settings file that takes
// writing gets the record in place, cut to 24 bytes; without one, or with a
// read-only one, the save fails and the folder holds what it held.
TEST_F(FailedSave, AFolderThatTakesNoNewFile) {
  enum File { kNoFile, kWritableFile, kReadOnlyFile };
  const struct {
    const char* name;
    bool immutable;  // chattr +i, or GetTempFileNameA made to give 0
    File file;
    int result;
  } cases[] = {
      {"immutable folder, writable file", true, kWritableFile, 1},
      {"immutable folder, no file", true, kNoFile, 0},
      {"immutable folder, read-only file", true, kReadOnlyFile, 0},
      {"no temporary name, writable file", false, kWritableFile, 1},
      {"no temporary name, no file", false, kNoFile, 0},
  };
  std::vector<uint8_t> old = SettingsFileBytes(kOld);
  old.insert(old.end(), 16, 0xEE);  // 40 bytes
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnwritableFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder.path() + "wz_qrl.dat";
    if (c.file != kNoFile) {
      ASSERT_TRUE(WriteFileBytes(path, old));
    }
    if (c.file == kReadOnlyFile) {
      ASSERT_TRUE(SetReadOnly(path, true));
    }
    if (c.immutable) {
      ASSERT_TRUE(folder.Lock()) << "chattr +i " << folder.path();
    } else {
      g_settingsSaveFaultForTest = kSaveFaultNoTemporaryName;
    }
    const std::vector<std::string> before = FolderEntries(folder.path());

    EXPECT_EQ(SaveSettings(kNew, folder.path().c_str()), c.result);
    g_settingsSaveFaultForTest = kSaveFaultNone;
    EXPECT_EQ(FolderEntries(folder.path()), before) << "no temporary file, no new file";
    if (c.file != kNoFile) {
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(ReadFileBytes(path, &bytes));
      EXPECT_EQ(bytes, c.result == 1 ? SettingsFileBytes(kNew) : old);
    }
    if (c.file == kReadOnlyFile) {
      EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    }
    EXPECT_TRUE(folder.Unlock());
    if (c.file == kReadOnlyFile) SetReadOnly(path, false);
  }
}

// The replaced file keeps the attributes that the user or an installer gave
// the old one (Wine's ReplaceFileA does not carry them over), and a file
// without them does not get them.
TEST_F(FailedSave, AReplacedFileKeepsItsAttributes) {
  const DWORD kinds[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                         0};
  int index = 0;
  for (const DWORD kept : kinds) {
    SCOPED_TRACE("attributes 0x" + std::to_string(kept));
    const std::string folder = FolderWithOldFile("attributes" + std::to_string(index++));
    const std::string path = folder + "wz_qrl.dat";
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL));
    ASSERT_EQ(GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), kept);
    EXPECT_EQ(SaveSettings(kNew, folder.c_str()), 1);
    ExpectFile(path, kNew);
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), kept);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"wz_qrl.dat"});
  }
}

// Every one of the 24 bytes is read: a record of zeros takes the file's bytes
// one for one, the last one (the high byte of dotted) too.
TEST_F(FailedSave, ALoadReadsEveryByteOfTheFile) {
  std::vector<uint8_t> bytes(kSettingsFileSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xA1 + i);
  ASSERT_TRUE(WriteFileBytes(folder_ + "wz_qrl.dat", bytes));
  FilterSettings loaded = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(LoadSettings(&loaded, folder_.c_str()), 1);
  EXPECT_EQ(SettingsFileBytes(loaded), bytes);
}

// A settings file that another program holds open the usual way (sharing
// reading and writing, not deletion) cannot be replaced: the record goes into
// it in place, in a folder that takes new files and in one that takes none,
// and the folder holds nothing else afterwards (no temporary file of ours,
// no "rf*.tmp" of Wine's ReplaceFileA). The holder reads the new bytes.
TEST_F(FailedSave, AFileHeldOpenByAnotherProgramIsWrittenInPlace) {
  std::vector<uint8_t> old = SettingsFileBytes(kOld);
  old.insert(old.end(), 8, 0xEE);  // 32 bytes: the save leaves 24
  for (const bool immutable : {false, true}) {
    SCOPED_TRACE(immutable ? "a folder that takes no new file" : "a folder that takes new files");
    UnwritableFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder.path() + "wz_qrl.dat";
    ASSERT_TRUE(WriteFileBytes(path, old));
    const HANDLE holder = HoldSharingReadAndWrite(path);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    if (immutable) {
      ASSERT_TRUE(folder.Lock()) << "chattr +i " << folder.path();
    }

    EXPECT_EQ(SaveSettings(kNew, folder.path().c_str()), 1);
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"wz_qrl.dat"});
    uint8_t seen[40] = {};
    DWORD count = 0;
    EXPECT_TRUE(ReadFile(holder, seen, sizeof seen, &count, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(seen, seen + count), SettingsFileBytes(kNew)) << "what the holder reads";
    CloseHandle(holder);
    ExpectFile(path, kNew);
    EXPECT_TRUE(folder.Unlock());
  }
}

// ReplaceFileA without a backup can fail after the old file is gone, the new
// one still under its temporary name. The settings then get their name by a
// rename, or else as a new file; the old file's attributes come back. When
// nothing gives them their name, the temporary file, the only copy, stays,
// and the save says which one it is. Never is the record lost.
TEST_F(FailedSave, AReplaceThatLosesTheOldFileNeverLosesTheSettings) {
  const struct {
    const char* name;
    int fault;
    int result;
  } cases[] = {
      {"ERROR_UNABLE_TO_MOVE_REPLACEMENT, renamed", kSaveFaultReplaceLosesOldFile, 1},
      {"ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, renamed", kSaveFaultReplaceLosesOldFile2, 1},
      {"the rename fails too: written as a new file", kSaveFaultReplaceLosesOldFileRenameFails, 1},
      {"nothing works: the temporary file is kept", kSaveFaultReplaceLosesOldFileNothingWorks, 0},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = FolderWithOldFile("lost" + std::to_string(index++));
    const std::string path = folder + "wz_qrl.dat";
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    g_settingsSaveFaultForTest = c.fault;
    char leftOver[kLeftOverNameSize] = "unchanged";
    EXPECT_EQ(SaveFilterSettings(kNew, folder.c_str(), leftOver), c.result);
    g_settingsSaveFaultForTest = kSaveFaultNone;
    if (c.result == 1) {
      EXPECT_STREQ(leftOver, "");
      ExpectFile(path, kNew);
      EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
      EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"wz_qrl.dat"});
    } else {
      ASSERT_EQ(FolderEntries(folder), std::vector<std::string>{leftOver}) << "the temporary file, and nothing else";
      EXPECT_EQ(_strnicmp(leftOver, "wzq", 3), 0) << leftOver;
      ExpectFile(folder + leftOver, kNew);
    }
  }
}

// Ends every settings dialog that activates on this thread with OK, and
// answers every message box.
HHOOK g_hook = nullptr;
MessageBoxSeen g_messageBoxes;
LRESULT CALLBACK EndWithOk(int code, WPARAM wParam, LPARAM lParam) {
  if (HWND dialog = ActivatedDialog(code, wParam)) {
    if (GetDlgItem(dialog, IDC_CELL_WIDTH) != nullptr) {
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    } else {
      AnswerMessageBox(dialog, &g_messageBoxes);
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

// After OK, the message box names the temporary file that holds the only
// copy of the settings, beside the folder.
TEST_F(FailedSave, TheMessageNamesATemporaryFileThatWasKept) {
  const std::string folder = FolderWithOldFile("message");
  g_settingsSaveFaultForTest = kSaveFaultReplaceLosesOldFileNothingWorks;
  g_messageBoxes = MessageBoxSeen();
  g_hook = SetWindowsHookExA(WH_CBT, EndWithOk, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hook, nullptr);
  EXPECT_EQ(FilterOption(TestOwnerWindow(), folder.c_str()), 1);
  UnhookWindowsHookEx(g_hook);
  g_settingsSaveFaultForTest = kSaveFaultNone;

  const std::vector<std::string> entries = FolderEntries(folder);
  ASSERT_EQ(entries.size(), 1u);
  ExpectFile(folder + entries[0], kOld);  // what the dialog loaded, saved unchanged
  EXPECT_EQ(g_messageBoxes.count, 1);
  EXPECT_EQ(g_messageBoxes.text, LeftOverSettingsMessage(folder.substr(0, folder.size() - 1), entries[0]));
  EXPECT_EQ(g_messageBoxes.owner, TestOwnerWindow());
}

// A flush that fails fails the save, and the old file stays as it was; a
// file system without flush support (ERROR_INVALID_FUNCTION) counts as done.
TEST_F(FailedSave, AFlushThatFailsFailsTheSaveOneThatIsUnsupportedDoesNot) {
  const struct {
    const char* name;
    int fault;
    bool oldFile;
    int result;
  } cases[] = {
      {"flush fails, over an old file", kSaveFaultFlush, true, 0},
      {"flush fails, no old file", kSaveFaultFlush, false, 0},
      {"flush unsupported, over an old file", kSaveFaultFlushUnsupported, true, 1},
      {"flush unsupported, no old file", kSaveFaultFlushUnsupported, false, 1},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = folder_ + "flush" + std::to_string(index++) + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string path = folder + "wz_qrl.dat";
    if (c.oldFile) {
      ASSERT_TRUE(WriteFileBytes(path, SettingsFileBytes(kOld)));
    }
    g_settingsSaveFaultForTest = c.fault;
    EXPECT_EQ(SaveSettings(kNew, folder.c_str()), c.result);
    g_settingsSaveFaultForTest = kSaveFaultNone;
    if (c.result == 1 || c.oldFile) {
      EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"wz_qrl.dat"}) << "no temporary file";
      ExpectFile(path, c.result == 1 ? kNew : kOld);
    } else {
      EXPECT_TRUE(FolderEntries(folder).empty()) << "neither a settings file nor a temporary file";
    }
  }
}

// GetTempFileNameA made its file, but it cannot be opened: the file is
// removed again. With an old file, the save goes into it in place.
TEST_F(FailedSave, ATemporaryFileThatCannotBeOpenedIsRemoved) {
  for (const bool oldFile : {false, true}) {
    SCOPED_TRACE(oldFile ? "over an old file" : "no old file");
    const std::string folder = folder_ + (oldFile ? "unopenable-old\\" : "unopenable\\");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    if (oldFile) {
      ASSERT_TRUE(WriteFileBytes(folder + "wz_qrl.dat", SettingsFileBytes(kOld)));
    }
    g_settingsSaveFaultForTest = kSaveFaultTemporaryNotOpenable;
    EXPECT_EQ(SaveSettings(kNew, folder.c_str()), oldFile ? 1 : 0);
    g_settingsSaveFaultForTest = kSaveFaultNone;
    if (oldFile) {
      EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"wz_qrl.dat"});
      ExpectFile(folder + "wz_qrl.dat", kNew);
    } else {
      EXPECT_TRUE(FolderEntries(folder).empty());
    }
  }
}

}  // namespace
