// qrlhost, the stand-in host, run as a user runs it: its verbs, help and
// exit codes, what it refuses to overwrite, the grid the flags and settings
// files ask for, and the settings dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host_support.h"
#include "hostile_support.h"
#include "plugin/grid.h"
#include "settings/settings.h"
#include "wine_support.h"

namespace {

// For the 40 × 30 input every channel stays within its byte, so no term carries into the next one:
// at the far corner (39, 29) red is 100 + 39 + 29 = 168, green 8 * 29 = 232 and blue 6 * 39 = 234.
// Red is at least 100, so a kept pixel is never black and can't pass for a line of the default
// grid. A larger picture would need these limits worked out again.
uint32_t Gradient(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>(100 + x + y) << 16 | static_cast<uint32_t>(8 * y) << 8 |
         static_cast<uint32_t>(6 * x);
}

// A 40 × 30 PNG of Gradient, as the input of most cases.
std::vector<uint8_t> InputPng() { return EncodePicture(MakePicture(40, 30, Gradient), ImageKind::kPng, false); }

// Checks every pixel of `path`: the line colour of `settings` where the grid
// rule selects it, the input's Gradient elsewhere; stops at the first wrong one.
void ExpectGrid(const std::wstring& path, const FilterSettings& settings, const std::string& name) {
  // The ASSERT macros return from this helper only. The calling test carries on after a failure
  // here, so a caller can't rely on the picture having been right.
  const Picture out = ReadPicture(path);
  ASSERT_TRUE(out.ok) << name << ": cannot read the output back";
  ASSERT_EQ(out.width, 40) << name;
  ASSERT_EQ(out.height, 30) << name;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const uint32_t was = Gradient(x, y);
      const bool grid = IsGridPixel(x, y, settings);
      // The order is blue, green, red, the byte order in which Picture holds a pixel. Only these
      // three bytes are compared, so a difference in the fourth byte goes unnoticed. At (2, 3) a
      // kept pixel must read 12, 24, 105.
      const uint8_t want[3] = {grid ? static_cast<uint8_t>(settings.blue) : static_cast<uint8_t>(was),
                               grid ? static_cast<uint8_t>(settings.green) : static_cast<uint8_t>(was >> 8),
                               grid ? static_cast<uint8_t>(settings.red) : static_cast<uint8_t>(was >> 16)};
      ASSERT_EQ(0, memcmp(out.At(x, y), want, 3))
          << name << ": pixel (" << x << ", " << y << ") " << (grid ? "should be a line" : "should be kept")
          << "; cells " << settings.cellWidth << " x " << settings.cellHeight << ", dotted " << settings.dotted;
    }
  }
}

std::vector<uint8_t> SettingsBytes(const FilterSettings& settings) { return SettingsFileBytes(settings); }

int PrivateFoldersLeft() { return static_cast<int>(PrivateSettingsFolders().size()); }

// Counts line ends, not lines of text: a last line without its newline is not counted. A check for
// one line therefore also requires that the message ends in a newline.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(HostCommandLine, HelpAndVersionGoToStdoutWithExitZero) {
  const struct {
    std::vector<std::wstring> arguments;
    const char* says;
  } cases[] = {
      {{L"--help"}, "qrlhost VERB"},       {{L"-h"}, "apply"},
      {{L"help"}, "qrlhost VERB"},                 {{L"help", L"apply"}, "qrlhost apply [OPTIONS] INPUT -o OUTPUT"},
      {{L"apply", L"--help"}, "--max-pixels"}, {{L"apply", L"-h"}, "--background"},
      {{L"demo", L"-h"}, "qrlhost demo [OPTIONS] OUTPUT"}, {{L"options", L"--help"}, "--dir"},
      {{L"--version"}, "qrlhost 1."},
  };
  for (const auto& c : cases) {
    const std::string shown = Utf8(c.arguments.back());
    const HostRun run = RunHost(c.arguments);
    EXPECT_EQ(run.exitCode, 0u) << shown << ": " << run.err;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << shown << ": " << run.out;
    // Text mode in the Windows C runtime writes each LF as CR LF, so a single CR here would show
    // that the redirected output went through it.
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << shown << ": LF line ends when redirected";
    EXPECT_TRUE(run.err.empty()) << shown << ": " << run.err;
  }
}

