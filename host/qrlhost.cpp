// qrlhost: a stand-in for the image editor that hosts WZ_QRL.dll.
//
// It loads the plug-in by path, finds its entries by ordinal and calls them
// exactly as the editor does: FilterProc gets the image size, the writer and
// reader callback cells and the directory string, and for each row from 0 to
// height - 1 the plug-in calls the reader, then the writer, on one buffer.
//
//   qrlhost apply [IN] OUT [--dll PATH] [--dir DIR]   filter IN (or a built-in
//                                                    test picture) into OUT (.png or .bmp)
//   qrlhost options [--dll PATH] [--dir DIR]          open the settings dialog
//   qrlhost title [--dll PATH]                        print the filter's title
//
// --dll defaults to WZ_QRL.dll beside this program; --dir (where the
// settings file lives) defaults to the plug-in's folder.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/host_contract.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include "stb_image.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace {

// The image being filtered, as rows of blue, green, red bytes. The callbacks
// carry no context, so it is process-wide, as in the editor.
int32_t g_width = 0;
int32_t g_height = 0;
std::vector<uint8_t> g_pixels;

uint8_t* RowSpan(int32_t row, int32_t first, int32_t last, size_t* bytes) {
  if (row < 0 || row >= g_height || first < 0 || last >= g_width || first > last) return nullptr;
  *bytes = 3 * static_cast<size_t>(last - first + 1);
  return g_pixels.data() + (static_cast<size_t>(row) * g_width + first) * 3;
}

int32_t WINAPI ReadRow(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t) {
  size_t bytes = 0;
  if (const uint8_t* span = RowSpan(row, first, last, &bytes)) memcpy(buffer, span, bytes);
  return 1;
}

int32_t WINAPI WriteRow(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t) {
  size_t bytes = 0;
  if (uint8_t* span = RowSpan(row, first, last, &bytes)) memcpy(span, buffer, bytes);
  return 1;
}

int Fail(const std::string& message) {
  fprintf(stderr, "qrlhost: %s\n", message.c_str());
  return 1;
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string FolderOf(const std::string& file) {
  char full[MAX_PATH];
  char* name = nullptr;
  const DWORD length = GetFullPathNameA(file.c_str(), MAX_PATH, full, &name);
  if (length == 0 || length >= MAX_PATH || name == nullptr) return ProgramFolder();
  return std::string(full, name - full);
}

bool EndsWith(std::string text, const char* suffix) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  const size_t n = strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// A colour gradient on which a grid of any colour is plain to see.
void MakeTestPicture() {
  g_width = 320;
  g_height = 240;
  g_pixels.assign(3 * static_cast<size_t>(g_width) * g_height, 0);
  for (int32_t y = 0; y < g_height; ++y) {
    for (int32_t x = 0; x < g_width; ++x) {
      uint8_t* p = &g_pixels[(static_cast<size_t>(y) * g_width + x) * 3];
      p[0] = static_cast<uint8_t>(255 - x * 255 / (g_width - 1));   // blue
      p[1] = static_cast<uint8_t>(y * 255 / (g_height - 1));        // green
      p[2] = static_cast<uint8_t>(x * 255 / (g_width - 1));         // red
    }
  }
}

bool LoadPicture(const std::string& path, std::string* error) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgb = stbi_load(path.c_str(), &width, &height, &channels, 3);
  if (rgb == nullptr) {
    *error = "cannot read image " + path + ": " + stbi_failure_reason();
    return false;
  }
  g_width = width;
  g_height = height;
  g_pixels.assign(rgb, rgb + 3 * static_cast<size_t>(width) * height);
  stbi_image_free(rgb);
  for (size_t i = 0; i < g_pixels.size(); i += 3) std::swap(g_pixels[i], g_pixels[i + 2]);
  return true;
}

