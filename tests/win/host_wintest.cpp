// qrlhost, the stand-in host, run as a user runs it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
#include "stb_image_write.h"

#include "hostile_support.h"
#include "plugin/grid.h"
#include "settings/settings.h"
#include "wine_support.h"

namespace {

struct Result {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char chunk[512];
  DWORD got = 0;
  while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  return text;
}

// Runs qrlhost.exe with the given arguments and collects what it printed.
Result RunHost(const std::string& arguments) {
  Result result;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0)) return result;
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  std::string command = "\"" + ProgramFolder() + "qrlhost.exe\" " + arguments;
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (started) {
    result.out = ReadAll(outRead);
    result.err = ReadAll(errRead);
    WaitForSingleObject(process.hProcess, 60000);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  return result;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

class Host : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder();
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { RemoveTestFolder(folder_); }
  // Without its trailing backslash, which would escape the closing quote;
  // qrlhost adds the separator itself.
  std::string Dir() const { return " --dir " + Quoted(folder_.substr(0, folder_.size() - 1)); }
  std::string folder_;
};

TEST_F(Host, AppliesTheDefaultGridToTheBuiltInPicture) {
  const std::string out = folder_ + "demo.png";
  const Result r = RunHost("apply " + Quoted(out) + Dir());
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgb = stbi_load(out.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(rgb, nullptr);
  EXPECT_GT(width, 32);
  EXPECT_GT(height, 32);
  int painted = 0, kept = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const stbi_uc* p = rgb + 3 * (static_cast<size_t>(y) * width + x);
      const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
      if (IsGridPixel(x, y, kDefaultSettings)) {
        EXPECT_TRUE(black) << "grid pixel (" << x << ", " << y << ")";
        ++painted;
      } else if (!black) {
        ++kept;
      }
    }
  }
  stbi_image_free(rgb);
  EXPECT_GT(painted, 0);
  EXPECT_GT(kept, width * height / 2) << "the picture between the lines is kept";
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"demo.png"});
}

TEST_F(Host, FiltersAnImageFileWithTheStoredSettings) {
  // A 7 × 5 picture and dotted white 2 × 3 cells.
  const int width = 7, height = 5;
  std::vector<uint8_t> rgb(3 * width * height);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(20 + i);
  ASSERT_TRUE(stbi_write_bmp((folder_ + "in.bmp").c_str(), width, height, 3, rgb.data()));
  const FilterSettings settings = {255, 255, 255, 2, 3, 1};
  ASSERT_TRUE(WriteFileBytes(folder_ + "wz_qrl.dat", SettingsFileBytes(settings)));

  const Result r = RunHost("apply " + Quoted(folder_ + "in.bmp") + " " + Quoted(folder_ + "out.bmp") + Dir());
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  int w = 0, h = 0, n = 0;
  stbi_uc* out = stbi_load((folder_ + "out.bmp").c_str(), &w, &h, &n, 3);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const size_t i = 3 * (static_cast<size_t>(y) * width + x) + c;
        EXPECT_EQ(out[i], IsGridPixel(x, y, settings) ? 255 : rgb[i]) << x << ", " << y << " channel " << c;
      }
    }
  }
  stbi_image_free(out);
}

TEST_F(Host, PrintsTheTitleAsUtf8) {
  const Result r = RunHost("title");
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  EXPECT_EQ(r.out, "\xE3\x83\xAB\xE3\x83\xA1\xE3\x82\xAB\n");
}

TEST_F(Host, FailuresSayWhyAndLeaveNoOutput) {
  const std::string out = folder_ + "out.png";
  const struct {
    const char* name;
    std::string arguments;
    const char* says;
  } cases[] = {
      {"missing plug-in", "apply " + Quoted(out) + " --dll " + Quoted(folder_ + "nothing.dll") + Dir(), "cannot load"},
      {"not a plug-in", "apply " + Quoted(out) + " --dll " + Quoted(ProgramFolder() + "qrlhost.exe") + Dir(), "ordinal"},
      {"unreadable image", "apply " + Quoted(folder_ + "missing.png") + " " + Quoted(out) + Dir(), "cannot read"},
      {"unwritable output", "apply " + Quoted(folder_ + "no\\such\\folder\\out.png") + Dir(), "cannot write"},
      {"unknown output type", "apply " + Quoted(folder_ + "out.gif") + Dir(), ".png or .bmp"},
      {"unknown option", "apply " + Quoted(out) + " --colour red" + Dir(), "unknown option"},
  };
  for (const auto& c : cases) {
    const Result r = RunHost(c.arguments);
    EXPECT_NE(r.exitCode, 0u) << c.name;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line: " << r.err;
    EXPECT_TRUE(FolderEntries(folder_).empty()) << c.name << " left a file behind";
  }
  const Result usage = RunHost("");
  EXPECT_NE(usage.exitCode, 0u);
  EXPECT_NE(usage.err.find("usage"), std::string::npos);
}

}  // namespace