TEST(HostCommandLine, UsageErrorsExitTwoWithWhereToFindHelp) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in.png";
  ASSERT_TRUE(WriteBytes(in, InputPng()));
  // Each case names a fragment of the message proper and the exact help line that must follow it.
  // An error in the arguments of a known verb points to that verb's help; a missing or unknown
  // verb points to the general help.
  const struct {
    std::vector<std::wstring> arguments;
    const char* says;
    const char* help;
  } cases[] = {
      {{L"apply", in}, "-o OUTPUT", "see 'qrlhost help apply'"},
      {{L"apply", in, L"-o", folder / L"out.heic"}, ".png .jpg .jpeg .bmp .tif .tiff .gif .webp .avif", "see 'qrlhost help apply'"},
      {{L"apply", in, L"-o", folder / L"out.png", L"--cell", L"1"}, "2 to 256", "see 'qrlhost help apply'"},
      {{L"apply", in, L"-o", folder / L"out.png", L"--colour=purplish"}, "#RRGGBB", "see 'qrlhost help apply'"},
      {{L"apply", in, L"-o", folder / L"out.png", L"--frobnicate"}, "--frobnicate", "see 'qrlhost help apply'"},
      {{L"demo"}, "OUTPUT", "see 'qrlhost help demo'"},
      {{}, "no verb", "see 'qrlhost help'"},
      {{L"paint"}, "unknown verb 'paint'", "see 'qrlhost help'"},
  };
  for (const auto& c : cases) {
    // The case without a verb has no last argument, and calling back() on an empty vector is
    // undefined, so it gets a label of its own.
    const std::string shown = c.arguments.empty() ? "(none)" : Utf8(c.arguments.back());
    const HostRun run = RunHost(c.arguments);
    EXPECT_EQ(run.exitCode, 2u) << shown << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << shown << ": " << run.err;
    EXPECT_EQ(Lines(run.err), 2) << shown << ": " << run.err;
    // The newline in front means the help line can't be the first one. Together with the count of
    // two line ends above, this fixes the layout: one line of message, then the help line, then
    // nothing.
    EXPECT_NE(run.err.find(std::string("\n") + c.help + "\n"), std::string::npos) << shown << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << shown;
  }
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"in.png"}) << "a usage error writes nothing";
}

