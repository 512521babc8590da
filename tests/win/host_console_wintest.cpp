// qrlhost as Explorer starts it for someone who never opens a console:
// files and folders dropped on it, in a console window of its own that
// waits for a key before it closes (and no wait in any other console or
// with redirected streams), a double-click that opens the settings dialog,
// and the Send To shortcut made, read back, used and removed.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "host_support.h"
#include "plugin/grid.h"
#include "settings/settings.h"
#include "wine_support.h"

namespace {

constexpr wchar_t kPrompt[] = L"何かキーを押すと閉じます。";
constexpr wchar_t kWaitingTitle[] = L"qrlhost - 何かキーを押すと閉じます。";

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// The folder of qrlhost.exe, with its trailing backslash: where its
// settings are saved.
std::wstring HostFolder() {
  const std::wstring exe = HostExePath();
  return exe.substr(0, exe.find_last_of(L"\\/") + 1);
}

// A program of the system folder, by its full name.
std::wstring SystemProgram(const wchar_t* name) {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  return std::wstring(system) + L"\\" + name;
}

// A picture with a colour that no grid line has, so that the lines show.
Picture Input(int width, int height) {
  return MakePicture(width, height, [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(60 + x % 100) << 16 | static_cast<uint32_t>(90 + y % 100) << 8 | 0x80u;
  });
}

// Every pixel of `path`: `settings`' line colour where its grid has a line,
// `input`'s elsewhere.
void ExpectGridOver(const std::wstring& path, const Picture& input, const FilterSettings& settings) {
  const Picture out = ReadPicture(path);
  ASSERT_TRUE(out.ok) << Utf8(path) << ": cannot read it back";
  ASSERT_EQ(out.width, input.width) << Utf8(path);
  ASSERT_EQ(out.height, input.height) << Utf8(path);
  const uint8_t line[3] = {static_cast<uint8_t>(settings.blue), static_cast<uint8_t>(settings.green),
                           static_cast<uint8_t>(settings.red)};
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const bool grid = IsGridPixel(x, y, settings);
      ASSERT_EQ(0, memcmp(out.At(x, y), grid ? line : input.At(x, y), 3))
          << Utf8(path) << ": pixel (" << x << ", " << y << ") " << (grid ? "should be a line" : "should be kept");
    }
  }
}

// wz_qrl.dat beside qrlhost.exe, where the dialog saves and a drop reads,
// holding `settings` while this lives; what was there before comes back.
class SavedSettings {
 public:
  explicit SavedSettings(const FilterSettings& settings) : file_(HostFolder() + L"wz_qrl.dat") {
    had_ = ReadBytes(file_, &before_);
    uint8_t bytes[kSettingsFileSize];
    EncodeSettings(settings, bytes);
    written_ = WriteBytes(file_, std::vector<uint8_t>(bytes, bytes + kSettingsFileSize));
  }
  ~SavedSettings() {
    if (had_) {
      WriteBytes(file_, before_);
    } else {
      DeleteFileW(file_.c_str());
    }
  }
  SavedSettings(const SavedSettings&) = delete;
  SavedSettings& operator=(const SavedSettings&) = delete;
  bool written() const { return written_; }

 private:
  std::wstring file_;
  std::vector<uint8_t> before_;
  bool had_ = false, written_ = false;
};

// Attached to another process's console for as long as this lives (a
// process has at most one console, so the test's own is let go first).
class AttachedConsole {
 public:
  explicit AttachedConsole(DWORD processId) {
    for (int i = 0; i < 3; ++i) streams_[i] = GetStdHandle(kStreams[i]);
    FreeConsole();
    attached_ = AttachConsole(processId) != 0;
  }
  // The test's own standard handles come back: attaching replaced them
  // with the console's, which the programs it starts would inherit.
  ~AttachedConsole() {
    if (attached_) FreeConsole();
    for (int i = 0; i < 3; ++i) SetStdHandle(kStreams[i], streams_[i]);
  }
  AttachedConsole(const AttachedConsole&) = delete;
  AttachedConsole& operator=(const AttachedConsole&) = delete;
  bool attached() const { return attached_; }

 private:
  static constexpr DWORD kStreams[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE streams_[3] = {};
  bool attached_ = false;
};

// What the console of `processId` shows, its rows one a line; empty when
// it cannot be read.
std::wstring ScreenText(DWORD processId) {
  AttachedConsole console(processId);
  if (!console.attached()) return L"";
  const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  std::wstring text;
  if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
    std::vector<wchar_t> row(static_cast<size_t>(info.dwSize.X));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      DWORD read = 0;
      ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), {0, y}, &read);
      std::wstring line(row.data(), read);
      line.erase(line.find_last_not_of(L' ') + 1);
      text += line + L"\n";
    }
  }
  if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
  return text;
}

