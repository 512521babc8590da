// Hostile input through the real WZ_QRL.dll, loaded as a host loads it: image
// sizes at and beyond the limits, settings files of every length from 0 to 40
// bytes, extreme spacings, and directory strings that are missing, too long,
// name a file, lead to a read-only, locked or held settings file or to a
// folder that takes no new file, or hold double-byte characters whose second
// byte is that of '\\'. For each: no crash, the documented result, the host
// called exactly as the contract says (or not at all), the settings file byte
// for byte as it was unless it could be saved, and a message to the user when
// it could not.
//
// FilterProc's settings live on in the DLL between calls: a file shorter than
// 24 bytes replaces only what it covers. The expected record is therefore
// kept here call by call (model_), laying each file's bytes over the last one.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hostile_support.h"
#include "plugin_host_support.h"
#include "resources/resource.h"
#include "resources/title.h"
#include "settings/settings.h"
#include "wine_support.h"

namespace {

// One callback call as the host saw it. For rows too wide to copy, the writer
// notes instead whether the row's first and last pixels carry the line colour
// and the 100 bytes after the row are still zero.
struct Call {
  bool reader;
  int32_t row, first, last, fifth;
  const uint8_t* buffer;
  bool endsPainted;
  bool tailZero;
};

std::vector<Call> g_calls;
std::vector<std::vector<uint8_t>> g_image;  // the host's rows, BGR
bool g_copyRows = true;
uint8_t g_lineColour[3];  // B, G, R that a wide row's ends must carry

uint8_t Background(int32_t x, int32_t y, int channel) { return static_cast<uint8_t>(11 * x + 5 * y + 70 * channel + 3); }

bool CopyableRow(int32_t row, int32_t first, int32_t last) {
  return g_copyRows && row >= 0 && row < static_cast<int32_t>(g_image.size()) && first == 0 && last >= first &&
         3 * (static_cast<size_t>(last) + 1) <= g_image[row].size();
}

int32_t WINAPI Reader(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t fifth) {
  g_calls.push_back({true, row, first, last, fifth, buffer, false, false});
  if (CopyableRow(row, first, last)) memcpy(buffer, g_image[row].data(), 3 * (static_cast<size_t>(last) + 1));
  return 0;
}

int32_t WINAPI Writer(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t fifth) {
  Call call = {false, row, first, last, fifth, buffer, false, false};
  if (!g_copyRows && last >= 0) {
    const size_t end = 3 * (static_cast<size_t>(last) + 1);
    call.endsPainted = memcmp(buffer, g_lineColour, 3) == 0 && memcmp(buffer + end - 3, g_lineColour, 3) == 0;
    call.tailZero = std::all_of(buffer + end, buffer + end + 100, [](uint8_t b) { return b == 0; });
  }
  g_calls.push_back(call);
  if (CopyableRow(row, first, last)) memcpy(g_image[row].data(), buffer, 3 * (static_cast<size_t>(last) + 1));
  return -7;
}

// Ends every settings dialog that activates on this thread with OK (or
// Cancel), and answers every message box.
HHOOK g_hook = nullptr;
int g_settingsDialogs = 0;
WPARAM g_settingsEnding = IDOK;
MessageBoxSeen g_messageBoxes;
LRESULT CALLBACK EndDialogs(int code, WPARAM wParam, LPARAM lParam) {
  if (HWND dialog = ActivatedDialog(code, wParam)) {
    if (GetDlgItem(dialog, IDC_CELL_WIDTH) != nullptr) {
      ++g_settingsDialogs;
      PostMessageA(dialog, WM_COMMAND, g_settingsEnding, 0);
    } else {
      AnswerMessageBox(dialog, &g_messageBoxes);
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

// The message box after a failed save: once, naming `folder`, with the
// filter's title as caption and only an OK button, owned by `owner`.
void ExpectUnsavedMessage(const MessageBoxSeen& box, const std::string& folder, HWND owner) {
  EXPECT_EQ(box.count, 1) << "one message box";
  EXPECT_EQ(box.text, UnsavedSettingsMessage(folder));
  EXPECT_EQ(box.caption, WZ_TITLE);
  EXPECT_FALSE(box.hasCancel) << "only an OK button";
  EXPECT_EQ(box.owner, owner) << "owned by the window the host passed";
}

class Hostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadPlugin();
    ASSERT_NE(module_, nullptr) << "LoadLibrary(WZ_QRL.dll) failed: " << GetLastError();
    proc_ = FindFilterEntry<FilterProcEntry>(module_, kFilterProcOrdinal);
    option_ = FindFilterEntry<FilterOptionEntry>(module_, kFilterOptionOrdinal);
  }
  void SetUp() override {
    ASSERT_NE(proc_, nullptr);
    ASSERT_NE(option_, nullptr);
    folder_ = MakeTestFolder();
    ASSERT_FALSE(folder_.empty());
    g_copyRows = true;
    ResetRecord();
  }
  void TearDown() override { RemoveTestFolder(folder_); }

  // A load from a folder with no settings file: the DLL's record becomes the
  // defaults, whatever earlier tests left in it.
  void ResetRecord() {
    g_image.clear();
    ASSERT_EQ(Run((folder_ + "no such folder\\").c_str(), 0, 0), 1);
    model_ = kDefaultSettings;
  }

  void MakeImage(int32_t width, int32_t height) { g_image = HostPicture(width, height, Background); }

  int32_t Run(const char* directory, int32_t width, int32_t height) {
    g_calls.clear();
    return RunFilterProc(proc_, width, height, Reader, Writer, directory);
  }

  // A whole filter run over a fresh image: result 1, the calls of the
  // contract, and the grid of `expected` in the image.
  void RunAndExpectGrid(const std::string& directory, int32_t width, int32_t height, const FilterSettings& expected) {
    MakeImage(width, height);
    ASSERT_EQ(Run(directory.c_str(), width, height), 1);
    ExpectCalls(width, height);
    ExpectGridOver(g_image, expected, Background);
  }

  // For each row from 0 to height - 1: the reader, then the writer, with
  // first column 0, last column width - 1, one buffer and -1 as fifth value.
  static void ExpectCalls(int32_t width, int32_t height) {
    ASSERT_EQ(g_calls.size(), 2 * static_cast<size_t>(height > 0 ? height : 0));
    for (size_t i = 0; i < g_calls.size(); ++i) {
      const Call& c = g_calls[i];
      ASSERT_TRUE(c.reader == (i % 2 == 0) && c.row == static_cast<int32_t>(i / 2) && c.first == 0 &&
                  c.last == width - 1 && c.fifth == -1 && c.buffer == g_calls[0].buffer)
          << "call " << i << ": " << (c.reader ? "reader" : "writer") << " row " << c.row << " columns " << c.first
          << ".." << c.last << " fifth " << c.fifth;
    }
  }

  static void ExpectBytes(const std::string& path, const std::vector<uint8_t>& expected) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(path, &bytes)) << path;
    EXPECT_EQ(bytes, expected) << path << " changed";
  }