// The cases where a careless host destroys a file: every one leaves the
// files exactly as they were.
TEST(HostDataLoss, NothingIsOverwrittenThatWasNotAskedFor) {
  HostTestFolder folder;
  const std::wstring photo = folder / L"photo.png";
  const std::wstring out = folder / L"out.png";
  const std::vector<uint8_t> photoBytes = InputPng();
  // The 5 × 5 picture differs from the photo in size as well as in content, so an output rewritten
  // from the photo can't match these bytes by chance.
  const std::vector<uint8_t> outBytes = EncodePicture(MakePicture(5, 5, Gradient), ImageKind::kPng, false);
  ASSERT_TRUE(WriteBytes(photo, photoBytes));
  ASSERT_TRUE(WriteBytes(out, outBytes));
  const std::wstring link = folder / L"hard-link.png";
  // A hard link is a second directory entry for the same file. No comparison of path strings,
  // however well normalised, can tell that the two names meet, so this case needs the host to
  // compare the identity of the files.
  ASSERT_TRUE(CreateHardLinkW(link.c_str(), photo.c_str(), nullptr));
  wchar_t shortName[MAX_PATH] = {};
  const std::wstring longName = folder / L"a long photo name.png";
  ASSERT_TRUE(WriteBytes(longName, photoBytes));
  // The file must exist before this call, because GetShortPathNameW looks the name up on disk and
  // returns 0 when it fails.
  ASSERT_GT(GetShortPathNameW(longName.c_str(), shortName, MAX_PATH), 0u);
  const std::wstring folderName = folder.path().substr(0, folder.path().size() - 1);
  const std::wstring parentSpelling = folderName + L"\\..\\" + folderName.substr(folderName.find_last_of(L'\\') + 1) +
                                      L"\\photo.png";
  // Exit code 2 stands for a command line that is wrong in itself, 1 for one that is well formed
  // but refused. The cases that name the input as output pass -y, so they show that -y does not
  // lift that refusal.
  const struct {
    const char* name;
    std::vector<std::wstring> arguments;
    DWORD exitCode;
    const char* says;
  } cases[] = {
      {"the output forgotten", {L"apply", photo}, 2, "-o OUTPUT"},
      {"an existing output without -y", {L"apply", photo, L"-o", out}, 1, "will not overwrite"},
      {"the input as its own output", {L"apply", photo, L"-o", photo, L"-y"}, 1, "it is the input file itself"},
      {"the input through ..", {L"apply", photo, L"-o", parentSpelling, L"-y"}, 1, "it is the input file itself"},
      {"the input in capitals", {L"apply", photo, L"-o", folder / L"PHOTO.PNG", L"-y"}, 1, "it is the input file itself"},
      {"the input with slashes", {L"apply", photo, L"-o", folderName + L"/photo.png", L"-y"}, 1, "it is the input file itself"},
      {"the input by its short name", {L"apply", longName, L"-o", shortName, L"-y"}, 1, "it is the input file itself"},
      {"the input through a hard link", {L"apply", photo, L"-o", link, L"-y"}, 1, "it is the input file itself"},
      {"the demo onto an existing file", {L"demo", out}, 1, "will not overwrite"},
  };
  for (const auto& c : cases) {
    const HostRun run = RunHost(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    // Both files are read back after each case and not once at the end, so a failure names the
    // case that did the damage.
    std::vector<uint8_t> now;
    EXPECT_TRUE(ReadBytes(photo, &now) && now == photoBytes) << c.name << ": photo.png changed";
    EXPECT_TRUE(ReadBytes(out, &now) && now == outBytes) << c.name << ": out.png changed";
    // Vectors compare element by element, so the names must stand in the order in which Entries
    // returns them, here alphabetical. An extra file, such as a temporary one, fails the
    // comparison too.
    EXPECT_EQ(folder.Entries(), (std::vector<std::wstring>{L"a long photo name.png", L"hard-link.png", L"out.png",
                                                           L"photo.png"}))
        << c.name << " left a file behind";
  }
  EXPECT_NE(RunHost({L"apply", photo, L"-o", out}).err.find("will not overwrite " + Utf8(out) + " (use -y)"),
            std::string::npos)
      << "the message names the output as it was given";

  // This run has to come last, since it really changes out.png, which the loop above compares with
  // its first contents. The folder given with --dir holds no wz_qrl.dat, so the default grid is
  // expected.
  const HostRun replaced = RunHost({L"apply", photo, L"-o", out, L"-y", L"--dir", folder.path()});
  ASSERT_EQ(replaced.exitCode, 0u) << replaced.err;
  ExpectGrid(out, kDefaultSettings, "-y replaces the output");
  EXPECT_EQ(folder.Entries().size(), 4u) << "no temporary file is left";
}

// chattr +i: the folder takes no new file while its files stay writable. A
// host that wrote into the output directly would succeed and damage it.
TEST(HostDataLoss, AnOutputIsOnlyEverReplacedWhole) {
  HostTestFolder folder;
  const std::wstring photo = folder / L"photo.png";
  const std::wstring out = folder / L"out.png";
  ASSERT_TRUE(WriteBytes(photo, InputPng()));
  const std::vector<uint8_t> outBytes = EncodePicture(MakePicture(5, 5, Gradient), ImageKind::kPng, false);
  ASSERT_TRUE(WriteBytes(out, outBytes));
  // The shell needs the Unix spelling of the folder. Wine's kernel32 exports a function for it,
  // which real Windows lacks. It returns a string from the process heap that the caller must free,
  // hence the copy into unixFolder before HeapFree. Three bytes for each UTF-16 unit are enough
  // for UTF-8.
  char unixFolder[MAX_PATH * 3] = {};
  typedef char*(__cdecl * UnixName)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  ASSERT_NE(unixName, nullptr);
  char* name = unixName(folder.path().c_str());
  ASSERT_NE(name, nullptr);
  snprintf(unixFolder, sizeof unixFolder, "%s", name);
  HeapFree(GetProcessHeap(), 0, name);
  const std::string quoted = std::string("'") + unixFolder + "'";
  ASSERT_EQ(RunShell("chattr +i " + quoted), 0) << "chattr +i needs root and a file system that has it";
  const HostRun run = RunHost({L"apply", photo, L"-o", out, L"-y", L"--dir", folder.path()});
  // The flag is taken off before any check of the run. Nothing between the two chattr calls may
  // return early, or the folder would stay immutable and its files could not be deleted when the
  // test ends.
  const int undone = RunShell("chattr -i " + quoted);
  EXPECT_EQ(undone, 0);
  EXPECT_EQ(run.exitCode, 1u) << run.err;
  EXPECT_NE(run.err.find("cannot write " + Utf8(out)), std::string::npos) << run.err;
  std::vector<uint8_t> now;
  EXPECT_TRUE(ReadBytes(out, &now) && now == outBytes) << "the output was damaged";
  EXPECT_EQ(folder.Entries(), (std::vector<std::wstring>{L"out.png", L"photo.png"}));

  // The flag is gone by now, so this failure can only come from the missing folders: the host
  // doesn't create them. It is a failure while running and not a usage error, so the exit code is
  // 1 and no help line follows.
  const HostRun missing = RunHost({L"apply", photo, L"-o", folder / L"no\\such\\folder\\out.png"});
  EXPECT_EQ(missing.exitCode, 1u);
  EXPECT_NE(missing.err.find("cannot write"), std::string::npos) << missing.err;
  EXPECT_EQ(Lines(missing.err), 1) << missing.err;
}

// Which grid the plug-in paints, from the flags, --settings and the settings
// folder, in that order; apply never writes a settings file.
TEST(HostGrid, FlagsThenSettingsFileThenFolderFileThenDefaults) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in.png";
  ASSERT_TRUE(WriteBytes(in, InputPng()));
  HostTestFolder settingsFolder;
  // The fields are red, green, blue, cell width, cell height and dotted. The two sets differ in
  // every field, so the painted grid shows for each value which file it came from.
  const FilterSettings inFolder = {0, 0, 255, 5, 7, 1};
  const FilterSettings inFile = {255, 255, 0, 3, 4, 0};
  const std::vector<uint8_t> folderFile = SettingsBytes(inFolder);
  const std::vector<uint8_t> settingsFile = SettingsBytes(inFile);
  // The 24-byte file holds six values of four bytes, so its first 12 bytes are just the three
  // colour values. In the case that uses it the colour becomes 255, 255, 0 while the cells of 5 ×
  // 7 and the dots still come from the folder's file.
  const std::vector<uint8_t> shortFile(settingsFile.begin(), settingsFile.begin() + 12);
  const std::wstring chosen = folder / L"chosen.dat";
  const std::wstring shortChosen = folder / L"short.dat";
  ASSERT_TRUE(WriteBytes(chosen, settingsFile));
  ASSERT_TRUE(WriteBytes(shortChosen, shortFile));
  const std::wstring dir = settingsFolder.path();
  // folderHasFile decides whether wz_qrl.dat exists before the run; where it doesn't, fields
  // without a flag must take their defaults. In #1AF each digit is doubled, giving 0x11, 0xAA and
  // 0xFF, and the cells stay at 16 × 16.
  const struct {
    const char* name;
    bool folderHasFile;
    std::vector<std::wstring> flags;
    FilterSettings want;
  } cases[] = {
      {"the defaults", false, {}, kDefaultSettings},
      {"the folder's file", true, {}, inFolder},
      {"--settings over the folder's file", true, {L"--settings", chosen}, inFile},
      {"a 12-byte --settings file: its colour only", true, {L"--settings", shortChosen}, {255, 255, 0, 5, 7, 1}},
      {"flags over both", true, {L"--settings", chosen, L"--cell", L"10x20", L"--colour", L"white", L"--dotted"},
       {255, 255, 255, 10, 20, 1}},
      {"--solid over a dotted folder file", true, {L"--solid"}, {0, 0, 255, 5, 7, 0}},
      {"one cell number for both", false, {L"--cell=9"}, {0, 0, 0, 9, 9, 0}},
      {"R,G,B and --color", false, {L"--color", L"255,128,0", L"--cell", L"2x2", L"--dotted"}, {255, 128, 0, 2, 2, 1}},
      {"#RRGGBB", true, {L"--colour", L"#10A0F0"}, {0x10, 0xA0, 0xF0, 5, 7, 1}},
      {"#RGB", false, {L"--colour=#1AF"}, {0x11, 0xAA, 0xFF, 16, 16, 0}},
      {"a CSS colour name in any case", false, {L"--color", L"RebeccaPurple", L"--cell", L"6"}, {102, 51, 153, 6, 6, 0}},
      {"the largest cells", false, {L"--cell", L"256x256", L"--colour", L"black"}, {0, 0, 0, 256, 256, 0}},
  };
  // The count is compared with its value before the runs and not with zero, so folders that were
  // there already don't fail the test.
  const int privateBefore = PrivateFoldersLeft();
  for (const auto& c : cases) {
    // The result is ignored, because the file is often not there, as in the first case. Deleting
    // it each time keeps one case's settings from reaching the next.
    DeleteFileW((dir + L"wz_qrl.dat").c_str());
    if (c.folderHasFile) {
      ASSERT_TRUE(WriteBytes(dir + L"wz_qrl.dat", folderFile));
    }
    const std::wstring out = folder / L"out.png";
    // Without this the next run would be refused, as no -y is given. It also means that the
    // picture checked below must come from this run.
    DeleteFileW(out.c_str());
    std::vector<std::wstring> arguments = {L"apply", in, L"-o", out, L"--dir", dir};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    const HostRun run = RunHost(arguments);
    ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
    ExpectGrid(out, c.want, c.name);
    std::vector<uint8_t> now;
    if (c.folderHasFile) {
      EXPECT_TRUE(ReadBytes(dir + L"wz_qrl.dat", &now) && now == folderFile) << c.name;
    }
    // The folder starts each case with one file or none, so any other count means that the run
    // added or removed one.
    EXPECT_EQ(settingsFolder.Entries().size(), c.folderHasFile ? 1u : 0u) << c.name << ": apply wrote a settings file";
  }
  std::vector<uint8_t> now;
  EXPECT_TRUE(ReadBytes(chosen, &now) && now == settingsFile) << "--settings is only read";
  EXPECT_EQ(PrivateFoldersLeft(), privateBefore) << "the private settings folders are removed";
}

