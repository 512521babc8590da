// The grid filter measured as a host uses it: WZ_QRL.dll loaded, FilterProc
// resolved by its ordinal (2) and called over an 8192 x 8192 image held in
// memory, with reader and writer callbacks that copy rows with memcpy. In the
// same process, alternating with it, the same reader-and-writer pass without
// the filter (a row buffer obtained as FilterProc obtains it, each row read
// and written back). The ratio of the two times, taken per pair of passes,
// shows what the filter adds to the copying that no filter can avoid.
//
//   grid_dll_bench.exe [--dll PATH] [--mode solid16|dotted16|dotted2|all]
//                      [--repetitions N] [--size N] [--grid CELLWIDTH CELLHEIGHT DOTTED]
//
// Without --dll the program loads WZ_QRL.dll from its own folder. Each mode
// gets its own settings folder in the temporary folder, holding a written
// wz_qrl.dat. --grid measures one grid of any spacing instead. For each mode one line gives the medians; the last line is
// "median ratio R" for one mode, or "median ratios MODE R ..." for all.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/host_contract.h"
#include "plugin/grid.h"
#include "settings/settings.h"

namespace {

struct BenchMode {
  const char* key;   // for --mode and the last line
  const char* name;  // for the detail lines
  FilterSettings settings;
};

BenchMode kModes[] = {
    {"solid16", "16x16 solid", {255, 128, 0, 16, 16, 0}},
    {"dotted16", "16x16 dotted", {0, 200, 255, 16, 16, 1}},
    {"dotted2", "2x2 dotted", {40, 50, 60, 2, 2, 1}},
    {"custom", "custom grid", {10, 20, 30, 0, 0, 0}},  // --grid; not part of "all"
};

// The host's image, rows of 3-byte pixels one after the other.
uint8_t* g_pixels = nullptr;
size_t g_stride = 0;

int32_t WINAPI ReadRow(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t) {
  memcpy(buffer, g_pixels + static_cast<size_t>(row) * g_stride + 3 * static_cast<size_t>(first),
         3 * static_cast<size_t>(last - first + 1));
  return 1;
}

int32_t WINAPI WriteRow(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t) {
  memcpy(g_pixels + static_cast<size_t>(row) * g_stride + 3 * static_cast<size_t>(first), buffer,
         3 * static_cast<size_t>(last - first + 1));
  return 1;
}

RowCallback g_readerCell = ReadRow;
RowCallback g_writerCell = WriteRow;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The pass without the filter: what FilterProc does minus the painting.
int NullPass(const HostImageInfo& info) {
  size_t size = 0;
  if (!RowBufferSize(info.width, &size)) return 0;
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (memory == nullptr) return 0;
  uint8_t* buffer = static_cast<uint8_t*>(GlobalLock(memory));
  if (buffer == nullptr) {
    GlobalFree(memory);
    return 0;
  }
  RowCallback* readerCell = &g_readerCell;
  RowCallback* writerCell = &g_writerCell;
  for (int32_t y = 0; y < info.height; ++y) {
    (*readerCell)(y, 0, info.width - 1, buffer, -1);
    (*writerCell)(y, 0, info.width - 1, buffer, -1);
  }
  GlobalUnlock(memory);
  GlobalFree(memory);
  return 1;
}

uint8_t BackgroundByte(size_t i) { return static_cast<uint8_t>(i * 131 + 7); }

void FillBackground(size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) g_pixels[i] = BackgroundByte(i);
}

// After one filter pass over a fresh background: sampled pixels are the line
// colour exactly where the grid rule says, the background elsewhere.
int CheckFiltered(const HostImageInfo& info, const FilterSettings& s) {
  const int32_t rows[] = {0, 1, 2, 3, 15, 16, 17, 4095, 4096, 4097, info.height - 1};
  for (int32_t y : rows) {
    if (y < 0 || y >= info.height) continue;
    for (int32_t x = 0; x < info.width; x += (x < 64 ? 1 : 97)) {
      const size_t at = static_cast<size_t>(y) * g_stride + 3 * static_cast<size_t>(x);
      const bool grid = IsGridPixel(x, y, s);
      const uint8_t expected[3] = {
          grid ? static_cast<uint8_t>(s.blue) : BackgroundByte(at),
          grid ? static_cast<uint8_t>(s.green) : BackgroundByte(at + 1),
          grid ? static_cast<uint8_t>(s.red) : BackgroundByte(at + 2),
      };
      if (memcmp(g_pixels + at, expected, 3) != 0) {
        fprintf(stderr, "pixel (%d, %d) is not what the grid rule gives\n", x, y);
        return 0;
      }
    }
  }
  return 1;
}

int WriteSettingsFile(const std::string& folder, const FilterSettings& s) {
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string path = folder + kSettingsFileName;
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(s, bytes);
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes, sizeof bytes, &written, nullptr);
  CloseHandle(file);
  return ok && written == sizeof bytes;
}