// Types one key into the console of `processId`.
bool PressKey(DWORD processId) {
  AttachedConsole console(processId);
  if (!console.attached()) return false;
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return false;
  INPUT_RECORD keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    keys[i].Event.KeyEvent.bKeyDown = i == 0;
    keys[i].Event.KeyEvent.wRepeatCount = 1;
    keys[i].Event.KeyEvent.wVirtualKeyCode = 'A';
    keys[i].Event.KeyEvent.uChar.UnicodeChar = L'a';
  }
  DWORD written = 0;
  const bool ok = WriteConsoleInputW(input, keys, 2, &written) && written == 2;
  CloseHandle(input);
  return ok;
}

// A process started as Explorer starts a console program: in a new console
// of its own (or with `streams` as its standard handles), ended at the end
// of the test if it is still running.
class ConsoleProcess {
 public:
  ConsoleProcess(const std::wstring& commandLine, HANDLE streams = nullptr) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (streams != nullptr) {
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = startup.hStdOutput = startup.hStdError = streams;
    }
    std::wstring line = commandLine;
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, streams != nullptr, CREATE_NEW_CONSOLE, nullptr,
                              nullptr, &startup, &process_) != 0;
  }
  explicit ConsoleProcess(HANDLE process) : started_(process != nullptr) {
    process_.hProcess = process;
    process_.dwProcessId = process == nullptr ? 0 : GetProcessId(process);
  }
  ~ConsoleProcess() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hProcess);
    if (process_.hThread != nullptr) CloseHandle(process_.hThread);
  }
  ConsoleProcess(const ConsoleProcess&) = delete;
  ConsoleProcess& operator=(const ConsoleProcess&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return process_.dwProcessId; }
  bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // Whether it ended within `milliseconds`; its exit code then.
  bool Ends(DWORD milliseconds, DWORD* code) const {
    if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(process_.hProcess, code) != 0;
  }
  // What its console shows once it waits for a key (or, after a minute
  // without, what it shows then). Its console is left alone until then: a
  // process attached to it makes it a console of two.
  std::wstring ScreenOnceItWaits() const {
    WaitFor([&] { return FindWindowW(nullptr, kWaitingTitle) != nullptr || !Running(); }, 60000);
    return ScreenText(id());
  }

 private:
  PROCESS_INFORMATION process_ = {};
  bool started_ = false;
};

// In a console of its own, the process shows `shown` and the prompt, and
// still runs: it waits. A key then ends it with `status`.
void ExpectWaitsForAKey(const ConsoleProcess& process, const std::vector<std::wstring>& shown, DWORD status) {
  ASSERT_TRUE(process.started());
  const std::wstring screen = process.ScreenOnceItWaits();
  ASSERT_NE(screen.find(kPrompt), std::wstring::npos) << "no prompt; the console showed:\n" << Utf8(screen);
  for (const std::wstring& words : shown) {
    EXPECT_NE(screen.find(words), std::wstring::npos) << Utf8(words) << " not shown; the console showed:\n" << Utf8(screen);
  }
  DWORD code = 0;
  EXPECT_FALSE(process.Ends(500, &code)) << "it ended without a key, status " << code;
  ASSERT_TRUE(PressKey(process.id()));
  ASSERT_TRUE(process.Ends(30000, &code)) << "a key did not end it";
  EXPECT_EQ(code, status);
}

// The qrlhost.exe process running in this Wine session (the shell may start
// a shortcut's program through a process of its own, which hands back no
// handle to it); null after a minute without one.
HANDLE RunningHost() {
  HANDLE found = nullptr;
  WaitFor(
      [&found] {
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more && found == nullptr;
             more = Process32NextW(snapshot, &entry)) {
          if (CompareStringOrdinal(entry.szExeFile, -1, L"qrlhost.exe", -1, TRUE) == CSTR_EQUAL) {
            found = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
          }
        }
        CloseHandle(snapshot);
        return found != nullptr;
      },
      60000);
  return found;
}