// Falling back to the default grid would hide a mistyped path behind a picture that looks
// plausible. The run must therefore fail with exit code 1 and leave no out.png.
TEST(HostGrid, SettingsProblemsAreErrorsNotTheDefaultGrid) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in.png";
  ASSERT_TRUE(WriteBytes(in, InputPng()));
  const struct {
    const char* name;
    std::vector<std::wstring> arguments;
    const char* says;
  } cases[] = {
      {"a mistyped --dir", {L"--dir", folder / L"no-such-folder"}, "there is no such folder"},
      {"a missing --settings file", {L"--settings", folder / L"missing.dat"}, "cannot read the settings file"},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> arguments = {L"apply", in, L"-o", folder / L"out.png"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitCode, 1u) << c.name;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"in.png"}) << c.name;
  }
}

// A settings file the dialog would not have written is still handed to
// the plug-in as it is, with a warning that names what it holds.
TEST(HostGrid, ASettingsFileOutsideTheDialogsRangesIsWarnedOfAndUsed) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in.png";
  ASSERT_TRUE(WriteBytes(in, InputPng()));
  std::vector<uint8_t> random = SettingsBytes({0x2A, 0x80, 0x10, -848307640, 1647057104, 0});
  // Six bytes of filler follow the 24 that EncodeSettings produces. They must show up in the
  // warning's byte count and have no effect on the painted grid.
  random.resize(30, 0x55);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    FilterSettings painted;
    const char* says;
  } cases[] = {
      {"30 random bytes", random, {0x2A, 0x80, 0x10, -848307640, 1647057104, 0},
       "warning: --settings SETTINGS: 30 bytes, 24 expected (the plug-in reads the first 24); cell width -848307640 is "
       "drawn as 848307640, beyond the dialog's 2 to 256; cell height 1647057104 is beyond the dialog's 2 to 256\n"},
      {"a cell width of 1", SettingsBytes({0, 0, 0, 1, 16, 0}), {0, 0, 0, 1, 16, 0},
       "warning: --settings SETTINGS: cell width 1 paints every pixel\n"},
  };
  for (const auto& c : cases) {
    const std::wstring settings = folder / L"s.dat";
    ASSERT_TRUE(WriteBytes(settings, c.bytes));
    std::string says = c.says;
    // The path is known only at run time, so the placeholder is swapped for it here; 8 is the
    // placeholder's length. The search is case-sensitive and so passes over the option name
    // --settings, which comes first in the text.
    says.replace(says.find("SETTINGS"), 8, Utf8(settings));
    for (const bool quiet : {false, true}) {
      const std::wstring out = folder / L"out.png";
      DeleteFileW(out.c_str());
      std::vector<std::wstring> arguments = {L"apply", in, L"-o", out, L"--dir", folder.path(), L"--settings", settings};
      if (quiet) arguments.push_back(L"-q");
      const HostRun run = RunHost(arguments);
      ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
      // One check serves both runs: the exact warning must be there without -q and absent with it.
      // The grid is checked either way, because -q silences the message and must not change the
      // picture.
      EXPECT_EQ(run.err.find(says) != std::string::npos, !quiet) << c.name << ": " << run.err;
      ExpectGrid(out, c.painted, c.name);
    }
  }
}