  // Writes `bytes` as the settings file and lays them over the model, as a
  // load reads at most 24 bytes of them straight into the record.
  void WriteSettingsFile(const std::string& folder, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileBytes(folder + "wz_qrl.dat", bytes));
    ApplySettingsBytes(&model_, bytes.data(), std::min(bytes.size(), kSettingsFileSize));
  }

  // Runs FilterOption for `parent` with the settings dialog ended at once by
  // OK (or Cancel) and returns what message boxes came after it.
  MessageBoxSeen RunOptions(const std::string& directory, HWND parent = nullptr, WPARAM ending = IDOK) {
    g_settingsDialogs = 0;
    g_settingsEnding = ending;
    g_messageBoxes = MessageBoxSeen();
    g_hook = SetWindowsHookExA(WH_CBT, EndDialogs, nullptr, GetCurrentThreadId());
    EXPECT_NE(g_hook, nullptr);
    const int32_t result = option_(parent, directory.c_str());
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    EXPECT_EQ(result, 1) << "FilterOption's result, after any message box";
    EXPECT_EQ(g_settingsDialogs, 1) << "the settings dialog opened once";
    // The dialog clamps the spacings in memory: start again from the defaults.
    ResetRecord();
    return g_messageBoxes;
  }

  static HMODULE module_;
  static FilterProcEntry proc_;
  static FilterOptionEntry option_;
  std::string folder_;
  FilterSettings model_ = kDefaultSettings;
};

