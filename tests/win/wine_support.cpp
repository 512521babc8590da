#include "wine_support.h"

#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace {
std::string Environment(const char* name) {
  char value[1024];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// A Unix path from the test's environment as a Windows path on drive Z:.
std::string OnDriveZ(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}
}  // namespace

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
  if (folder.empty()) return;
  for (const std::string& entry : FolderEntries(folder)) {
    const std::string path = folder + entry;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(path.c_str())) RemoveTestFolder(path + "\\");
  }
  RemoveDirectoryA(folder.c_str());
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  int c;
  while ((c = fgetc(f)) != EOF) bytes->push_back(static_cast<uint8_t>(c));
  fclose(f);
  return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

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

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

HMODULE LoadPlugin() { return LoadLibraryA((ProgramFolder() + "WZ_QRL.dll").c_str()); }

bool XdoTool(const std::string& arguments, bool wait) {
  if (wait) return XdoToolAndWait(arguments);
  // Wine starts Unix programs directly, but without the X display in their
  // environment: hand it over explicitly.
  std::string display = Environment("WZ_DISPLAY");
  if (display.empty()) display = ":0";
  std::string command = "/usr/bin/env DISPLAY=" + display + " /usr/bin/xdotool " + arguments;
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  return true;
}

bool XdoToolAndWait(const std::string& arguments, unsigned timeoutMs) {
  char display[256] = {};
  const DWORD length = GetEnvironmentVariableA("WZ_DISPLAY", display, sizeof display);
  const std::string screen = length > 0 && length < sizeof display ? display : ":0";

  static unsigned counter = 0;
  char name[96];
  snprintf(name, sizeof name, "/tmp/wzq-xdo-%lu-%u-%lu", GetCurrentProcessId(), ++counter, GetTickCount());
  const std::string marker = name;
  std::string markerOnZ = "Z:" + marker;
  for (char& c : markerOnZ) {
    if (c == '/') c = '\\';
  }
  // The exit code goes to a side file first and is renamed into place, so the
  // marker never appears half written.
  const std::string script = "DISPLAY=" + screen + " /usr/bin/xdotool " + arguments + "; echo $? > " + marker +
                             ".part && mv " + marker + ".part " + marker;
  // Windows command-line quoting: the script is one argument of sh -c.
  std::string line = "/bin/sh -c \"";
  size_t backslashes = 0;
  for (char c : script) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes count only in front of a quote: double them there.
      if (c == '"') line.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    line += c;
  }
  line.append(backslashes, '\\');
  line += '"';
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);

  const DWORD start = GetTickCount();
  for (;;) {
    FILE* f = fopen(markerOnZ.c_str(), "r");
    if (f) {
      int code = -1;
      const bool read = fscanf(f, "%d", &code) == 1;
      fclose(f);
      DeleteFileA(markerOnZ.c_str());
      return read && code == 0;
    }
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(10);
  }
}

int ScreenDepth() {
  const std::string depth = Environment("WZ_SCREEN_DEPTH");
  return depth.empty() ? 0 : atoi(depth.c_str());
}

bool SaveWindowPicture(HWND window, const std::string& name) {
  const std::string folder = Environment("WZ_SCREENS");
  if (folder.empty()) return false;
  RECT rect;
  if (!GetWindowRect(window, &rect)) return false;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;

  bool saved = false;
  HDC screen = GetDC(nullptr);
  HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = memory ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (section) {
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(width) * height);
    const uint8_t* bgrx = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
      rgb[3 * i + 0] = bgrx[4 * i + 2];
      rgb[3 * i + 1] = bgrx[4 * i + 1];
      rgb[3 * i + 2] = bgrx[4 * i + 0];
    }
    const std::string path =
        OnDriveZ(folder) + "\\" + name + "-d" + std::to_string(ScreenDepth()) + ".png";
    const std::string windowsFolder = OnDriveZ(folder);
    for (size_t at = windowsFolder.find('\\', 3); at != std::string::npos; at = windowsFolder.find('\\', at + 1)) {
      CreateDirectoryA(windowsFolder.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryA(windowsFolder.c_str(), nullptr);
    saved = stbi_write_png(path.c_str(), width, height, 3, rgb.data(), 3 * width) != 0;
    SelectObject(memory, previous);
    DeleteObject(section);
  }
  if (memory) DeleteDC(memory);
  if (screen) ReleaseDC(nullptr, screen);
  return saved;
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
