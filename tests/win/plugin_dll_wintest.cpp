// WZ_QRL.dll loaded the way a host loads it: LoadLibrary, entries by ordinal,
// the row callbacks recorded call by call.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which psapi.h needs.
#include <psapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostile_support.h"
#include "plugin_host_support.h"
#include "settings/settings.h"
#include "wine_support.h"

namespace {

struct Call {
  bool reader;
  int32_t row, first, last, fifth;
  uint8_t* buffer;
};

// The host's side: an image of BGR rows and a log of every callback call.
std::vector<Call> g_calls;
std::vector<std::vector<uint8_t>> g_image;

uint8_t Background(int32_t x, int32_t y, int channel) { return static_cast<uint8_t>(7 * x + 13 * y + 50 * channel + 1); }

int32_t WINAPI Reader(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t fifth) {
  g_calls.push_back({true, row, first, last, fifth, buffer});
  if (row >= 0 && row < static_cast<int32_t>(g_image.size()) && last >= first) {
    memcpy(buffer, g_image[row].data() + 3 * first, 3 * static_cast<size_t>(last - first + 1));
  }
  return 0;
}

int32_t WINAPI Writer(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t fifth) {
  g_calls.push_back({false, row, first, last, fifth, buffer});
  if (row >= 0 && row < static_cast<int32_t>(g_image.size()) && last >= first) {
    memcpy(g_image[row].data() + 3 * first, buffer, 3 * static_cast<size_t>(last - first + 1));
  }
  return 12345;
}

class Plugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadPlugin();
    ASSERT_NE(module_, nullptr) << "LoadLibrary(WZ_QRL.dll) failed: " << GetLastError();
    getTitle_ = FindFilterEntry<FilterGetTitleEntry>(module_, kFilterGetTitleOrdinal);
    proc_ = FindFilterEntry<FilterProcEntry>(module_, kFilterProcOrdinal);
  }
  void SetUp() override {
    ASSERT_NE(proc_, nullptr);
    folder_ = MakeTestFolder();
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { RemoveTestFolder(folder_); }

  void MakeImage(int32_t width, int32_t height) { g_image = HostPicture(width, height, Background); }

  int32_t Run(int32_t width, int32_t height) { return RunIn(folder_, width, height); }

  int32_t RunIn(const std::string& directory, int32_t width, int32_t height) {
    g_calls.clear();
    return RunFilterProc(proc_, width, height, Reader, Writer, directory.c_str());
  }

  void WriteSettings(const FilterSettings& s) {
    ASSERT_TRUE(WriteFileBytes(folder_ + "wz_qrl.dat", SettingsFileBytes(s)));
  }

  // Every pixel is the line colour where the rule says so and the host's
  // own bytes elsewhere.
  static void ExpectGrid(const FilterSettings& s) { ExpectGridOver(g_image, s, Background); }

  // The calls a host must see: for each row in ascending order the reader,
  // then the writer, first column 0, last width - 1, one buffer, fifth -1.
  void ExpectCalls(int32_t width, int32_t height) {
    ASSERT_EQ(g_calls.size(), 2 * static_cast<size_t>(height));
    for (size_t i = 0; i < g_calls.size(); ++i) {
      const Call& c = g_calls[i];
      EXPECT_EQ(c.reader, i % 2 == 0) << "call " << i;
      EXPECT_EQ(c.row, static_cast<int32_t>(i / 2)) << "call " << i;
      EXPECT_EQ(c.first, 0) << "call " << i;
      EXPECT_EQ(c.last, width - 1) << "call " << i;
      EXPECT_EQ(c.fifth, -1) << "call " << i;
      EXPECT_EQ(c.buffer, g_calls[0].buffer) << "call " << i;
    }
  }

  static HMODULE module_;
  static FilterGetTitleEntry getTitle_;
  static FilterProcEntry proc_;
  std::string folder_;
};

HMODULE Plugin::module_ = nullptr;
FilterGetTitleEntry Plugin::getTitle_ = nullptr;
FilterProcEntry Plugin::proc_ = nullptr;