HMODULE Hostile::module_ = nullptr;
FilterProcEntry Hostile::proc_ = nullptr;
FilterOptionEntry Hostile::option_ = nullptr;

TEST_F(Hostile, ImageSizesAtAndBeyondTheLimits) {
  // 3 × width + 100 must fit in a signed 32-bit integer: 715827849 is the
  // widest image with a row buffer (2147483647 bytes). The widest ones are
  // run with at most one row and a reader that copies nothing; their writer
  // checks that row 0 (a grid line) was painted from end to end.
  constexpr int32_t kWidest = 715827849;
  const struct {
    const char* name;
    int32_t width, height, result;
  } cases[] = {
      {"0 x 0", 0, 0, 1},
      {"1 x 1", 1, 1, 1},
      {"no columns, 3 rows", 0, 3, 1},
      {"5 columns, no rows", 5, 0, 1},
      {"height -1", 5, -1, 1},
      {"height INT32_MIN", 5, INT32_MIN, 1},
      {"width -1", -1, 5, 0},
      {"width -1, no rows", -1, 0, 0},
      {"width -34 (3 × width + 100 = -2)", -34, 2, 0},
      {"width and height INT32_MIN", INT32_MIN, INT32_MIN, 0},
      {"widest, no rows", kWidest, 0, 1},
      {"widest, negative height", kWidest, -1, 1},
      {"widest, one row", kWidest, 1, 1},
      {"one wider, no rows", kWidest + 1, 0, 0},
      {"one wider, one row", kWidest + 1, 1, 0},
      {"width 1000000000", 1000000000, 1, 0},
      {"width INT32_MAX", INT32_MAX, 1, 0},
  };
  const std::string settings = folder_ + "white\\";
  ASSERT_TRUE(CreateDirectoryA(settings.c_str(), nullptr));
  const FilterSettings white = {255, 254, 253, 16, 16, 0};
  WriteSettingsFile(settings, SettingsFileBytes(white));
  g_lineColour[0] = 253, g_lineColour[1] = 254, g_lineColour[2] = 255;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool wide = c.width > 100000;
    g_copyRows = !wide;
    if (!wide) MakeImage(std::max(c.width, 0), std::max(std::min(c.height, 16), 0));
    EXPECT_EQ(Run(settings.c_str(), c.width, c.height), c.result);
    if (c.result == 0) {
      EXPECT_TRUE(g_calls.empty()) << "the host is not called when there is no row buffer";
      continue;
    }
    ExpectCalls(c.width, c.height);
    if (wide) {
      for (const Call& call : g_calls) {
        if (call.reader) continue;
        EXPECT_TRUE(call.endsPainted) << "row " << call.row << " painted from column 0 to width - 1";
        EXPECT_TRUE(call.tailZero) << "the 100 bytes after the row are untouched";
      }
    } else {
      ExpectGridOver(g_image, white, Background);
      if (c.width == 0) {
        for (const Call& call : g_calls) EXPECT_EQ(call.last, -1);
      }
    }
    ExpectBytes(settings + "wz_qrl.dat", SettingsFileBytes(white));
  }
}

TEST_F(Hostile, SettingsFilesOfEveryLengthFrom0To40Bytes) {
  // Random content, some of it with small spacings so that the grid shows.
  // Before each file, a full one with other random content fills the whole
  // record, so that what a short file leaves alone is never just the defaults.
  uint32_t noise = 0x5EED1234u;
  for (size_t length = 0; length <= 40; ++length) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("file of " + std::to_string(length) + " bytes, round " + std::to_string(round));
      std::vector<uint8_t> full(kSettingsFileSize);
      for (uint8_t& b : full) b = static_cast<uint8_t>(NextTestNoise(&noise));
      full[12] = static_cast<uint8_t>(2 + round), full[13] = full[14] = full[15] = 0;  // cellWidth 2..4
      WriteSettingsFile(folder_, full);
      RunAndExpectGrid(folder_, 23, 19, model_);

      std::vector<uint8_t> bytes(length);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(NextTestNoise(&noise));
      if (round > 0) {
        // cellWidth and cellHeight small: 1..9 (round 1) or -1..-9 (round 2).
        for (size_t field = 3; field <= 4; ++field) {
          const int32_t spacing = static_cast<int32_t>(1 + NextTestNoise(&noise) % 9) * (round == 1 ? 1 : -1);
          for (size_t i = 0; i < 4 && 4 * field + i < length; ++i) {
            bytes[4 * field + i] = static_cast<uint8_t>(static_cast<uint32_t>(spacing) >> (8 * i));
          }
        }
      }
      WriteSettingsFile(folder_, bytes);
      RunAndExpectGrid(folder_, 23, 19, model_);
      ExpectBytes(folder_ + "wz_qrl.dat", bytes);
    }
  }
}