TEST(HostDemo, FiltersTheBuiltInGradientWithTheDefaultGrid) {
  HostTestFolder folder;
  const std::wstring out = folder / L"demo.png";
  const HostRun run = RunHost({L"demo", out, L"--dir", folder.path()});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  const Picture picture = ReadPicture(out);
  ASSERT_TRUE(picture.ok);
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 240);
  int kept = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
      // Grid pixels must be black, but a black pixel elsewhere is no failure, only left out of the
      // count. More than half of the 320 × 240 pixels, over 38,400, must be neither grid nor
      // black, which a wholly black picture would fail.
      if (IsGridPixel(x, y, kDefaultSettings)) {
        ASSERT_TRUE(black) << "grid pixel (" << x << ", " << y << ")";
      } else if (!black) {
        ++kept;
      }
    }
  }
  EXPECT_GT(kept, picture.width * picture.height / 2) << "the picture between the lines is kept";
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"demo.png"});
}

// --progress forces the line that the plug-in's own row calls drive; it is
// redrawn in place and erased before the next message.
TEST(HostProgress, CountsThePlugInsRowsAndIsErasedWhenDone) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in.png";
  ASSERT_TRUE(WriteBytes(in, InputPng()));
  const HostRun run = RunHost({L"apply", in, L"-o", folder / L"out.png", L"--progress", L"--dir", folder.path()});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  // The input is 30 rows high, so the last count is 30 / 30. The first row gives 1 / 30, or 3.3 %,
  // which is shown as 3%.
  const std::string last = "\r" + Utf8(in) + ": 30 / 30 rows (100%)";
  const size_t at = run.err.find(last);
  // This has to stop the test: the offsets below are computed from the position and mean nothing
  // if the line was not found.
  ASSERT_NE(at, std::string::npos) << run.err;
  EXPECT_NE(run.err.find(": 1 / 30 rows (3%)"), std::string::npos) << run.err;
  // The text is covered with as many spaces as it has characters, and the second carriage return
  // brings the cursor back to the start. The size is reduced by one because last begins with a
  // carriage return, which takes no column.
  const std::string erased = "\r" + std::string(last.size() - 1, ' ') + "\r";
  EXPECT_EQ(run.err.compare(at + last.size(), erased.size(), erased), 0) << run.err;
  EXPECT_EQ(run.err.find("rows", at + last.size()), std::string::npos) << "nothing after the erase: " << run.err;
  const HostRun quiet = RunHost({L"apply", in, L"-o", folder / L"quiet.png", L"--dir", folder.path()});
  EXPECT_EQ(quiet.err.find("rows"), std::string::npos) << "no progress unless asked when stderr is a pipe";
}