const IMAGE_NT_HEADERS* Headers(HMODULE module) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

TEST_F(Plugin, ExportsTheEntriesAtTheirOrdinals) {
  const auto* base = reinterpret_cast<const uint8_t*>(module_);
  const IMAGE_DATA_DIRECTORY& entry = Headers(module_)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(entry.VirtualAddress, 0u);
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  EXPECT_STREQ(reinterpret_cast<const char*>(base + exports->Name), "WZ_QRL.dll");
  EXPECT_EQ(exports->Base, 1u);

  const struct {
    int ordinal;
    const char* name;
  } named[] = {{1, "FilterGetTitle"}, {2, "FilterProc"}, {3, "FilterOption"}, {10, "DllMain"}};
  for (const auto& n : named) {
    FARPROC byOrdinal = GetProcAddress(module_, MAKEINTRESOURCEA(n.ordinal));
    EXPECT_NE(byOrdinal, nullptr) << "ordinal " << n.ordinal;
    EXPECT_EQ(byOrdinal, GetProcAddress(module_, n.name)) << n.name;
  }
  for (int ordinal = 4; ordinal <= 9; ++ordinal) {
    EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)), nullptr) << "ordinal " << ordinal;
  }
  EXPECT_EQ(exports->NumberOfNames, 4u);
}

TEST_F(Plugin, ImportsOnlySystemLibraries) {
  const auto* base = reinterpret_cast<const uint8_t*>(module_);
  const IMAGE_DATA_DIRECTORY& entry = Headers(module_)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  ASSERT_NE(entry.VirtualAddress, 0u);
  const char* allowed[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};
  int count = 0;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + entry.VirtualAddress); d->Name != 0; ++d) {
    const char* name = reinterpret_cast<const char*>(base + d->Name);
    bool ok = false;
    for (const char* a : allowed) ok = ok || _stricmp(a, name) == 0;
    EXPECT_TRUE(ok) << "imports " << name;
    ++count;
  }
  EXPECT_GT(count, 0);
}

TEST_F(Plugin, CarriesTheJapaneseTextsAsResources) {
  wchar_t title[16] = {};
  ASSERT_EQ(LoadStringW(module_, 100, title, 16), 3);
  EXPECT_EQ(std::wstring(title), std::wstring(L"\u30EB\u30E1\u30AB"));
  for (const char* name : {"qrldlg", "colorseldlg"}) {
    EXPECT_NE(FindResourceA(module_, name, MAKEINTRESOURCEA(5)), nullptr) << name;  // RT_DIALOG
  }
}

TEST_F(Plugin, TitleIsSevenBytesOfCodePage932) {
  ASSERT_NE(getTitle_, nullptr);
  char title[16];
  memset(title, 0x7F, sizeof title);
  int32_t first = 0, second = 0;
  EXPECT_EQ(getTitle_(nullptr, title, &first, &second), 1);
  const char expected[8] = {'\x83', '\x8B', '\x83', '\x81', '\x83', '\x4A', '\0', '\x7F'};
  EXPECT_EQ(0, memcmp(title, expected, sizeof expected)) << "7 bytes written, the 8th untouched";
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 10);
}

TEST_F(Plugin, DefaultsDrawBlackSixteenPixelCells) {
  MakeImage(33, 33);
  EXPECT_EQ(Run(33, 33), 1);
  ExpectCalls(33, 33);
  ExpectGrid(kDefaultSettings);
  EXPECT_FALSE(FileExists(folder_ + "wz_qrl.dat")) << "filtering never writes the settings";
}