TEST_F(Hostile, ExtremeSpacings) {
  const int32_t spacings[] = {0, 1, -1, INT32_MIN, INT32_MAX};
  for (int32_t spacing : spacings) {
    for (int layout = 0; layout < 3; ++layout) {
      for (int32_t dotted : {0, 1}) {
        const FilterSettings s = {1, 2, 3, layout == 2 ? 5 : spacing, layout == 1 ? 4 : spacing, dotted};
        SCOPED_TRACE("cellWidth " + std::to_string(s.cellWidth) + ", cellHeight " + std::to_string(s.cellHeight) +
                     ", dotted " + std::to_string(dotted));
        const std::vector<uint8_t> bytes = SettingsFileBytes(s);
        WriteSettingsFile(folder_, bytes);
        RunAndExpectGrid(folder_, 33, 17, s);
        ExpectBytes(folder_ + "wz_qrl.dat", bytes);
      }
    }
  }
}

TEST_F(Hostile, DirectoriesWithoutASettingsFileGiveTheDefaults) {
  // First a load that leaves other settings in the DLL, then each directory:
  // the defaults (black 16 × 16, solid) must replace them.
  const FilterSettings other = {255, 255, 255, 3, 5, 1};
  const std::vector<uint8_t> plain = {9, 8, 7};
  ASSERT_TRUE(WriteFileBytes(folder_ + "plain.bin", plain));
  const std::string directories[] = {
      folder_ + "missing\\",
      folder_ + "missing\\deeper\\",
      "Q:\\no such drive\\",
      folder_ + "plain.bin\\",  // names a file, not a folder
      folder_ + "plain.bin",    // "plain.binwz_qrl.dat": no such file
      "",
  };
  for (const std::string& directory : directories) {
    SCOPED_TRACE("directory \"" + directory + "\"");
    WriteSettingsFile(folder_, SettingsFileBytes(other));
    RunAndExpectGrid(folder_, 20, 20, other);
    RunAndExpectGrid(directory, 40, 40, kDefaultSettings);
  }
  ExpectBytes(folder_ + "plain.bin", plain);
  ExpectBytes(folder_ + "wz_qrl.dat", SettingsFileBytes(other));
}