// Writes the image to a temporary file beside `path`, then puts it in place,
// so that a failed write never leaves a half-written picture behind.
bool SavePicture(const std::string& path, std::string* error) {
  const bool png = EndsWith(path, ".png");
  if (!png && !EndsWith(path, ".bmp")) {
    *error = "output must be a .png or .bmp file: " + path;
    return false;
  }
  std::vector<uint8_t> rgb(g_pixels);
  for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  const std::string partial = path + ".part";
  const int written = png ? stbi_write_png(partial.c_str(), g_width, g_height, 3, rgb.data(), 3 * g_width)
                          : stbi_write_bmp(partial.c_str(), g_width, g_height, 3, rgb.data());
  if (!written || !MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    DeleteFileA(partial.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

struct Options {
  std::vector<std::string> positional;
  std::string dll;
  std::string dir;
};

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dll" || arg == "--dir") {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      (arg == "--dll" ? options->dll : options->dir) = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      *error = "unknown option " + arg;
      return false;
    } else {
      options->positional.push_back(arg);
    }
  }
  if (options->dll.empty()) options->dll = ProgramFolder() + "WZ_QRL.dll";
  if (options->dir.empty()) options->dir = FolderOf(options->dll);
  if (options->dir.find_last_of("\\/") != options->dir.size() - 1) options->dir += "\\";
  return true;
}

FARPROC Entry(HMODULE module, int ordinal, const std::string& dll, std::string* error) {
  FARPROC entry = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
  if (entry == nullptr) *error = dll + " has no entry at ordinal " + std::to_string(ordinal);
  return entry;
}

int Apply(HMODULE module, const Options& options) {
  std::string error;
  const auto proc = reinterpret_cast<FilterProcEntry>(Entry(module, kFilterProcOrdinal, options.dll, &error));
  if (proc == nullptr) return Fail(error);
  if (options.positional.empty() || options.positional.size() > 2) return Fail("usage: qrlhost apply [IN] OUT");
  const std::string out = options.positional.back();
  if (options.positional.size() == 2) {
    if (!LoadPicture(options.positional[0], &error)) return Fail(error);
  } else {
    MakeTestPicture();
  }
  HostImageInfo info = {g_width, g_height};
  RowCallback writer = WriteRow;
  RowCallback reader = ReadRow;
  if (proc(nullptr, &info, &writer, &reader, options.dir.c_str()) == 0) return Fail("the filter found no memory for a row");
  if (!SavePicture(out, &error)) return Fail(error);
  printf("%s\n", out.c_str());
  return 0;
}

int Title(HMODULE module, const Options& options) {
  std::string error;
  const auto getTitle = reinterpret_cast<FilterGetTitleEntry>(Entry(module, kFilterGetTitleOrdinal, options.dll, &error));
  if (getTitle == nullptr) return Fail(error);
  char title[256] = {};
  int32_t first = 0, second = 0;
  getTitle(nullptr, title, &first, &second);
  wchar_t wide[256];
  char utf8[512];
  const int wideLength = MultiByteToWideChar(932, 0, title, -1, wide, 256);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, utf8, sizeof utf8, nullptr, nullptr);
  if (wideLength == 0 || length == 0) return Fail("the title is not code page 932 text");
  _setmode(_fileno(stdout), _O_BINARY);
  printf("%s\n", utf8);
  return 0;
}

int OpenOptions(HMODULE module, const Options& options) {
  std::string error;
  const auto option = reinterpret_cast<FilterOptionEntry>(Entry(module, kFilterOptionOrdinal, options.dll, &error));
  if (option == nullptr) return Fail(error);
  HWND window = CreateWindowExA(0, "STATIC", "qrlhost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, 320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  option(window, options.dir.c_str());
  if (window) DestroyWindow(window);
  printf("%swz_qrl.dat\n", options.dir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command != "apply" && command != "options" && command != "title") {
    fprintf(stderr, "usage: qrlhost apply [IN] OUT | options | title  [--dll PATH] [--dir DIR]\n");
    return 2;
  }
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) return Fail(error);
  HMODULE module = LoadLibraryA(options.dll.c_str());
  if (module == nullptr) return Fail("cannot load plug-in " + options.dll);
  int result = 0;
  if (command == "apply") result = Apply(module, options);
  if (command == "options") result = OpenOptions(module, options);
  if (command == "title") result = Title(module, options);
  FreeLibrary(module);
  return result;
}
