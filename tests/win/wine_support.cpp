/*
 * Supports the Windows tests with scratch folders and files, Unix commands started from inside
 * Wine, pixel capture, message pumping and the handling of dialogs. A waited command runs from
 * XdoToolAndWait through UnixShellAndWait to StartProgram, and its exit code comes back through a
 * marker file that is polled. The pixel readers meet in CopyPixels, which gives top-down rows of
 * 0x00RRGGBB. Folder arguments must end in a separator, because entry names are appended to them
 * directly. Settings such as the display and the screen depth come from environment variables,
 * read again at each call.
 */
#include "wine_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace {
std::string Environment(const char* name) {
  char value[1024];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  // When the buffer is too small the call returns the size it needs, so a value of 1024 bytes or
  // more gives an empty string, just like an unset variable.
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// A Unix path from the test's environment as a Windows path on drive Z:.
std::string OnDriveZ(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

// The test's X display, which Wine does not hand on to Unix programs.
std::string XDisplay() {
  const std::string display = Environment("WZ_DISPLAY");
  return display.empty() ? ":0" : display;
}

// Starts a program with the given command line (UTF-8, as the Unix side
// takes it: Wine hands a wide command line on as UTF-8, where an ANSI one
// would go through code page 932) and returns without waiting for it; false
// when it could not be started.
bool StartProgram(const std::string& commandLine) {
  // The length -1 makes the count include the terminating null, so even an empty command gives 1
  // and 0 means the conversion failed.
  const int length = MultiByteToWideChar(CP_UTF8, 0, commandLine.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  // CreateProcessW may write into its command line, so it needs a buffer of its own rather than a
  // constant string.
  std::vector<wchar_t> line(static_cast<size_t>(length));
  MultiByteToWideChar(CP_UTF8, 0, commandLine.c_str(), -1, line.data(), length);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  // Closing the handles does not end the program; it runs on by itself.
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  return true;
}
}  // namespace

// Returns the new folder with its trailing backslash, or an empty string on failure. Process id,
// counter and tick count make up the name; if it is taken, the next round tries a higher counter.
std::string MakeTestFolder() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  static unsigned counter = 0;
  for (;;) {
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%swzq_%lu_%u_%lu\\", temp, GetCurrentProcessId(), ++counter, GetTickCount());
    if (CreateDirectoryA(name, nullptr)) return name;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
  }
}

void RemoveTestFolder(const std::string& folder) {
  // An empty name would make the search pattern a bare "*" and delete the contents of the current
  // directory. It is also what MakeTestFolder returns on failure.
  if (folder.empty()) return;
  for (const std::string& entry : FolderEntries(folder)) {
    const std::string path = folder + entry;
    // DeleteFileA refuses read-only files, so the attribute is cleared first.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // DeleteFileA fails on a folder, and that failure is what leads into the recursion. The folder
    // must be emptied this way because RemoveDirectoryA takes empty ones only.
    if (!DeleteFileA(path.c_str())) RemoveTestFolder(path + "\\");
  }
  RemoveDirectoryA(folder.c_str());
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  // An int keeps the byte 0xFF apart from EOF.
  int c;
  while ((c = fgetc(f)) != EOF) bytes->push_back(static_cast<uint8_t>(c));
  fclose(f);
  return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; its own result counts
  // because buffered bytes may fail to reach the disk only then.
  return fclose(f) == 0 && ok;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Collects the names completely before returning, so a caller can delete entries without
// disturbing the search. The order is whatever the file system gives.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

std::vector<std::string> SortedFolderEntries(const std::string& folder) {
  std::vector<std::string> names = FolderEntries(folder);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  // Keeps the last separator, so a file name can be appended: "Z:\t\a.exe" gives "Z:\t\".
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

HMODULE LoadPlugin() { return LoadLibraryA((ProgramFolder() + "WZ_QRL.dll").c_str()); }

// Without wait, true means that the program was started, not that xdotool succeeded.
bool XdoTool(const std::string& arguments, bool wait) {
  if (wait) return XdoToolAndWait(arguments);
  // Wine starts Unix programs directly, but without the X display in their
  // environment: hand it over explicitly.
  return StartProgram("/usr/bin/env DISPLAY=" + XDisplay() + " " WZ_XDOTOOL " " + arguments);
}

bool XdoToolAndWait(const std::string& arguments, unsigned timeoutMs) {
  return UnixShellAndWait("DISPLAY=" + XDisplay() + " " WZ_XDOTOOL " " + arguments, timeoutMs);
}

// StartProgram keeps no process handle to wait on, so the shell writes its exit code to a marker
// file and this loop polls for it. True means exit code 0 within the time limit; on a timeout the
// script is not stopped.
bool UnixShellAndWait(const std::string& script, unsigned timeoutMs) {
  static unsigned counter = 0;
  // The test programs of the two displays run side by side in prefixes of
  // their own, where the same Windows process id comes up at the same moment:
  // the display's number keeps their markers apart.
  std::string display = XDisplay();
  for (char& c : display) {
    if (c < '0' || c > '9') c = '_';
  }
  char name[128];
  snprintf(name, sizeof name, "/tmp/wzq-sh-%s-%lu-%u-%lu", display.c_str(), GetCurrentProcessId(), ++counter,
           GetTickCount());
  const std::string marker = name;
  // The same file under its two names: the shell writes /tmp/x, this program opens Z:\tmp\x.
  const std::string markerOnZ = OnDriveZ(marker);
  // The exit code goes to a side file first and is renamed into place, so the
  // marker never appears half written.
  const std::string whole = "{ " + script + "; }; echo $? > " + marker + ".part && mv " + marker + ".part " + marker;
  // Windows command-line quoting: the script is one argument of sh -c.
  std::string line = "/bin/sh -c \"";
  // Length of the backslash run just before the current character. For a\"b the run is 1, so two
  // more are added before the quote; the resulting three backslashes and quote are read back as
  // \".
  size_t backslashes = 0;
  for (char c : whole) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes count only in front of a quote: double them there.
      if (c == '"') line.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    line += c;
  }
  // Doubles a run at the very end, which would otherwise escape the closing quote.
  line.append(backslashes, '\\');
  line += '"';
  if (!StartProgram(line)) return false;

  const DWORD start = GetTickCount();
  for (;;) {
    FILE* f = fopen(markerOnZ.c_str(), "r");
    if (f) {
      int code = -1;
      const bool read = fscanf(f, "%d", &code) == 1;
      fclose(f);
      // The file must be closed before this, since Windows does not delete a file that fopen still
      // holds open.
      DeleteFileA(markerOnZ.c_str());
      return read && code == 0;
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(10);
  }
}

int ScreenDepth() {
  const std::string depth = Environment("WZ_SCREEN_DEPTH");
  return depth.empty() ? 0 : atoi(depth.c_str());
}

// Copies from the screen, so anything covering the window appears in the picture. False also when
// WZ_SCREENS is unset, which turns pictures off.
bool SaveWindowPicture(HWND window, const std::string& name) {
  const std::string folder = Environment("WZ_SCREENS");
  if (folder.empty()) return false;
  RECT rect;
  if (!GetWindowRect(window, &rect)) return false;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const std::vector<uint32_t> pixels = ScreenPixels(rect.left, rect.top, width, height);
  if (pixels.empty()) return false;
  std::vector<uint8_t> rgb(3 * pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[3 * i + 0] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }
  const std::string windowsFolder = OnDriveZ(folder);
  // CreateDirectoryA makes one level at a time. Starting at 3 skips "Z:\"; for Z:\a\b the loop
  // makes Z:\a and the call after it makes the last level. Results are ignored because an existing
  // folder also counts as a failure.
  for (size_t at = windowsFolder.find('\\', 3); at != std::string::npos; at = windowsFolder.find('\\', at + 1)) {
    CreateDirectoryA(windowsFolder.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryA(windowsFolder.c_str(), nullptr);
  // The depth in the name keeps runs on different screens from overwriting each other: "grid" at
  // depth 24 becomes grid-d24.png.
  const std::string path = windowsFolder + "\\" + name + "-d" + std::to_string(ScreenDepth()) + ".png";
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), 3 * width) != 0;
}

void PumpMessages(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

// Tests the condition before the clock, so it runs at least once even with 0 ms. No messages are
// pumped here; a condition that depends on this thread's windows must pump them itself.
bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start >= milliseconds) return false;
    Sleep(10);
  }
}

BITMAPINFO Bgrx32BitmapInfo(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first, so pixel (x, y) is at index y * width + x.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

std::vector<uint32_t> CopyPixels(HDC source, int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  if (source == nullptr || width <= 0 || height <= 0) return pixels;
  HDC memory = CreateCompatibleDC(source);
  if (memory == nullptr) return pixels;
  const BITMAPINFO info = Bgrx32BitmapInfo(width, height);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section != nullptr) {
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    // GDI may batch drawing calls; without the flush the section's memory could be read before the
    // copy is done.
    GdiFlush();
    const uint32_t* bgrx = static_cast<const uint32_t*>(bits);
    pixels.assign(bgrx, bgrx + static_cast<size_t>(width) * height);
    // The fourth byte carries no colour, so it is cleared to let pixels be compared as whole
    // numbers.
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    // A bitmap cannot be deleted properly while selected, so the old one goes back first. The
    // pixels are already copied, as their memory goes with the section.
    SelectObject(memory, previous);
    DeleteObject(section);
  }
  DeleteDC(memory);
  return pixels;
}

std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return std::vector<uint32_t>();
  std::vector<uint32_t> pixels = CopyPixels(screen, x, y, width, height);
  ReleaseDC(nullptr, screen);
  return pixels;
}