TEST_F(Hostile, DirectoryStringsTooLongForThePathGiveTheDefaults) {
  // 245 characters: the settings path is 255 characters and its terminating
  // zero, and still works. 246 and more must take the defaults and never
  // open a shortened name. Each way of shortening names a file here that holds
  // other settings: the path cut to 255 characters ("...\bbb\wz_qrl.da") or
  // the directory cut to 245 before the name ("...\bbbwz_qrl.dat", beside the
  // folder); the 300-character string begins with the 245-character folder's
  // path and "wz_qrl.dat", so either cut of it names that folder's own file.
  const std::string long245 = MakeFolderOfLength(folder_, 245, 'a');
  const std::string long246 = MakeFolderOfLength(folder_, 246, 'b');
  ASSERT_EQ(long245.size(), 245u) << "could not create a folder of 245 characters";
  ASSERT_EQ(long246.size(), 246u) << "could not create a folder of 246 characters";
  const FilterSettings in245 = {255, 0, 0, 5, 7, 0};
  const FilterSettings in246 = {0, 255, 0, 3, 3, 0};
  const FilterSettings cut246 = {0, 0, 255, 4, 4, 1};
  ASSERT_TRUE(WriteFileBytes(long245 + "wz_qrl.dat", SettingsFileBytes(in245)));
  ASSERT_TRUE(WriteFileBytes(long246 + "wz_qrl.dat", SettingsFileBytes(in246)));
  ASSERT_TRUE(WriteFileBytes(long246 + "wz_qrl.da", SettingsFileBytes(cut246)));
  const std::string besides246 = long246.substr(0, 245) + "wz_qrl.dat";
  ASSERT_TRUE(WriteFileBytes(besides246, SettingsFileBytes(cut246)));
  const std::string long300 = long245 + "wz_qrl.dat\\" + std::string(300 - 245 - 11, 'c');
  ASSERT_EQ(long300.size(), 300u);

  RunAndExpectGrid(long245, 30, 30, in245);
  for (const std::string& directory : {long246, long300, long246 + "x", std::string(1000, 'd')}) {
    SCOPED_TRACE(std::to_string(directory.size()) + " characters");
    RunAndExpectGrid(long245, 30, 30, in245);  // other settings in memory first
    RunAndExpectGrid(directory, 30, 30, kDefaultSettings);
  }

  // A dialog ended with OK saves nowhere for a directory that is too long,
  // and says so.
  ExpectUnsavedMessage(RunOptions(long246, TestOwnerWindow()), long246.substr(0, 245), TestOwnerWindow());
  ExpectUnsavedMessage(RunOptions(long300), long245 + "wz_qrl.dat", nullptr);
  EXPECT_EQ(SortedFolderEntries(long246), (std::vector<std::string>{"wz_qrl.da", "wz_qrl.dat"}));
  EXPECT_EQ(FolderEntries(long245), std::vector<std::string>{"wz_qrl.dat"});
  ExpectBytes(long245 + "wz_qrl.dat", SettingsFileBytes(in245));
  ExpectBytes(long246 + "wz_qrl.dat", SettingsFileBytes(in246));
  ExpectBytes(long246 + "wz_qrl.da", SettingsFileBytes(cut246));
  ExpectBytes(besides246, SettingsFileBytes(cut246));
}

TEST_F(Hostile, AReadOnlySettingsFileIsReadAndNeverReplaced) {
  const FilterSettings s = {10, 20, 30, 6, 4, 1};
  const std::vector<uint8_t> bytes = SettingsFileBytes(s);
  WriteSettingsFile(folder_, bytes);
  ASSERT_TRUE(SetReadOnly(folder_ + "wz_qrl.dat", true));
  RunAndExpectGrid(folder_, 25, 25, s);

  ExpectUnsavedMessage(RunOptions(folder_, TestOwnerWindow()), folder_.substr(0, folder_.size() - 1),
                       TestOwnerWindow());
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"wz_qrl.dat"}) << "no temporary file is left";
  EXPECT_NE(GetFileAttributesA((folder_ + "wz_qrl.dat").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  ExpectBytes(folder_ + "wz_qrl.dat", bytes);
  RunAndExpectGrid(folder_, 25, 25, s);
  ASSERT_TRUE(SetReadOnly(folder_ + "wz_qrl.dat", false));
}

TEST_F(Hostile, ASettingsFileLockedByAnotherHandleGivesTheDefaults) {
  const FilterSettings s = {10, 20, 30, 6, 4, 1};
  const std::vector<uint8_t> bytes = SettingsFileBytes(s);
  WriteSettingsFile(folder_, bytes);
  RunAndExpectGrid(folder_, 25, 25, s);

  HANDLE lock = LockExclusively(folder_ + "wz_qrl.dat");
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  RunAndExpectGrid(folder_, 25, 25, kDefaultSettings);  // cannot be opened: the defaults
  // Cannot be written: nothing saved, and the user is told.
  ExpectUnsavedMessage(RunOptions(folder_, TestOwnerWindow()), folder_.substr(0, folder_.size() - 1),
                       TestOwnerWindow());
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"wz_qrl.dat"}) << "no temporary file is left";
  CloseHandle(lock);

  ExpectBytes(folder_ + "wz_qrl.dat", bytes);
  RunAndExpectGrid(folder_, 25, 25, s);
}

