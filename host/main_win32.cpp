// qrlhost: a stand-in for the image editor that hosts WZ_QRL.dll. It loads
// the plug-in by path, finds its entries by ordinal and calls them exactly
// as the editor does. `qrlhost help` says how to use it.
#include <windows.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/plugin_link/plugin_folder_win32.h"
#include "host/plugin_link/plugin_loader_win32.h"
#include "host/plugin_link/plugin_paths_win32.h"
#include "host/run/apply_win32.h"
#include "host/run/interrupt_win32.h"
#include "host/run/paths.h"
#include "host/shell/launch.h"
#include "host/shell/own_console_win32.h"
#include "host/shell/sendto_win32.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

int Fail(const std::string& message) {
  PrintErr("qrlhost: " + message + "\n");
  return 1;
}

int RunTitle(const Command& command) {
  Plugin plugin;
  std::string why;
  if (!LoadPluginFor(command, &plugin, &why)) return Fail(why);
  // The title is code page 932 whatever the system's code page is.
  const std::string title = plugin.Title();
  wchar_t wide[16] = {};
  const int length = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, title.data(), static_cast<int>(title.size()), wide, 16);
  if (length <= 0) return Fail("the plug-in's title is not code page 932 text");
  PrintOut(Narrow(std::wstring(wide, length)) + "\n");
  return 0;
}

// A window for the dialog to belong to, or null when there is no display to
// show it on (a service's invisible window station on Windows; no X display
// under Wine, where window creation then fails).
HWND MakeOwnerWindow() {
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  if (GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &needed) &&
      !(flags.dwFlags & WSF_VISIBLE)) {
    return nullptr;
  }
  return CreateWindowExW(0, L"STATIC", L"qrlhost", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200,
                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// `sayWhere`: a line first names the settings file (for a double-click,
// where no --dir says it).
int RunOptions(const Command& command, bool sayWhere) {
  const std::wstring folder = SettingsFolderFor(command);
  std::string ansi, why;
  if (!PluginFolderString(folder, &ansi, &why)) return Fail("cannot use the settings folder " + Narrow(folder) + ": " + why);
  Plugin plugin;
  if (!LoadPluginFor(command, &plugin, &why)) return Fail(why);
  const HWND owner = MakeOwnerWindow();
  if (owner == nullptr) {
    return Fail("the settings dialog needs a display, and there is none (under Wine, set DISPLAY); nothing was saved");
  }
  const std::wstring file = FullPathOf(folder) + (folder.back() == L'\\' ? L"" : L"\\") + Widen(kSettingsFileName);
  if (sayWhere) PrintOut(SettingsSavedIn(GetACP(), Narrow(file)) + "\n");
  // The plug-in returns 1 whether OK or Cancel ended the dialog; the file
  // tells which.
  WIN32_FILE_ATTRIBUTE_DATA before = {}, after = {};
  const bool existed = GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &before);
  plugin.ShowOptions(owner, ansi);
  DestroyWindow(owner);
  const bool exists = GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &after);
  const bool saved = exists && (!existed || CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime) != 0);
  // The file as the user spelled its folder; the full path when the folder
  // was qrlhost's own.
  const std::string shown = command.dir.empty() ? Narrow(file) : JoinPath(command.dir, kSettingsFileName);
  PrintOut(saved ? "saved " + shown + "\n" : "not saved\n");
  return 0;
}

// A fault in qrlhost (or the plug-in) ends the run with a line on standard
// error and status 1: never the system's crash dialog or its debugger, whose
// report (registers, memory) Wine writes to standard output, where an image
// may be going.
LONG WINAPI EndOnFault(EXCEPTION_POINTERS* fault) {
  char line[96];
  wsprintfA(line, "qrlhost: stopped by a fault (exception 0x%08lX)\n",
            static_cast<unsigned long>(fault->ExceptionRecord->ExceptionCode));
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(lstrlenA(line)), &written, nullptr);
  WaitForAKeyIfOwnConsole();
  TerminateProcess(GetCurrentProcess(), 1);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The verb asked for, run; its exit status. `sayWhere`: see RunOptions.
int Run(const Command& command, bool sayWhere) {
  switch (command.verb) {
    case Verb::kApply: return RunApply(command);
    case Verb::kDemo: return RunDemo(command);
    case Verb::kOptions: return RunOptions(command, sayWhere);
    case Verb::kTitle: return RunTitle(command);
    case Verb::kInstallSendTo: return RunInstallSendTo();
    case Verb::kUninstallSendTo: return RunUninstallSendTo();
    case Verb::kNone: break;
  }
  return 2;
}

// The verb run so that every failure says why: what escaped the run's own
// handling is said in words (not a bare abort), and a failure that said
// nothing at all gets a line too.
int RunSaying(const Command& command, bool sayWhere = false) {
  int status = 1;
  try {
    status = Run(command, sayWhere);
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory to go on");
  } catch (const std::exception& e) {
    return Fail(std::string("stopped by an error of qrlhost's own: ") + e.what());
  }
  if (status == 1 && !SaidOnStderr()) {
    return Fail("failed without saying why (a fault of qrlhost's own: please report the command)");
  }
  return status;
}

// A command line as typed: help, the version, a usage error or a verb.
int RunCommandLine(const std::vector<std::string>& arguments) {
  const Command command = ParseCommandLine(arguments);
  if (command.action == Command::Action::kPrint) {
    // Folder names reach the plug-in in this code page: worth knowing when
    // one does not.
    PrintOut(command.text + (command.version ? "plug-in folder names in code page " + std::to_string(GetACP()) + "\n" : ""));
    return ExitStatusOf(command);
  }
  if (command.action == Command::Action::kUsageError) {
    PrintErr("qrlhost: " + command.text);
    return ExitStatusOf(command);
  }
  return RunSaying(command);
}

// Files dropped on qrlhost.exe (or sent to it), a double-click, or a
// command line.
int RunLaunch(const std::vector<std::string>& arguments, bool ownConsole) {
  const auto exists = [](const std::string& path) { return Exists(Widen(path)); };
  switch (LaunchOf(arguments, ownConsole, exists)) {
    case Launch::kDroppedFiles: return RunSaying(DroppedFilesCommand(arguments));
    case Launch::kSettingsDialog: {
      Command options;
      options.action = Command::Action::kRun;
      options.verb = Verb::kOptions;
      return RunSaying(options, true);
    }
    case Launch::kCommandLine: break;
  }
  return RunCommandLine(arguments);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnFault);
  CatchInterruptions();
  const bool ownConsole = ConsoleIsOwn();
  KeepLastWordsReadable(ownConsole);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Narrow(argv[i]));
  const int status = RunLaunch(arguments, ownConsole);
  WaitForAKeyIfOwnConsole();
  return status;
}
