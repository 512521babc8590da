// Helpers of the tests that run qrlhost.exe as a user does: running it with
// wide arguments (directly, or through a new Wine process under another Unix
// locale), folders with any names, and image files made and read back
// through Windows' imaging component.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

std::wstring Utf16(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

struct HostRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out;  // stdout, as bytes (UTF-8)
  std::string err;  // stderr
  long peakKilobytes = -1;  // RunHostFromShell only: the process's largest resident size
};

// Runs qrlhost.exe (beside the test program) with these arguments and waits
// for it. `environment` entries NAME=VALUE set a variable for it and NAME=
// removes one.
// `whileRunning`, when given, is called with the process id once it has
// started, before its output is collected.
HostRun RunHost(const std::vector<std::wstring>& arguments, const std::vector<std::wstring>& environment = {},
                const std::function<void(DWORD processId)>& whileRunning = nullptr);

// qrlhost.exe beside the test program; the Unix name of a Windows path
// (empty when it has none); `text` quoted for a POSIX shell.
std::wstring HostExePath();
std::string UnixPathOf(const std::wstring& path);
std::string ShellQuote(const std::string& text);

// Runs a POSIX shell command (given to sh -c) and waits until it has ended;
// its exit status, or -1 when it could not be started or took longer than
// two minutes.
int RunShell(const std::string& command);

// Runs `command` in a POSIX shell in `folder`, where QRL stands for
// qrlhost.exe under Wine in this test's prefix, as a user's pipes run it.
// Returns its exit status.
int ShellIn(const std::wstring& folder, std::string command);

// The same through a new Wine process started from a shell, with LANG and
// LC_ALL set to `locale` and no X display: Wine takes a process's code page
// and its display from its Unix environment, which a Windows parent cannot
// change for its child. Also measures the process's peak memory.
HostRun RunHostFromShell(const std::vector<std::wstring>& arguments, const std::string& locale);

// A new empty folder under %TEMP% whose name ends in `suffix`, with a
// trailing backslash; removed with everything in it when this goes.
class HostTestFolder {
 public:
  explicit HostTestFolder(const std::wstring& suffix = L"");
  HostTestFolder(const HostTestFolder&) = delete;
  HostTestFolder& operator=(const HostTestFolder&) = delete;
  ~HostTestFolder();
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + name; }
  // Names in it, sorted.
  std::vector<std::wstring> Entries() const;

 private:
  std::wstring path_;
};

void RemoveTree(const std::wstring& folder);

// The names in %TEMP% that begin with qrlhost-: the private settings folders
// of runs.
std::vector<std::wstring> PrivateSettingsFolders();
// Those there are now that were not there `before`.
std::vector<std::wstring> NewPrivateSettingsFolders(const std::vector<std::wstring>& before);

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
bool ReadBytes(const std::wstring& path, std::vector<uint8_t>* bytes);

// --- Images -------------------------------------------------------------

enum class ImageKind { kPng, kJpeg, kGif, kBmp, kTiff };

// Pixels as 32-bit BGRA, top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
  uint32_t frames = 0;
  bool ok = false;
  const uint8_t* At(int x, int y) const { return &bgra[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A width × height picture whose every pixel is `pixel(x, y)` as BGRA.
Picture MakePicture(int width, int height, uint32_t (*pixel)(int x, int y));

// Decodes the first frame of a file with the system's decoder.
Picture ReadPicture(const std::wstring& path);
// Whether `path` decodes to `input` under the default grid.
bool IsGridOver(const std::wstring& path, const Picture& input);
// Which container the system's decoder finds the file to be.
bool DecodesAs(const std::wstring& path, ImageKind kind);

// Encodes `frames` copies of `picture` (one for formats without frames)
// with the system's encoder, as 24-bit BGR unless `alpha`.
std::vector<uint8_t> EncodePicture(const Picture& picture, ImageKind kind, bool alpha, int frames = 1);

// A PNG made byte by byte: IHDR of the given colour type and depth, the
// chunks in `chunks` (type, data), the scanlines (each with its filter byte
// 0 in front added here) in stored zlib blocks, IEND.
std::vector<uint8_t> HandmadePng(uint32_t width, uint32_t height, uint8_t colourType, uint8_t depth,
                                 const std::vector<std::vector<uint8_t>>& scanlines,
                                 const std::vector<std::pair<std::string, std::string>>& chunks);

// Checks `out` against `in` under the default grid: grid pixels black, the
// rest as they were; alpha exactly as in `in` everywhere (a GoogleTest
// failure names the first pixel that differs).
void ExpectGridKeepingAlpha(const Picture& in, const Picture& out, const std::string& name);

// Whether `bytes` hold `needle`.
bool Contains(const std::vector<uint8_t>& bytes, const std::string& needle);