// A settings file that another program holds open sharing reading and
// writing (as the C runtime opens files) is read, and OK saves into it in
// place: no message, nothing else in the folder (no temporary file, no
// "rf*.tmp" of Wine's ReplaceFileA), in a folder that takes new files and in
// one that takes none.
TEST_F(Hostile, ASettingsFileHeldOpenBySharingProgramIsSavedInPlace) {
  const FilterSettings inFile = {10, 20, 30, 1, 4, 1};  // the dialog clamps cellWidth 1 to 2
  const FilterSettings saved = {10, 20, 30, 2, 4, 1};
  for (const bool immutable : {false, true}) {
    SCOPED_TRACE(immutable ? "a folder that takes no new file" : "a folder that takes new files");
    UnwritableFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string file = folder.path() + "wz_qrl.dat";
    ASSERT_TRUE(WriteFileBytes(file, SettingsFileBytes(inFile)));
    const HANDLE holder = HoldSharingReadAndWrite(file);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    if (immutable) {
      ASSERT_TRUE(folder.Lock()) << "chattr +i " << folder.path();
    }

    const MessageBoxSeen box = RunOptions(folder.path(), TestOwnerWindow());
    EXPECT_EQ(box.count, 0) << box.text;
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"wz_qrl.dat"});
    ExpectBytes(file, SettingsFileBytes(saved));
    RunAndExpectGrid(folder.path(), 25, 25, saved);
    CloseHandle(holder);
    EXPECT_TRUE(folder.Unlock());
  }
}

// Code page 932 characters whose second byte is 0x5C, the byte of '\\'.
#define OMOTE "\x95\x5C"  // 表
#define SO "\x83\x5C"     // ソ
#define NOU "\x94\x5C"    // 能

// Folder names whose characters end in the byte of '\\': FilterProc reads and
// FilterOption writes the settings file that the directory string names, with
// "wz_qrl.dat" appended directly, and nothing mistakes a second byte for a
// separator (which would put the temporary file, or the file itself, in
// another folder, or save nothing).
TEST_F(Hostile, FolderNamesWithDoubleByteCharactersEndingIn5C) {
  struct Holds {
    const char* folder;  // under the test folder
    std::vector<std::string> entries;
  };
  const struct {
    const char* name;
    std::vector<std::string> folders;  // made under the test folder, in this order
    const char* directory;             // the host's string, under the test folder
    std::vector<Holds> after;          // what each folder holds at the end
  } cases[] = {
      {"表\\", {OMOTE "\\"}, OMOTE "\\", {{"", {OMOTE}}, {OMOTE "\\", {"wz_qrl.dat"}}}},
      {"ソ能\\", {SO NOU "\\"}, SO NOU "\\", {{"", {SO NOU}}, {SO NOU "\\", {"wz_qrl.dat"}}}},
      {"a表\\能b\\",
       {"a" OMOTE "\\", "a" OMOTE "\\" NOU "b\\"},
       "a" OMOTE "\\" NOU "b\\",
       {{"", {"a" OMOTE}}, {"a" OMOTE "\\", {NOU "b"}}, {"a" OMOTE "\\" NOU "b\\", {"wz_qrl.dat"}}}},
      // The file is 表wz_qrl.dat in the test folder; there is no folder 表.
      {"表, without a closing separator", {}, OMOTE, {{"", {OMOTE "wz_qrl.dat"}}}},
      {"能\\ソ, without a closing separator",
       {NOU "\\"},
       NOU "\\" SO,
       {{"", {NOU}}, {NOU "\\", {SO "wz_qrl.dat"}}}},
  };
  const FilterSettings inFile = {40, 50, 60, 1, 300, 1};  // the dialog clamps the spacings to 2 and 256
  const FilterSettings clamped = {40, 50, 60, 2, 256, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = MakeTestFolder();
    ASSERT_FALSE(base.empty());
    for (const std::string& folder : c.folders) {
      ASSERT_TRUE(CreateDirectoryA((base + folder).c_str(), nullptr)) << GetLastError();
    }
    const std::string directory = base + c.directory;
    const std::string file = directory + "wz_qrl.dat";

    RunAndExpectGrid(directory, 20, 20, kDefaultSettings);
    ASSERT_TRUE(WriteFileBytes(file, SettingsFileBytes(inFile)));
    RunAndExpectGrid(directory, 20, 20, inFile);

    const MessageBoxSeen box = RunOptions(directory, TestOwnerWindow());
    EXPECT_EQ(box.count, 0) << box.text;
    ExpectBytes(file, SettingsFileBytes(clamped));
    RunAndExpectGrid(directory, 20, 20, clamped);

    // Without a file, OK creates it with the defaults that the load gave.
    ASSERT_TRUE(DeleteFileA(file.c_str()));
    EXPECT_EQ(RunOptions(directory).count, 0);
    ExpectBytes(file, SettingsFileBytes(kDefaultSettings));
    for (const Holds& holds : c.after) {
      EXPECT_EQ(SortedFolderEntries(base + holds.folder), holds.entries) << "in \"" << holds.folder << "\"";
    }
    RemoveTestFolder(base);
  }
}

