// How qrlhost behaves around a run, as a user meets it: stopped by Ctrl+C
// (as a console event, and as SIGINT reaching the Wine process), output
// folders made at any depth, -o naming a folder, folder trees mirrored with
// -r, outputs beside the originals with --suffix, -v naming where the grid
// came from, and `./run apply` naming files the way the user typed them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host_support.h"
#include "hostile_support.h"
#include "plugin/grid.h"

namespace {

// Noise, so that the system's PNG encoder takes its time over it.
uint32_t Noise(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return 0xFF000000u | (h & 0xFFFFFFu);
}

uint32_t Gradient(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 6 & 0xFF) << 16 | static_cast<uint32_t>(y * 8 & 0xFF) << 8 | 0x40u;
}

std::vector<uint8_t> SmallPng() { return EncodePicture(MakePicture(40, 30, Gradient), ImageKind::kPng, false); }

std::string TextOf(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  ReadBytes(path, &bytes);
  return std::string(bytes.begin(), bytes.end());
}

// A file that another process may still be writing.
std::string SharedText(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  CloseHandle(file);
  return text;
}

// Names in `folder` (with a trailing backslash) that end in .tmp.
std::vector<std::wstring> TemporaryFiles(const HostTestFolder& folder) {
  std::vector<std::wstring> left;
  for (const std::wstring& name : folder.Entries()) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".tmp") == 0) left.push_back(name);
  }
  return left;
}

std::string LastLine(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

// Runs qrlhost with `arguments` in a new console of its own, its stderr
// into a file, and sends the console's Ctrl+C once its stderr holds
// `trigger`. Returns the exit status and stderr.
HostRun InterruptOnConsole(const std::vector<std::wstring>& arguments, const std::string& trigger,
                           const HostTestFolder& scratch) {
  HostRun run;
  const std::wstring errName = scratch / L"err.txt";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE err = CreateFileW(errName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::wstring line = L"\"" + HostExePath() + L"\"";
  for (std::wstring argument : arguments) {
    // A backslash before the closing quote would escape it.
    if (!argument.empty() && argument.back() == L'\\') argument += L'\\';
    line += L" \"" + argument + L"\"";
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = err;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  // A process that ignores Ctrl+C passes that on to those it starts.
  SetConsoleCtrlHandler(nullptr, FALSE);
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr, nullptr, &startup,
                      &process)) {
    CloseHandle(err);
    return run;
  }
  CloseHandle(err);
  for (int waited = 0; waited < 60000 && SharedText(errName).find(trigger) == std::string::npos; waited += 20) {
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
  }
  // Ctrl+C reaches every process of a console: join the child's, and let
  // this one ignore it.
  FreeConsole();
  std::string sent = "(Ctrl+C not sent: cannot join its console, error ";
  if (AttachConsole(process.dwProcessId)) {
    SetConsoleCtrlHandler(nullptr, TRUE);
    sent = "(Ctrl+C not sent, error ";
    if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) sent.clear();
  }
  if (!sent.empty()) sent += std::to_string(GetLastError()) + ")";
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 9);
  FreeConsole();
  SetConsoleCtrlHandler(nullptr, FALSE);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  run.err = SharedText(errName) + sent;
  return run;
}

// Runs qrlhost through a new Wine process from a shell and sends that
// process SIGINT, as a terminal's Ctrl+C does, once its stderr holds
// `trigger`.
HostRun InterruptWithSignal(const std::vector<std::wstring>& arguments, const std::string& trigger,
                            const HostTestFolder& scratch) {
  wchar_t prefix[1024] = {};
  GetEnvironmentVariableW(L"WINEPREFIX", prefix, 1024);
  const std::string err = UnixPathOf(scratch / L"err.txt");
  std::string command = "cd /tmp && unset DISPLAY WAYLAND_DISPLAY && WINEDEBUG=-all WINEPREFIX=" + ShellQuote(Utf8(prefix)) +
                        " " WZ_WINE_LOADER " " + ShellQuote(UnixPathOf(HostExePath()));
  for (const std::wstring& argument : arguments) command += " " + ShellQuote(Utf8(argument));
  command += " >/dev/null 2>" + ShellQuote(err) + " & pid=$!; n=0; while ! grep -q " + ShellQuote(trigger) + " " +
             ShellQuote(err) + " 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; kill -INT $pid; wait $pid";
  HostRun run;
  const int status = RunShell(command);
  if (status >= 0) run.exitCode = static_cast<DWORD>(status);
  run.err = TextOf(scratch / L"err.txt");
  return run;
}