TEST_F(Plugin, ReadsTheSettingsFileAtEveryCall) {
  const FilterSettings white = {255, 255, 255, 10, 20, 1};
  WriteSettings(white);
  MakeImage(41, 45);
  EXPECT_EQ(Run(41, 45), 1);
  ExpectCalls(41, 45);
  ExpectGrid(white);

  const FilterSettings orange = {255, 128, 0, 3, 4, 0};
  WriteSettings(orange);
  MakeImage(41, 45);
  EXPECT_EQ(Run(41, 45), 1);
  ExpectGrid(orange);

  ASSERT_TRUE(DeleteFileA((folder_ + "wz_qrl.dat").c_str()));
  MakeImage(41, 45);
  EXPECT_EQ(Run(41, 45), 1);
  ExpectGrid(kDefaultSettings);
}

TEST_F(Plugin, SpacingsAsAFileHoldsThem) {
  const struct {
    FilterSettings file;
    FilterSettings drawn;
  } cases[] = {
      {{0, 0, 255, -3, -4, 0}, {0, 0, 255, 3, 4, 0}},
      // Only the last byte of the file set: dotted all the same (the record
      // before held zeros there).
      {{4, 5, 6, 3, 3, 0x01000000}, {4, 5, 6, 3, 3, 1}},
      {{9, 9, 9, 5, 6, 7}, {9, 9, 9, 5, 6, 1}},
      {{1, 2, 3, 0, 0, 0}, {1, 2, 3, 0, 0, 0}},
      {{1, 2, 3, INT32_MIN, INT32_MAX, 1}, {1, 2, 3, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    WriteSettings(c.file);
    MakeImage(23, 19);
    EXPECT_EQ(Run(23, 19), 1);
    ExpectGrid(c.drawn);
  }
}

TEST_F(Plugin, ZeroWidthStillHandsEveryRowBack) {
  MakeImage(0, 3);
  EXPECT_EQ(Run(0, 3), 1);
  ExpectCalls(0, 3);
}

TEST_F(Plugin, NoRowsNoCalls) {
  for (int32_t height : {0, -1, INT32_MIN}) {
    EXPECT_EQ(Run(10, height), 1) << height;
    EXPECT_TRUE(g_calls.empty()) << height;
  }
}

TEST_F(Plugin, NoBufferForWidthsThatCannotBeSized) {
  for (int32_t width : {-1, -33, INT32_MIN, 715827850, INT32_MAX}) {
    EXPECT_EQ(Run(width, 5), 0) << width;
    EXPECT_TRUE(g_calls.empty()) << width;
  }
}

// The process's private memory (committed and not shared), in bytes: the
// commit charge, PagefileUsage, which Windows reports as PrivateUsage too
// and Wine fills where it leaves PrivateUsage at 0.
SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PagefileUsage;
}

// Every call gives its row buffer back: 2000 calls on rows of 8000 pixels,
// whose buffers (24100 bytes each) would add up to 48 MB if kept, leave the
// process's private memory within 8 MB of where it was after the first calls.
TEST_F(Plugin, ManyCallsGiveEveryRowBufferBack) {
  constexpr int32_t kWidth = 8000;
  constexpr int kCalls = 2000;
  constexpr SIZE_T kBound = 8u << 20;
  MakeImage(kWidth, 1);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Run(kWidth, 1), 1);
  const SIZE_T before = PrivateBytes();
  ASSERT_NE(before, 0u) << "K32GetProcessMemoryInfo failed: " << GetLastError();
  for (int i = 0; i < kCalls; ++i) ASSERT_EQ(Run(kWidth, 1), 1) << "call " << i;
  const SIZE_T after = PrivateBytes();
  EXPECT_LT(after, before + kBound) << "private memory grew from " << before << " to " << after << " bytes over "
                                    << kCalls << " calls";
  ExpectCalls(kWidth, 1);
}

TEST_F(Plugin, TooLongADirectoryTakesTheDefaults) {
  WriteSettings({255, 255, 255, 3, 3, 0});
  MakeImage(20, 20);
  // The same folder named by a string too long for the path buffer: the
  // settings file is never looked for under a shortened name.
  std::string longName = folder_;
  while (longName.size() < 300) longName += ".\\";
  EXPECT_EQ(RunIn(longName, 20, 20), 1);
  ExpectGrid(kDefaultSettings);
}

}  // namespace