TEST(HostConsole, DroppedFilesAndFoldersAreFilteredBesideEachWithTheSavedSettings) {
  const FilterSettings saved = {255, 255, 255, 5, 7, 0};
  SavedSettings settings(saved);
  ASSERT_TRUE(settings.written());
  HostTestFolder folder(L"-drop");
  const Picture a = Input(40, 30), b = Input(23, 19), c = Input(31, 17);
  CreateDirectoryW((folder / L"album").c_str(), nullptr);
  CreateDirectoryW((folder / L"album\\2024").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(folder / L"写真 a.png", EncodePicture(a, ImageKind::kPng, false)));
  ASSERT_TRUE(WriteBytes(folder / L"album\\b.bmp", EncodePicture(b, ImageKind::kBmp, false)));
  ASSERT_TRUE(WriteBytes(folder / L"album\\2024\\c.tif", EncodePicture(c, ImageKind::kTiff, false)));

  const HostRun first = RunHost({folder / L"写真 a.png", folder / L"album"});
  EXPECT_EQ(first.exitCode, 0u) << first.err;
  EXPECT_NE(first.err.find("3 written"), std::string::npos) << first.err;
  ExpectGridOver(folder / L"写真 a-grid.png", a, saved);
  ExpectGridOver(folder / L"album\\b-grid.bmp", b, saved);
  ExpectGridOver(folder / L"album\\2024\\c-grid.tif", c, saved);

  // The same drop again: the outputs are kept, and none is taken as input.
  std::vector<uint8_t> before, after;
  ASSERT_TRUE(ReadBytes(folder / L"album\\b-grid.bmp", &before));
  const HostRun again = RunHost({folder / L"写真 a.png", folder / L"album"});
  EXPECT_EQ(again.exitCode, 1u) << again.err;
  EXPECT_NE(again.err.find("0 written, 3 skipped (exists), 2 skipped (an earlier output)"), std::string::npos)
      << again.err;
  ASSERT_TRUE(ReadBytes(folder / L"album\\b-grid.bmp", &after));
  EXPECT_EQ(before, after);
  EXPECT_EQ(folder.Entries(), (std::vector<std::wstring>{L"album", L"写真 a-grid.png", L"写真 a.png"}));

  // One name that is no file keeps the command line's usage error.
  const HostRun missing = RunHost({folder / L"写真 a.png", folder / L"gone.png"});
  EXPECT_EQ(missing.exitCode, 2u);
  EXPECT_NE(missing.err.find("unknown verb"), std::string::npos) << missing.err;
}

TEST(HostConsole, AConsoleOfItsOwnWaitsForAKeyAfterTheSummary) {
  HostTestFolder folder(L"-own");
  ASSERT_TRUE(WriteBytes(folder / L"a.png", EncodePicture(Input(20, 20), ImageKind::kPng, false)));
  {
    ConsoleProcess drop(Quoted(HostExePath()) + L" " + Quoted(folder / L"a.png"));
    ExpectWaitsForAKey(drop, {L"a-grid.png", L"1 written"}, 0);
  }
  {
    // A usage error stays readable too.
    ConsoleProcess typo(Quoted(HostExePath()) + L" aply");
    ExpectWaitsForAKey(typo, {L"unknown verb 'aply'; did you mean apply?"}, 2);
  }
}

// Where someone else opened the console, or the streams go elsewhere, or
// the console is Wine's behind a Unix terminal, qrlhost ends by itself.
TEST(HostConsole, NoWaitInAConsoleSomeoneOpenedOrWithRedirectedStreams) {
  HostTestFolder folder(L"-shared");
  ASSERT_TRUE(WriteBytes(folder / L"a.png", EncodePicture(Input(20, 20), ImageKind::kPng, false)));
  DWORD code = 99;
  {
    ConsoleProcess prompt(Quoted(SystemProgram(L"cmd.exe")) + L" /c \"" + Quoted(HostExePath()) + L" " +
                          Quoted(folder / L"a.png") + L"\"");
    ASSERT_TRUE(prompt.started());
    EXPECT_TRUE(prompt.Ends(60000, &code)) << "qrlhost waited in a command prompt's console";
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(ReadPicture(folder / L"a-grid.png").ok);
  }
  {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const HANDLE log = CreateFileW((folder / L"log.txt").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                   CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(log, INVALID_HANDLE_VALUE);
    ConsoleProcess redirected(Quoted(HostExePath()) + L" " + Quoted(folder / L"a.png"), log);
    ASSERT_TRUE(redirected.started());
    EXPECT_TRUE(redirected.Ends(60000, &code)) << "qrlhost waited with its streams in a file";
    EXPECT_EQ(code, 1u) << "the output of the first run exists";
    CloseHandle(log);
  }
  const std::string unixHost = ShellQuote(UnixPathOf(HostExePath()));
  const std::string typed = WZ_WINE_LOADER " " + unixHost + " " + ShellQuote(Utf8(folder / L"a.png"));
  // script gives it a Unix terminal (-e: with qrlhost's own status), whose
  // input is a pipe that stays open without a byte in it: a key never comes.
  const std::string pipe = "/tmp/qrlhost-console-" + std::to_string(GetCurrentProcessId()) + ".fifo";
  const int status = RunShell("cd /tmp && rm -f " + pipe + " && mkfifo " + pipe + " && timeout 60 script -qec " +
                              ShellQuote(typed) + " /dev/null <>" + pipe + " >/dev/null; s=$?; rm -f " + pipe +
                              "; (exit $s)");
  EXPECT_EQ(status, 1) << "qrlhost waited (124: timed out) or failed in a Unix terminal";
}

TEST(HostConsole, ADoubleClickOpensTheSettingsDialogAndSaysWhereItSaves) {
  ConsoleProcess click(Quoted(HostExePath()));
  ASSERT_TRUE(click.started());
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dialog = FindWindowW(L"#32770", L"ルメカ")) != nullptr; }, 60000))
      << "no settings dialog";
  const std::wstring where = L"設定の保存先: " + HostFolder() + L"wz_qrl.dat";
  const std::wstring screen = ScreenText(click.id());
  EXPECT_NE(screen.find(where), std::wstring::npos) << Utf8(screen);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  ExpectWaitsForAKey(click, {where, L"not saved"}, 0);
}

