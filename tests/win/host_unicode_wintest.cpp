// qrlhost with file and folder names in any script, under the Japanese
// locale (code page 932) and under C.UTF-8 (code page 1252): every name the
// file system takes works, whichever of them the ANSI code page can spell.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_support.h"
#include "hostile_support.h"
#include "plugin/grid.h"
#include "settings/settings.h"

namespace {

uint32_t Plain(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 9) << 16 | static_cast<uint32_t>(y * 9) << 8 | 60u; }

// The names: one that code page 932 cannot spell, one that code page 1252
// cannot, one ending in 表 (whose second byte in code page 932 is 0x5C, the
// backslash), one that no ANSI code page has (a character outside the
// 16-bit plane), and plain ASCII with spaces.
const wchar_t* const kNames[] = {L"caf\x00E9", L"\x5199\x771F", L"\x6642\x523B\x8868", L"\xD83D\xDCF7 photo",
                                 L"plain name"};

struct Locale {
  const char* name;
  unsigned codePage;
};
const Locale kLocales[] = {{"ja_JP.UTF-8", 932}, {"C.UTF-8", 1252}};

HostRun RunIn(const Locale& locale, const std::vector<std::wstring>& arguments) {
  return RunHostFromShell(arguments, locale.name);
}

TEST(HostUnicode, EachLocaleGivesItsOwnCodePage) {
  for (const Locale& locale : kLocales) {
    const HostRun run = RunIn(locale, {L"--version"});
    ASSERT_EQ(run.exitCode, 0u) << locale.name << ": " << run.err;
    EXPECT_NE(run.out.find("code page " + std::to_string(locale.codePage)), std::string::npos)
        << locale.name << ": " << run.out;
  }
}

TEST(HostUnicode, AnyNameWorksForInputOutputAndSettingsFolder) {
  const FilterSettings white = {255, 255, 255, 4, 4, 0};
  for (const Locale& locale : kLocales) {
    for (const wchar_t* name : kNames) {
      const std::string shown = std::string(locale.name) + " " + Utf8(name);
      HostTestFolder folder(std::wstring(L" ") + name);
      ASSERT_FALSE(folder.path().empty()) << shown;
      const std::wstring settings = folder / name;
      ASSERT_TRUE(CreateDirectoryW(settings.c_str(), nullptr)) << shown;
      ASSERT_TRUE(WriteBytes(settings + L"\\wz_qrl.dat", SettingsFileBytes(white))) << shown;
      const std::wstring in = folder / (std::wstring(name) + L".jpg");
      const std::wstring out = folder / (std::wstring(name) + L"-out.png");
      ASSERT_TRUE(WriteBytes(in, EncodePicture(MakePicture(20, 12, Plain), ImageKind::kJpeg, false))) << shown;
      const HostRun run = RunIn(locale, {L"apply", in, L"-o", out, L"--dir", settings});
      ASSERT_EQ(run.exitCode, 0u) << shown << ": " << run.err;
      EXPECT_NE(run.err.find("wrote " + Utf8(out)), std::string::npos) << shown << ": names in UTF-8: " << run.err;
      const std::vector<std::wstring> entries = folder.Entries();
      EXPECT_NE(std::find(entries.begin(), entries.end(), std::wstring(name) + L"-out.png"), entries.end())
          << shown << ": the output's name";
      const Picture picture = ReadPicture(out);
      ASSERT_TRUE(picture.ok) << shown;
      EXPECT_EQ(picture.At(4, 1)[0], 255) << shown << ": the grid of the settings in the folder";
      EXPECT_EQ(picture.At(4, 1)[2], 255) << shown;

      // Messages about such files name them rightly too.
      const HostRun refused = RunIn(locale, {L"apply", in, L"-o", out});
      EXPECT_EQ(refused.exitCode, 1u) << shown;
      EXPECT_NE(refused.err.find("will not overwrite " + Utf8(out) + " (use -y)"), std::string::npos)
          << shown << ": " << refused.err;
    }
  }
}

}  // namespace