// A folder that takes no new file, as an editor's folder in a protected
// place whose installer made the settings file writable: with a writable
// settings file, OK still saves (in place, cut to 24 bytes); without one, or
// with a read-only one, the user is told which folder the settings could not
// be saved in, and nothing changes. Cancel saves nothing and says nothing.
TEST_F(Hostile, AFolderThatTakesNoNewFile) {
  enum File { kNoFile, kWritableFile, kReadOnlyFile };
  const struct {
    const char* name;
    File file;
    const char* below;  // the directory string below the folder
    WPARAM ending;
    bool toHostWindow;  // the host passes a window, or none
    bool saved;
  } cases[] = {
      {"a writable file", kWritableFile, "", IDOK, true, true},
      {"no file", kNoFile, "", IDOK, true, false},
      {"no file, no host window", kNoFile, "", IDOK, false, false},
      {"a read-only file", kReadOnlyFile, "", IDOK, true, false},
      // The settings file would be 表wz_qrl.dat in the folder itself.
      {"no file, the string ending in 表", kNoFile, OMOTE, IDOK, true, false},
      {"no file, Cancel", kNoFile, "", IDCANCEL, true, false},
  };
  // 30 bytes: a save leaves 24. The dialog clamps cellWidth 1 to 2.
  std::vector<uint8_t> old = SettingsFileBytes({7, 8, 9, 1, 20, 0});
  old.insert(old.end(), {1, 2, 3, 4, 5, 6});
  const FilterSettings saved = {7, 8, 9, 2, 20, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnwritableFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string directory = folder.path() + c.below;
    const std::string file = directory + "wz_qrl.dat";
    if (c.file != kNoFile) {
      ASSERT_TRUE(WriteFileBytes(file, old));
    }
    if (c.file == kReadOnlyFile) {
      ASSERT_TRUE(SetReadOnly(file, true));
    }
    ASSERT_TRUE(folder.Lock()) << "chattr +i " << folder.path();
    const std::vector<std::string> before = SortedFolderEntries(folder.path());

    HWND host = c.toHostWindow ? TestOwnerWindow() : nullptr;
    const MessageBoxSeen box = RunOptions(directory, host, c.ending);
    if (c.saved || c.ending != IDOK) {
      EXPECT_EQ(box.count, 0) << box.text;
    } else {
      // The folder without its closing backslash, whatever follows it.
      ExpectUnsavedMessage(box, folder.path().substr(0, folder.path().size() - 1), host);
    }
    EXPECT_EQ(SortedFolderEntries(folder.path()), before);
    if (c.file != kNoFile) ExpectBytes(file, c.saved ? SettingsFileBytes(saved) : old);
    if (c.file == kReadOnlyFile) {
      EXPECT_NE(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    }
    FilterSettings next = kDefaultSettings;
    if (c.file != kNoFile) ApplySettingsBytes(&next, c.saved ? SettingsFileBytes(saved).data() : old.data(), 24);
    RunAndExpectGrid(directory, 25, 25, next);
    EXPECT_TRUE(folder.Unlock());
    if (c.file == kReadOnlyFile) SetReadOnly(file, false);
  }
}

}  // namespace