TEST(HostPlugin, TitleIsPrintedAsUtf8AndAMissingPlugInIsAnError) {
  const HostRun title = RunHost({L"title"});
  ASSERT_EQ(title.exitCode, 0u) << title.err;
  // The title is spelled out byte by byte, so the comparison doesn't depend on the character set
  // this source is compiled with.
  EXPECT_EQ(title.out, "\xE3\x83\xAB\xE3\x83\xA1\xE3\x82\xAB\n");

  HostTestFolder folder;
  const std::wstring in = folder / L"in.png";
  ASSERT_TRUE(WriteBytes(in, InputPng()));
  // The test program itself serves as the second file: it exists and is a Windows module, but not
  // a plug-in, so it must get a different message from a file that isn't there.
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const struct {
    const char* name;
    std::wstring dll;
    const char* says;
  } cases[] = {
      {"no such file", folder / L"nothing.dll", "cannot load the plug-in"},
      {"not a plug-in", self, "not a filter plug-in"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::wstring>& arguments :
         {std::vector<std::wstring>{L"apply", in, L"-o", folder / L"out.png", L"--dll", c.dll},
          std::vector<std::wstring>{L"title", L"--dll", c.dll}}) {
      const HostRun run = RunHost(arguments);
      EXPECT_EQ(run.exitCode, 1u) << c.name;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
      EXPECT_EQ(Lines(run.err), 1) << c.name << ": " << run.err;
    }
  }
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"in.png"});
}

