#include "host/shell/own_console_win32.h"

#include <windows.h>

#include <exception>
#include <string>

#include "host/shell/launch.h"
#include "host/system/text_win32.h"

namespace {

bool ownConsole = false;

// Wine's console for a Unix terminal has a window of this class that is
// never shown; the one it makes for a new console is shown.
bool IsWinesTerminalConsole(HWND window) {
  wchar_t name[32] = {};
  return GetClassNameW(window, name, 32) > 0 && std::wstring(name) == L"WineConsoleClass" && !IsWindowVisible(window);
}

bool IsModifierKey(WORD key) {
  switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LWIN: case VK_RWIN:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL: return true;
    default: return false;
  }
}

void OnTerminate() {
  PrintErr("qrlhost: stopped by an internal fault (an error nothing handled); nothing more was done\n");
  WaitForAKeyIfOwnConsole();
  ExitProcess(3);
}

}  // namespace

bool ConsoleIsOwn() {
  DWORD processes[2] = {};
  if (GetConsoleProcessList(processes, 2) != 1) return false;
  if (!StdinIsConsole() || !StdoutIsConsole() || !StderrIsConsole()) return false;
  const HWND window = GetConsoleWindow();
  return window != nullptr && !IsWinesTerminalConsole(window);
}

void KeepLastWordsReadable(bool own) {
  ownConsole = own;
  if (!own) return;
  std::set_terminate(OnTerminate);
}

void WaitForAKeyIfOwnConsole() {
  if (!ownConsole) return;
  const std::string prompt = ClosingPrompt(GetACP());
  PrintErr("\n" + prompt + "\n");
  // The window's title (and its taskbar button) says that it is done.
  SetConsoleTitleW(Widen("qrlhost - " + prompt).c_str());
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record = {};
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read)) return;
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !IsModifierKey(record.Event.KeyEvent.wVirtualKeyCode)) {
      return;
    }
  }
}
