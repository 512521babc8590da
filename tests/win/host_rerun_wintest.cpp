// qrlhost apply run twice, and through pipes, as a user runs it: a second
// run never takes the first run's outputs as inputs; standard input and
// output carry one image each way; --files-from takes a list of inputs, also
// from a pipe, as GNU parallel hands each job its share.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_support.h"
#include "plugin/grid.h"

namespace {

Picture InputPicture(int index) {
  static int current = 0;
  current = index;
  return MakePicture(29 + 2 * index, 19 + index, [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>((30 * current + 5 * x) & 0xFF) << 16 |
           static_cast<uint32_t>((11 * y + x) & 0xFF) << 8 | static_cast<uint32_t>((70 + 3 * y + current) & 0xFF);
  });
}

std::vector<uint8_t> InputPng(int index) { return EncodePicture(InputPicture(index), ImageKind::kPng, false); }

// Whether `path` holds `input` under the default grid.
bool IsGridOver(const std::wstring& path, const Picture& input) {
  const Picture out = ReadPicture(path);
  if (!out.ok || out.width != input.width || out.height != input.height) return false;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const uint8_t black[3] = {0, 0, 0};
      if (memcmp(out.At(x, y), IsGridPixel(x, y, kDefaultSettings) ? black : input.At(x, y), 3) != 0) return false;
    }
  }
  return true;
}

// Every file under `folder`, as paths from it ("sub\b.png"), sorted.
void CollectTree(const std::wstring& folder, const std::wstring& below, std::vector<std::wstring>* names) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + below + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectTree(folder, below + name + L"\\", names);
    } else {
      names->push_back(below + name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

std::vector<std::wstring> Tree(const std::wstring& folder) {
  std::vector<std::wstring> names;
  CollectTree(folder, L"", &names);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Joined(const std::vector<std::wstring>& names) {
  std::string text;
  for (const std::wstring& name : names) text += (text.empty() ? "" : " ") + Utf8(name);
  return text;
}

std::string LastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// The same command twice over in\ (a.png, b.png, sub\c.png): what the
// second run says and what the folder holds after it.
TEST(HostRerun, ASecondRunTakesNoOutputOfTheFirstAsInput) {
  const struct {
    const char* name;
    std::vector<std::wstring> arguments;  // after "apply"; IN stands for the input folder
    DWORD firstExit, secondExit;
    const char* secondSays;  // the second run's last line, or a part of its one message
    std::vector<std::wstring> tree;  // in\ after the second run
  } cases[] = {
      {"in place with --suffix", {L"IN", L"-d", L"IN", L"--suffix", L"-grid"}, 0, 1,
       "qrlhost: 0 written, 2 skipped (exists), 2 skipped (an earlier output)",
       {L"a-grid.png", L"a.png", L"b-grid.png", L"b.png", L"sub\\c.png"}},
      {"... with -y", {L"IN", L"-d", L"IN", L"--suffix", L"-grid", L"-y"}, 0, 0,
       "qrlhost: 2 written, 2 skipped (an earlier output)",
       {L"a-grid.png", L"a.png", L"b-grid.png", L"b.png", L"sub\\c.png"}},
      {"... and -r", {L"IN", L"-r", L"-d", L"IN", L"--suffix", L"-grid", L"-y"}, 0, 0,
       "qrlhost: 3 written, 3 skipped (an earlier output)",
       {L"a-grid.png", L"a.png", L"b-grid.png", L"b.png", L"sub\\c-grid.png", L"sub\\c.png"}},
      {"-r into a folder inside", {L"IN", L"-r", L"-d", L"IN\\out", L"-y"}, 0, 0, "qrlhost: 3 written",
       {L"a.png", L"b.png", L"out\\a.png", L"out\\b.png", L"out\\sub\\c.png", L"sub\\c.png"}},
      {"... spelled with a slash", {L"IN", L"-r", L"-d", L"IN/out/", L"-y"}, 0, 0, "qrlhost: 3 written",
       {L"a.png", L"b.png", L"out\\a.png", L"out\\b.png", L"out\\sub\\c.png", L"sub\\c.png"}},
      {"the input folder itself", {L"IN", L"-d", L"IN", L"-y"}, 2, 2,
       "is the folder of the input", {L"a.png", L"b.png", L"sub\\c.png"}},
      {"the output folder named as an input", {L"IN\\a.png", L"IN\\out", L"-d", L"IN\\out", L"-y"}, 1, 2,
       "give --suffix", {L"a.png", L"b.png", L"out\\a.png", L"sub\\c.png"}},
  };
  for (const auto& c : cases) {
    HostTestFolder folder;
    const std::wstring in = folder / L"in";
    ASSERT_TRUE(CreateDirectoryW(in.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((in + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(in + L"\\a.png", InputPng(1)));
    ASSERT_TRUE(WriteBytes(in + L"\\b.png", InputPng(2)));
    ASSERT_TRUE(WriteBytes(in + L"\\sub\\c.png", InputPng(3)));
    std::vector<std::wstring> arguments = {L"apply", L"--dir", folder.path()};
    for (std::wstring argument : c.arguments) {
      if (argument.compare(0, 2, L"IN") == 0) argument = in + argument.substr(2);
      arguments.push_back(argument);
    }
    const HostRun first = RunHost(arguments);
    EXPECT_EQ(first.exitCode, c.firstExit) << c.name << ", the first run: " << first.err;
    const HostRun second = RunHost(arguments);
    EXPECT_EQ(second.exitCode, c.secondExit) << c.name << ": " << second.err;
    if (c.secondExit == 2) {
      EXPECT_EQ(CountOf(second.err, "qrlhost: "), 1) << c.name << ": one message: " << second.err;
      EXPECT_NE(second.err.find(c.secondSays), std::string::npos) << c.name << ": " << second.err;
      EXPECT_NE(second.err.find("--suffix"), std::string::npos) << c.name << ": " << second.err;
    } else {
      EXPECT_EQ(LastLine(second.err), c.secondSays) << c.name << ": " << second.err;
    }
    EXPECT_EQ(Joined(Tree(in + L"\\")), Joined(c.tree)) << c.name;
    for (const std::wstring& name : c.tree) {
      if (name.find(L"grid") != std::wstring::npos || name.compare(0, 4, L"out\\") == 0) {
        const wchar_t first = name[name.find_last_of(L'\\') == std::wstring::npos ? 0 : name.find_last_of(L'\\') + 1];
        const int index = first - L'a' + 1;
        EXPECT_TRUE(IsGridOver(in + L"\\" + name, InputPicture(index))) << c.name << ": " << Utf8(name);
      }
    }
  }
}

}  // namespace