void RemoveSettingsFolder(const std::string& folder) {
  DeleteFileA((folder + kSettingsFileName).c_str());
  RemoveDirectoryA(folder.c_str());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string ModuleFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  std::string folder(path, length);
  const size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? "" : folder.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dll = ModuleFolder() + "WZ_QRL.dll";
  std::string modeKey = "all";
  int repetitions = 41;
  int32_t side = 8192;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    const int values = flag == "--grid" ? 3 : 1;
    if (i + values >= argc) {
      fprintf(stderr, "%s needs %d value(s)\n", argv[i], values);
      return 2;
    }
    if (flag == "--dll") {
      dll = argv[i + 1];
    } else if (flag == "--mode") {
      modeKey = argv[i + 1];
    } else if (flag == "--repetitions") {
      repetitions = atoi(argv[i + 1]);
    } else if (flag == "--size") {
      side = atoi(argv[i + 1]);
    } else if (flag == "--grid") {
      FilterSettings& custom = kModes[3].settings;
      custom.cellWidth = atoi(argv[i + 1]);
      custom.cellHeight = atoi(argv[i + 2]);
      custom.dotted = atoi(argv[i + 3]);
      modeKey = "custom";
    } else {
      fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
    i += values;
  }
  if (repetitions < 1 || side < 1 || side > 16384) {
    fprintf(stderr, "bad --repetitions or --size\n");
    return 2;
  }

  const HMODULE module = LoadLibraryA(dll.c_str());
  if (module == nullptr) {
    fprintf(stderr, "cannot load %s (error %lu)\n", dll.c_str(), GetLastError());
    return 1;
  }
  const auto filterProc =
      reinterpret_cast<FilterProcEntry>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(kFilterProcOrdinal))));
  if (filterProc == nullptr) {
    fprintf(stderr, "%s has no export with ordinal 2\n", dll.c_str());
    return 1;
  }

  const HostImageInfo info = {side, side};
  g_stride = 3 * static_cast<size_t>(side);
  const size_t bytes = g_stride * static_cast<size_t>(side);
  g_pixels = static_cast<uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (g_pixels == nullptr) {
    fprintf(stderr, "cannot allocate the %zu-byte image\n", bytes);
    return 1;
  }

  char temp[MAX_PATH];
  const DWORD tempLength = GetTempPathA(MAX_PATH, temp);
  if (tempLength == 0 || tempLength >= MAX_PATH) return 1;
  const std::string base = std::string(temp) + "wz_qrl_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(base.c_str(), nullptr);

  std::string summary;
  int measured = 0;
  double lastRatio = 0;
  int status = 0;
  for (const BenchMode& mode : kModes) {
    if (modeKey == "all" ? strcmp(mode.key, "custom") == 0 : modeKey != mode.key) continue;
    const std::string folder = base + mode.key + "\\";
    if (!WriteSettingsFile(folder, mode.settings)) {
      fprintf(stderr, "cannot write the settings file in %s\n", folder.c_str());
      status = 1;
      break;
    }
    // One pass of each to warm up, the filter's checked against the rule.
    FillBackground(bytes);
    if (filterProc(nullptr, &info, &g_writerCell, &g_readerCell, folder.c_str()) != 1 ||
        !CheckFiltered(info, mode.settings) || !NullPass(info)) {
      fprintf(stderr, "%s: FilterProc did not paint the grid\n", mode.name);
      RemoveSettingsFolder(folder);
      status = 1;
      break;
    }
    std::vector<double> nullTimes, filterTimes, ratios;
    for (int i = 0; i < repetitions; ++i) {
      double nullTime = 0, filterTime = 0;
      // Alternate which pass goes first, so that neither always follows the other.
      for (int turn = 0; turn < 2; ++turn) {
        const bool filterTurn = (turn == 0) == (i % 2 == 1);
        const double start = Now();
        if (filterTurn) filterProc(nullptr, &info, &g_writerCell, &g_readerCell, folder.c_str());
        else NullPass(info);
        (filterTurn ? filterTime : nullTime) = Now() - start;
      }
      nullTimes.push_back(nullTime);
      filterTimes.push_back(filterTime);
      ratios.push_back(filterTime / nullTime);
    }
    RemoveSettingsFolder(folder);
    lastRatio = Median(ratios);
    printf("%dx%d %s: null pass %.2f ms, FilterProc %.2f ms (medians), median ratio %.4f over %d alternating repetitions\n",
           side, side, mode.name, Median(nullTimes) * 1e3, Median(filterTimes) * 1e3, lastRatio, repetitions);
    fflush(stdout);
    char part[64];
    snprintf(part, sizeof part, " %s %.4f", mode.key, lastRatio);
    summary += part;
    ++measured;
  }
  RemoveDirectoryA(base.c_str());
  VirtualFree(g_pixels, 0, MEM_RELEASE);
  FreeLibrary(module);
  if (status != 0) return status;
  if (measured == 0) {
    fprintf(stderr, "unknown mode %s (solid16, dotted16, dotted2 or all)\n", modeKey.c_str());
    return 2;
  }
  if (measured == 1) printf("median ratio %.4f\n", lastRatio);
  else printf("median ratios%s\n", summary.c_str());
  return 0;
}