// The shortcut of the user's Send To folder, and what is there before and
// after each test.
class SendTo : public testing::Test {
 protected:
  void SetUp() override {
    // The imaging calls of the tests before may have joined this thread to
    // the multithreaded apartment, which serves the shell link as well.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(SUCCEEDED(com) || com == RPC_E_CHANGED_MODE);
    comJoined_ = SUCCEEDED(com);
    PWSTR folder = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_SendTo, 0, nullptr, &folder)));
    link_ = std::wstring(folder) + L"\\ルメカ.lnk";
    CoTaskMemFree(folder);
    DeleteFileW(link_.c_str());
  }
  void TearDown() override {
    DeleteFileW(link_.c_str());
    if (comJoined_) CoUninitialize();
  }

  // What the shortcut leads to (its target and arguments), or false.
  static bool ReadShortcut(const std::wstring& link, std::wstring* target, std::wstring* arguments) {
    IShellLinkW* shortcut = nullptr;
    IPersistFile* file = nullptr;
    wchar_t path[MAX_PATH] = {}, args[MAX_PATH] = {};
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&shortcut))) &&
              SUCCEEDED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
              SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
              SUCCEEDED(shortcut->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
              SUCCEEDED(shortcut->GetArguments(args, MAX_PATH));
    if (file != nullptr) file->Release();
    if (shortcut != nullptr) shortcut->Release();
    *target = path;
    *arguments = args;
    return ok;
  }

  // A shortcut to `target` under the Send To shortcut's name.
  bool WriteShortcutTo(const std::wstring& target) const {
    IShellLinkW* shortcut = nullptr;
    IPersistFile* file = nullptr;
    const bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                               reinterpret_cast<void**>(&shortcut))) &&
                    SUCCEEDED(shortcut->SetPath(target.c_str())) &&
                    SUCCEEDED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                    SUCCEEDED(file->Save(link_.c_str(), TRUE));
    if (file != nullptr) file->Release();
    if (shortcut != nullptr) shortcut->Release();
    return ok;
  }

  std::wstring link_;
  bool comJoined_ = false;
};

TEST_F(SendTo, InstallMakesAShortcutNamedAsTheFilterThatUninstallRemoves) {
  const HostRun title = RunHost({L"title"});
  ASSERT_EQ(title.exitCode, 0u);
  EXPECT_EQ(Utf16(title.out), L"ルメカ\n") << "the shortcut's name is the filter's title";

  const HostRun install = RunHost({L"install-sendto"});
  EXPECT_EQ(install.exitCode, 0u) << install.err;
  EXPECT_NE(install.out.find("added to Send To: " + Utf8(link_)), std::string::npos) << install.out;
  std::wstring target, arguments;
  ASSERT_TRUE(ReadShortcut(link_, &target, &arguments));
  EXPECT_EQ(CompareStringOrdinal(target.c_str(), -1, HostExePath().c_str(), -1, TRUE), CSTR_EQUAL) << Utf8(target);
  EXPECT_EQ(arguments, L"");
  std::vector<uint8_t> made, now;
  ASSERT_TRUE(ReadBytes(link_, &made));

  const HostRun twice = RunHost({L"install-sendto"});
  EXPECT_EQ(twice.exitCode, 0u);
  EXPECT_NE(twice.out.find("already in Send To"), std::string::npos) << twice.out;
  ASSERT_TRUE(ReadBytes(link_, &now));
  EXPECT_EQ(now, made);

  const HostRun uninstall = RunHost({L"uninstall-sendto"});
  EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.err;
  EXPECT_NE(uninstall.out.find("removed from Send To: " + Utf8(link_)), std::string::npos) << uninstall.out;
  EXPECT_EQ(GetFileAttributesW(link_.c_str()), INVALID_FILE_ATTRIBUTES);
  const HostRun none = RunHost({L"uninstall-sendto"});
  EXPECT_EQ(none.exitCode, 0u);
  EXPECT_NE(none.out.find("not in Send To"), std::string::npos) << none.out;
}