std::vector<uint32_t> ClientAreaPixels(HWND window, SIZE* size) {
  *size = {0, 0};
  RECT client = {};
  if (window == nullptr || !GetClientRect(window, &client)) return std::vector<uint32_t>();
  HDC dc = GetDC(window);
  if (dc == nullptr) return std::vector<uint32_t>();
  std::vector<uint32_t> pixels = CopyPixels(dc, 0, 0, client.right, client.bottom);
  ReleaseDC(window, dc);
  // The size stays 0 by 0 unless pixels were read, so it agrees with the returned vector.
  if (!pixels.empty()) *size = {client.right, client.bottom};
  return pixels;
}

std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

POINT OnControl(HWND dialog, int id, LONG x, LONG y) {
  POINT point = {x, y};
  ClientToScreen(GetDlgItem(dialog, id), &point);
  return point;
}

SIZE ClientSizeOf(HWND dialog, int id) {
  RECT client = {};
  GetClientRect(GetDlgItem(dialog, id), &client);
  return {client.right, client.bottom};
}

const char kTestOwnerClass[] = "WzTestOwner";

HWND TestOwnerWindow() {
  static HWND owner = nullptr;
  if (owner == nullptr) {
    WNDCLASSA type = {};
    type.lpfnWndProc = DefWindowProcA;
    type.hInstance = GetModuleHandleA(nullptr);
    type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    type.lpszClassName = kTestOwnerClass;
    RegisterClassA(&type);
    owner = CreateWindowA(kTestOwnerClass, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 240, 120, nullptr,
                          nullptr, type.hInstance, nullptr);
  }
  return owner;
}