// A 24-bit BMP of noise, made byte by byte: quick to make and to read, slow
// for the system's PNG encoder to write.
std::vector<uint8_t> NoiseBmp(int width, int height) {
  const uint32_t stride = (3 * width + 3) & ~3u, pixels = stride * height;
  std::vector<uint8_t> bmp(54 + pixels);
  const auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, static_cast<uint32_t>(bmp.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, pixels, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) put(54 + y * stride + 3 * x, Noise(x, y), 3);
  }
  return bmp;
}

// Copies of one picture large enough that a run of them lasts seconds.
std::vector<std::wstring> LargeInputs(const HostTestFolder& in, int count, int width, int height) {
  const std::vector<uint8_t> bmp = NoiseBmp(width, height);
  std::vector<std::wstring> names;
  for (int i = 0; i < count; ++i) {
    names.push_back(in / (L"p" + std::to_wstring(i) + L".bmp"));
    EXPECT_TRUE(WriteBytes(names.back(), bmp));
  }
  return names;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every output that is there is whole.
void ExpectWholeOutputs(const HostTestFolder& out) {
  for (const std::wstring& name : out.Entries()) {
    EXPECT_TRUE(ReadPicture(out / name).ok) << Utf8(name) << " is not a whole image";
  }
  EXPECT_EQ(TemporaryFiles(out), std::vector<std::wstring>{}) << "no partial output is left";
}

TEST(HostInterrupted, ByTheConsolesCtrlCABatchSumsUpAndEndsWith130) {
  HostTestFolder in, out, scratch;
  LargeInputs(in, 8, 2000, 1500);
  const std::vector<std::wstring> privateBefore = PrivateSettingsFolders();
  const HostRun run = InterruptOnConsole(
      {L"apply", in.path(), L"-d", out.path(), L"--format", L"png", L"-j", L"1", L"--dir", in.path()}, " wrote ", scratch);
  EXPECT_EQ(run.exitCode, 130u) << run.err;
  EXPECT_NE(run.err.find("qrlhost: interrupted\n"), std::string::npos) << run.err;
  const std::string summary = LastLine(run.err);
  EXPECT_EQ(summary.rfind("qrlhost: ", 0), 0u) << run.err;
  EXPECT_NE(summary.find(" written"), std::string::npos) << run.err;
  EXPECT_NE(summary.find(" not started"), std::string::npos) << run.err;
  EXPECT_GE(out.Entries().size(), 1u) << "the image written before Ctrl+C stays";
  EXPECT_LT(out.Entries().size(), 8u) << "the run stopped: " << run.err;
  ExpectWholeOutputs(out);
  EXPECT_EQ(NewPrivateSettingsFolders(privateBefore), std::vector<std::wstring>{}) << "the private settings folder is removed";
}

TEST(HostInterrupted, BySigintASingleImageLeavesNothingAndEndsWith130) {
  HostTestFolder in, out, scratch;
  const std::vector<std::wstring> inputs = LargeInputs(in, 1, 4000, 3000);
  const std::vector<std::wstring> privateBefore = PrivateSettingsFolders();
  // Interrupted while it reads and while it writes.
  for (const char* stage : {"reading", "writing"}) {
    const HostRun run = InterruptWithSignal(
        {L"apply", inputs[0], L"-o", out / L"gridded.png", L"--progress", L"--dir", in.path()}, stage, scratch);
    EXPECT_EQ(run.exitCode, 130u) << stage << ": " << run.err;
    EXPECT_TRUE(EndsWith(run.err, "qrlhost: interrupted\n")) << stage << ": " << run.err;
    EXPECT_EQ(out.Entries(), std::vector<std::wstring>{}) << stage << ": nothing of the output is left";
    EXPECT_EQ(NewPrivateSettingsFolders(privateBefore), std::vector<std::wstring>{}) << stage << ": the private settings folder is removed";
  }
}

TEST(HostOutputs, FoldersAreMadeAtAnyDepthAndAnOutputThatIsAFolderIsRefused) {
  HostTestFolder folder;
  ASSERT_TRUE(WriteBytes(folder / L"a.png", SmallPng()));
  const std::wstring deep = folder / L"new\\deeper\\still";
  const HostRun made = RunHost({L"apply", folder / L"a.png", L"-d", deep, L"--dir", folder.path()});
  EXPECT_EQ(made.exitCode, 0u) << made.err;
  EXPECT_TRUE(ReadPicture(deep + L"\\a.png").ok) << made.err;

  CreateDirectoryW((folder / L"taken.png").c_str(), nullptr);
  CreateDirectoryW((folder / L"adir").c_str(), nullptr);
  const struct {
    std::wstring output;
    const char* says;
  } cases[] = {
      {folder / L"taken.png", "taken.png is a folder"},
      {folder / L"adir", "adir is a folder: -o names the file to write"},
      {folder / L"new\\", "is a folder: -o names the file to write"},
  };
  for (const auto& c : cases) {
    const HostRun run = RunHost({L"apply", folder / L"a.png", L"-o", c.output, L"--dir", folder.path()});
    EXPECT_EQ(run.exitCode, 2u) << Utf8(c.output) << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("see 'qrlhost help apply'"), std::string::npos) << run.err;
  }
  const DWORD attributes = GetFileAttributesW((folder / L"taken.png").c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << "the folder stays";
}

TEST(HostOutputs, RecursiveRunsMirrorTheTreeAndSuffixesWriteBesideTheOriginals) {
  HostTestFolder photos, out;
  CreateDirectoryW((photos / L"2024").c_str(), nullptr);
  CreateDirectoryW((photos / L"2024\\summer").c_str(), nullptr);
  CreateDirectoryW((photos / L".hidden").c_str(), nullptr);
  SetFileAttributesW((photos / L".hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
  for (const wchar_t* name : {L"top.png", L"2024\\a.png", L"2024\\summer\\b.png", L".hidden\\secret.png"}) {
    ASSERT_TRUE(WriteBytes(photos / name, SmallPng()));
  }

  const HostRun flat = RunHost({L"apply", photos.path(), L"-d", out.path(), L"--dir", photos.path()});
  EXPECT_EQ(flat.exitCode, 0u) << flat.err;
  EXPECT_EQ(out.Entries(), std::vector<std::wstring>{L"top.png"}) << "without -r, the folder's own files only";

  HostTestFolder tree;
  const HostRun mirrored = RunHost({L"apply", photos.path(), L"-d", tree.path(), L"-r", L"--dir", photos.path()});
  EXPECT_EQ(mirrored.exitCode, 0u) << mirrored.err;
  for (const wchar_t* name : {L"top.png", L"2024\\a.png", L"2024\\summer\\b.png"}) {
    EXPECT_TRUE(ReadPicture(tree / name).ok) << Utf8(name) << ": " << mirrored.err;
  }
  EXPECT_EQ(tree.Entries(), (std::vector<std::wstring>{L"2024", L"top.png"})) << "hidden folders are left out";
  EXPECT_NE(mirrored.err.find("3 written"), std::string::npos) << mirrored.err;

  const HostRun beside = RunHost({L"apply", photos / L"2024", L"-d", photos / L"2024", L"--suffix", L"-grid", L"--dir",
                                  photos.path()});
  EXPECT_EQ(beside.exitCode, 0u) << beside.err;
  EXPECT_TRUE(ReadPicture(photos / L"2024\\a-grid.png").ok) << beside.err;
  const std::vector<uint8_t> original = SmallPng();
  EXPECT_EQ(TextOf(photos / L"2024\\a.png"), std::string(original.begin(), original.end())) << "the original stays";
  const HostRun itself = RunHost({L"apply", photos / L"2024", L"-d", photos / L"2024", L"--dir", photos.path()});
  EXPECT_EQ(itself.exitCode, 2u) << itself.err;
  EXPECT_NE(itself.err.find("is the folder of the input"), std::string::npos) << itself.err;
  EXPECT_NE(itself.err.find("give --suffix"), std::string::npos) << itself.err;
}

// Unix symbolic links in a folder of drive Z:, as Wine shows them (links to
// folders are folders), made by the test and removed before the folder
// goes (the folder's removal would follow them).
class UnixLinks {
 public:
  ~UnixLinks() {
    for (const std::string& link : links_) RunShell("rm -f " + ShellQuote(link));
  }
  bool Make(const std::wstring& at, const std::string& target) {
    links_.push_back(UnixPathOf(at));
    return !links_.back().empty() && RunShell("ln -s " + ShellQuote(target) + " " + ShellQuote(links_.back())) == 0;
  }

 private:
  std::vector<std::string> links_;
};

// Ends the process after a minute: a run that never ends fails the test
// instead of holding it.
void EndAfterAMinute(DWORD processId) {
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
  if (!process) return;
  CreateThread(nullptr, 0, [](void* handle) -> DWORD {
    if (WaitForSingleObject(handle, 60000) == WAIT_TIMEOUT) TerminateProcess(handle, 9);
    CloseHandle(handle);
    return 0;
  }, process, 0, nullptr);
}

// -r enters a folder that a link leads to, but not one it is already in:
// `self -> .` and `a/b/up -> ../..` each get a warning and are searched
// once; the run ends.
TEST(HostOutputs, RecursiveRunsDoNotFollowLinksBackUp) {
  HostTestFolder loop1, loop2, out1, out2;
  ASSERT_TRUE(WriteBytes(loop1 / L"p.png", SmallPng()));
  ASSERT_TRUE(CreateDirectoryW((loop2 / L"a").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((loop2 / L"a\\b").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(loop2 / L"r.png", SmallPng()));
  ASSERT_TRUE(WriteBytes(loop2 / L"a\\b\\q.png", SmallPng()));
  UnixLinks links;
  ASSERT_TRUE(links.Make(loop1 / L"self", "."));
  ASSERT_TRUE(links.Make(loop2 / L"self", "."));
  ASSERT_TRUE(links.Make(loop2 / L"a\\b\\up", "../.."));
  ASSERT_NE(GetFileAttributesW((loop1 / L"self").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u)
      << "Wine shows a link to a folder as a folder";

  const HostRun one = RunHost({L"apply", loop1.path(), L"-r", L"-d", out1.path(), L"--dir", loop1.path()}, {},
                              EndAfterAMinute);
  EXPECT_EQ(one.exitCode, 0u) << one.err;
  EXPECT_EQ(out1.Entries(), std::vector<std::wstring>{L"p.png"}) << one.err;
  EXPECT_NE(one.err.find("self leads back to a folder it lies in; not searched again"), std::string::npos) << one.err;

  const HostRun two = RunHost({L"apply", loop2.path(), L"-r", L"-d", out2.path(), L"--dir", loop1.path()}, {},
                              EndAfterAMinute);
  EXPECT_EQ(two.exitCode, 0u) << two.err;
  EXPECT_EQ(out2.Entries(), (std::vector<std::wstring>{L"a", L"r.png"})) << two.err;
  EXPECT_TRUE(ReadPicture(out2 / L"a\\b\\q.png").ok) << two.err;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((out2 / L"a\\b\\*").c_str(), &found);
  std::vector<std::wstring> below;
  if (search != INVALID_HANDLE_VALUE) {
    do below.push_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  std::sort(below.begin(), below.end());
  EXPECT_EQ(below, (std::vector<std::wstring>{L".", L"..", L"q.png"})) << two.err;
  EXPECT_NE(two.err.find("a\\b\\up leads back to a folder it lies in"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("2 written"), std::string::npos) << two.err;
}

TEST(HostOutputs, AFolderOfSubFoldersOnlySaysThatThoseNeedR) {
  HostTestFolder photos, out;
  CreateDirectoryW((photos / L"2024").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(photos / L"2024\\a.png", SmallPng()));
  const HostRun run = RunHost({L"apply", photos.path(), L"-d", out.path(), L"--dir", photos.path()});
  EXPECT_EQ(run.exitCode, 1u) << run.err;
  EXPECT_NE(run.err.find("has no image files in it"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("sub-folders are not searched without -r"), std::string::npos) << run.err;
}

// A write the file system cuts short: the Wine process runs with a limit on
// the size of the files it writes (SIGXFSZ ignored, so that the write is
// cut short instead of the process ending), as a disk that fills up does.
TEST(HostOutputs, AWriteCutShortIsNamedAFullDiskAndLeavesNothing) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in.bmp";
  ASSERT_TRUE(WriteBytes(in, NoiseBmp(1000, 1000)));
  ASSERT_TRUE(WriteBytes(folder / L"old.bmp", SmallPng()));
  wchar_t prefix[1024] = {};
  GetEnvironmentVariableW(L"WINEPREFIX", prefix, 1024);
  const std::string err = ShellQuote(UnixPathOf(folder / L"err.txt"));
  for (const wchar_t* output : {L"out.bmp", L"old.bmp"}) {
    const std::string command = "cd /tmp && trap '' XFSZ && ulimit -f 1024 && WINEDEBUG=-all WINEPREFIX=" +
                                ShellQuote(Utf8(prefix)) + " " WZ_WINE_LOADER " " + ShellQuote(UnixPathOf(HostExePath())) +
                                " apply " + ShellQuote(Utf8(in)) + " -o " + ShellQuote(Utf8(folder / output)) + " -y --dir " +
                                ShellQuote(Utf8(folder.path())) + " 2>" + err;
    EXPECT_EQ(RunShell(command), 1) << Utf8(output);
    const std::string said = TextOf(folder / L"err.txt");
    EXPECT_NE(said.find("cannot write " + Utf8(folder / output) + ": the disk is full"), std::string::npos) << said;
    DeleteFileW((folder / L"err.txt").c_str());
    EXPECT_EQ(folder.Entries(), (std::vector<std::wstring>{L"in.bmp", L"old.bmp"})) << Utf8(output);
  }
  const std::vector<uint8_t> old = SmallPng();
  EXPECT_EQ(TextOf(folder / L"old.bmp"), std::string(old.begin(), old.end())) << "the file -y would replace stays";
}

TEST(HostVerbose, NamesTheGridAndWhereItCameFrom) {
  HostTestFolder folder;
  ASSERT_TRUE(WriteBytes(folder / L"a.png", SmallPng()));
  const HostRun defaults = RunHost({L"apply", folder / L"a.png", L"-o", folder / L"1.png", L"-v", L"--dir", folder.path()});
  EXPECT_EQ(defaults.exitCode, 0u) << defaults.err;
  EXPECT_NE(defaults.err.find("grid 16 \xC3\x97 16, black, solid (from the defaults)"), std::string::npos)
      << defaults.err;
  EXPECT_NE(defaults.err.find(", encode "), std::string::npos) << "the time of each stage: " << defaults.err;

  ASSERT_TRUE(WriteBytes(folder / L"wz_qrl.dat", SettingsFileBytes({255, 255, 255, 8, 8, 1})));
  const HostRun stored =
      RunHost({L"apply", folder / L"a.png", L"-o", folder / L"2.png", L"--verbose", L"--cell", L"4", L"--dir", folder.path()});
  EXPECT_EQ(stored.exitCode, 0u) << stored.err;
  EXPECT_NE(stored.err.find("grid 4 \xC3\x97 4, white, dotted (from --cell, then wz_qrl.dat in " + Utf8(folder.path())),
            std::string::npos)
      << stored.err;
  // Without -v, a grid from the saved settings is one line; with -q none.
  const HostRun plain = RunHost({L"apply", folder / L"a.png", L"-o", folder / L"3.png", L"--dir", folder.path()});
  EXPECT_EQ(plain.err, "qrlhost: grid 8 \xC3\x97 8, white, dotted: saved settings (wz_qrl.dat in " +
                           Utf8(folder.path()) + ")\nqrlhost: wrote " + Utf8(folder / L"3.png") + " (40 \xC3\x97 30, png)\n");
  const HostRun quiet = RunHost({L"apply", folder / L"a.png", L"-o", folder / L"4.png", L"--dir", folder.path(), L"-q"});
  EXPECT_EQ(quiet.err, "") << "-q: " << quiet.err;
  const HostRun flags = RunHost({L"apply", folder / L"a.png", L"-o", folder / L"5.png", L"--dir", folder.path(), L"--cell",
                                 L"4", L"--colour", L"red", L"--solid"});
  EXPECT_EQ(flags.err.find("grid "), std::string::npos) << "the flags cover the saved settings: " << flags.err;
}

// ./run apply from a shell, as its README examples run: relative and
// absolute Linux paths come back in the messages as they were typed.
TEST(HostRunScript, MessagesNameFilesAsTheUserTypedThem) {
  // A folder that Wine reaches through Z:, as the user's own folders are
  // (the test folders under %TEMP% are inside the prefix's drive C:).
  const std::wstring folder = L"Z:\\tmp\\wzq-run-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  RemoveTree(folder);
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  struct Cleanup {
    const std::wstring& folder;
    ~Cleanup() { RemoveTree(folder); }
  } cleanup{folder};
  CreateDirectoryW((folder + L"out").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(folder + L"in.png", SmallPng()));
  wchar_t source[1024] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"WZ_SOURCE", source, 1024), 0u);
  const std::string unixFolder = "/tmp/wzq-run-" + std::to_string(GetCurrentProcessId());
  const std::string run = ShellQuote(Utf8(source) + "/run");
  const std::string err = " 2>>" + ShellQuote(unixFolder + "/err.txt");
  const std::string dir = " --dir " + ShellQuote(unixFolder);
  const std::string script = "cd " + ShellQuote(unixFolder) + " && " + run + " apply in.png -o out/a.png" + dir + err +
                             "; " + run + " apply in.png -o out/a.png" + dir + err + "; " + run + " apply " +
                             ShellQuote(unixFolder + "/in.png") + " -o " + ShellQuote(unixFolder + "/out/b.jpg") +
                             " --format png" + dir + err + "; " + run + " apply out -d out --suffix -s" + dir + err + "; true";
  ASSERT_EQ(RunShell(script), 0);
  const std::string said = TextOf(folder + L"err.txt");
  EXPECT_NE(said.find("qrlhost: wrote out/a.png (40 \xC3\x97 30, png)\n"), std::string::npos) << said;
  EXPECT_NE(said.find("qrlhost: will not overwrite out/a.png (use -y)\n"), std::string::npos) << said;
  EXPECT_NE(said.find("qrlhost: warning: " + unixFolder + "/out/b.jpg: the name's extension"), std::string::npos)
      << said;
  EXPECT_NE(said.find(" wrote out/a-s.png (40 \xC3\x97 30, png)\n"), std::string::npos)
      << "a folder's files, named in it with /: " << said;
  EXPECT_EQ(said.find("Z:"), std::string::npos) << "no Windows spelling of what was typed: " << said;
  EXPECT_TRUE(DecodesAs(folder + L"out\\b.jpg", ImageKind::kPng)) << "--format wins over the extension";
}

}  // namespace