// A file of the shortcut's name that is not this qrlhost's shortcut is left
// as it is, except an older qrlhost's, which install takes over.
TEST_F(SendTo, WhatIsNotThisQrlhostsShortcutIsLeftAlone) {
  const struct {
    const char* name;
    std::wstring target;  // empty: a file that is no shortcut
    DWORD install, uninstall;
  } cases[] = {
      {"a file that is no shortcut", L"", 1, 1},
      {"a shortcut to another program", L"C:\\windows\\notepad.exe", 1, 1},
      {"a shortcut to another qrlhost", L"C:\\old copy\\QRLHOST.EXE", 0, 0},
  };
  for (const auto& c : cases) {
    DeleteFileW(link_.c_str());
    ASSERT_TRUE(c.target.empty() ? WriteBytes(link_, {'n', 'o', 't', 'e'}) : WriteShortcutTo(c.target)) << c.name;
    std::vector<uint8_t> before, after;
    ASSERT_TRUE(ReadBytes(link_, &before));
    const HostRun uninstallFirst = RunHost({L"uninstall-sendto"});
    ASSERT_TRUE(ReadBytes(link_, &after)) << c.name << ": removed";
    EXPECT_EQ(before, after) << c.name;
    EXPECT_EQ(uninstallFirst.exitCode, 1u) << c.name;
    EXPECT_NE(uninstallFirst.err.find("left " + Utf8(link_) + " as it is"), std::string::npos) << uninstallFirst.err;
    const HostRun install = RunHost({L"install-sendto"});
    EXPECT_EQ(install.exitCode, c.install) << c.name << ": " << install.err;
    std::wstring target, arguments;
    if (c.install == 0) {
      EXPECT_NE(install.out.find("in place of the one to " + Utf8(c.target)), std::string::npos) << install.out;
      ASSERT_TRUE(ReadShortcut(link_, &target, &arguments)) << c.name;
      EXPECT_EQ(CompareStringOrdinal(target.c_str(), -1, HostExePath().c_str(), -1, TRUE), CSTR_EQUAL) << c.name;
    } else {
      ASSERT_TRUE(ReadBytes(link_, &after));
      EXPECT_EQ(before, after) << c.name << ": changed";
    }
    EXPECT_EQ(RunHost({L"uninstall-sendto"}).exitCode, c.uninstall) << c.name;
  }
}

// Explorer hands the files sent to the shortcut to the program it leads
// to, as the shell starts a shortcut with parameters: here through the
// command prompt's start, which starts it in a new console as Explorer
// does, and hands back no handle to it.
TEST_F(SendTo, FilesSentThroughTheShortcutAreFilteredAsDroppedOnes) {
  ASSERT_EQ(RunHost({L"install-sendto"}).exitCode, 0u);
  HostTestFolder folder(L"-sent");
  const Picture picture = Input(26, 18);
  ASSERT_TRUE(WriteBytes(folder / L"a.png", EncodePicture(picture, ImageKind::kPng, false)));
  {
    ConsoleProcess start(Quoted(SystemProgram(L"cmd.exe")) + L" /c start \"\" " + Quoted(link_) + L" " +
                         Quoted(folder / L"a.png"));
    DWORD code = 99;
    ASSERT_TRUE(start.started() && start.Ends(60000, &code));
    ASSERT_EQ(code, 0u);
  }
  ConsoleProcess sent(RunningHost());
  ExpectWaitsForAKey(sent, {L"a-grid.png", L"1 written"}, 0);
  EXPECT_TRUE(ReadPicture(folder / L"a-grid.png").ok);
}

}  // namespace