// Waits until neither the dialog nor its direct children have an area left to paint, for at most
// 200 rounds. The dialog must belong to another thread, because nothing here dispatches paint
// messages.
void SettleDialog(HWND dialog) {
  for (int i = 0; i < 200; ++i) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &ignored);
    bool pending = GetUpdateRect(dialog, nullptr, FALSE) != FALSE;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      pending = pending || GetUpdateRect(child, nullptr, FALSE) != FALSE;
    }
    if (!pending) break;
    Sleep(20);
  }
  // An update area is emptied when painting begins, not when it ends; one more answered message
  // shows that the thread has come back from it.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &ignored);
}

// For a WH_CBT hook: returns the window about to be activated if it has the system's dialog class,
// which message boxes share, and null otherwise.
HWND ActivatedDialog(int code, WPARAM wParam) {
  if (code != HCBT_ACTIVATE) return nullptr;
  HWND window = reinterpret_cast<HWND>(wParam);
  char name[32] = {};
  if (GetClassNameA(window, name, sizeof name) <= 0 || lstrcmpA(name, "#32770") != 0) return nullptr;
  return window;
}

namespace {
// EnumChildWindows callback: the first Static child with a text gives the
// message, for boxes whose message control has another id than 0xFFFF.
BOOL CALLBACK FindMessageText(HWND child, LPARAM parameter) {
  std::string* message = reinterpret_cast<std::string*>(parameter);
  char name[32] = {};
  GetClassNameA(child, name, sizeof name);
  // An icon is a Static too but has no text, so the message stays empty until a child with text
  // comes.
  if (lstrcmpiA(name, "Static") == 0 && message->empty()) *message = WindowText(child);
  return TRUE;
}
}  // namespace

// The count adds up over several boxes, while the other fields describe the latest one.
void AnswerMessageBox(HWND box, MessageBoxSeen* seen) {
  ++seen->count;
  seen->caption = WindowText(box);
  char text[1024] = {};
  if (GetDlgItemTextA(box, 0xFFFF, text, sizeof text) > 0) {
    seen->text = text;
  } else {
    seen->text.clear();
    EnumChildWindows(box, FindMessageText, reinterpret_cast<LPARAM>(&seen->text));
  }
  seen->owner = GetWindow(box, GW_OWNER);
  seen->hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
  // Posted rather than sent, so that the box finishes its activation and takes the answer in its
  // own message loop.
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}