TEST(HostOptions, WithoutADisplayNothingIsSaved) {
  HostTestFolder folder;
  const HostRun run = RunHostFromShell({L"options", L"--dir", folder.path()}, "ja_JP.UTF-8");
  EXPECT_EQ(run.exitCode, 1u) << run.err;
  EXPECT_NE(run.err.find("needs a display"), std::string::npos) << run.err;
  EXPECT_EQ(Lines(run.err), 1) << run.err;
  EXPECT_TRUE(folder.Entries().empty()) << "wz_qrl.dat was written";
}

// The top-level dialog of process `processId`, or null.
HWND DialogOf(DWORD processId) {
  struct Search {
    DWORD processId;
    HWND found;
  } search = {processId, nullptr};
  // A lambda without captures can be passed as the Windows callback, so the search state travels
  // through the LPARAM. Returning FALSE ends the enumeration, which makes EnumWindows itself
  // return FALSE; its result therefore says nothing here, and only found counts.
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        Search* s = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        // #32770 is the window class that Windows gives to dialog boxes. Hidden windows are passed
        // over, so a caller that polls gets the dialog only once it is on screen.
        if (owner != s->processId || strcmp(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The plug-in appends wz_qrl.dat to the folder string directly. 表 ends in
// the byte 0x5C in code page 932, which is not a separator; café has no form
// in code page 932 and goes by its short name.
TEST(HostOptions, SavesIntoTheFolderWhateverItsName) {
  ASSERT_EQ(GetACP(), 932u) << "these folder names need the Japanese code page";
  // In the second name both characters end in 0x5C: its bytes in code page 932 are 83 5C 94 5C.
  // Code that looks at single bytes would take the last one for a separator already present and
  // leave out the real one.
  for (const wchar_t* name : {L"\x8868", L"\x30BD\x80FD", L"caf\x00E9"}) {
    HostTestFolder parent;
    const std::wstring dir = parent / name;
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    bool clicked = false;
    // The callback gets the process id of the running host and works its dialog from outside. It
    // polls for up to 20 seconds, as the window appears some time after the process starts.
    const HostRun run = RunHost({L"options", L"--dir", dir}, {}, [&](DWORD processId) {
      HWND dialog = nullptr;
      WaitFor([&] { return (dialog = DialogOf(processId)) != nullptr; }, 20000);
      // Posting returns at once, without waiting for the dialog to handle the message. IDOK with a
      // zero high word is what a click on the OK button sends.
      if (dialog) clicked = PostMessageW(dialog, WM_COMMAND, IDOK, 0) != FALSE;
    });
    ASSERT_TRUE(clicked) << Utf8(name) << ": the dialog did not show";
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    std::vector<uint8_t> saved;
    EXPECT_TRUE(ReadBytes(dir + L"\\wz_qrl.dat", &saved)) << Utf8(name) << ": not saved inside the folder";
    // The new folder holds no settings file and nothing was changed in the dialog, so OK must save
    // exactly the defaults.
    EXPECT_EQ(saved, SettingsBytes(kDefaultSettings)) << Utf8(name);
    EXPECT_EQ(parent.Entries(), std::vector<std::wstring>{name}) << Utf8(name) << ": a file landed beside the folder";
    // The message must give the folder as it was passed in, even for the name that reaches the
    // plug-in in its short form.
    EXPECT_EQ(run.out, "saved " + Utf8(dir) + "\\wz_qrl.dat\n");
  }
}

}  // namespace
