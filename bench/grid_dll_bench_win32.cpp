// The grid filter measured as a host uses it: WZ_QRL.dll loaded, FilterProc
// resolved by its ordinal (2) and called over an 8192 x 8192 image held in
// memory, with reader and writer callbacks that copy rows with memcpy. In the
// same process, alternating with it, the same reader-and-writer pass without
// the filter (a row buffer obtained as FilterProc obtains it, each row read
// and written back). The ratio of the two times, taken per pair of passes,
// shows what the filter adds to the copying that no filter can avoid.
//
// The DLL is measured twice over in one process: as built, choosing its path
// for the dense rows from the processor, and as a copy loaded from the
// temporary folder with WZ_QRL_GRID_BASELINE=1 set for its first call, which
// keeps it to the SSE2 baseline (each loaded module chooses once, at its first
// painted row). Beside them runs the least work a painter could do
// (grid_least_work.h) inside the same null pass, so each figure can be read
// against its bound. Each repetition runs the four passes, the order turned
// by one each time; every ratio is to the null pass of its own repetition.
//
//   grid_dll_bench.exe [--dll PATH] [--mode solid16|dotted16|dotted2|all]
//                      [--repetitions N] [--size N] [--grid CELLWIDTH CELLHEIGHT DOTTED]
//
// Without --dll the program loads WZ_QRL.dll from its own folder. Each mode
// gets its own settings folder in the temporary folder, holding a written
// wz_qrl.dat. --grid measures one grid of any spacing instead. For each mode
// one line per pass gives the medians; the last line is "median ratios" with
// every mode's figures.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/grid_least_work.h"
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

// The pass without the filter: what FilterProc does minus the painting; with
// a plan, the least work painted into each row between read and write.
int HostPass(const HostImageInfo& info, const LeastWorkPlan* leastWork) {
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
    if (leastWork != nullptr) PaintLeastWork(*leastWork, buffer, info.width, y);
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

// One loaded copy of the DLL.
struct Plugin {
  const char* name;  // for the report
  GridPath path;     // the path its first call chose, by the DLL's own rule
  HMODULE module;
  FilterProcEntry filterProc;
};

// Loads the DLL at `path` and calls FilterProc once on a 1 x 1 image (the
// default settings, which paint that pixel), so that the module chooses its
// path now, with the baseline variable set or cleared as asked. The DLL and
// this program share the C runtime's environment, which is where the DLL
// reads the variable.
int LoadPlugin(const std::string& path, bool forceBaseline, const std::string& folder, Plugin* plugin) {
  const std::string assignment = std::string(kGridBaselineVariable) + (forceBaseline ? "=1" : "=");
  _putenv(assignment.c_str());
  plugin->path = ChooseGridPath(getenv(kGridBaselineVariable), GridPathAvailable(GridPath::kAvx2));
  plugin->module = LoadLibraryA(path.c_str());
  if (plugin->module == nullptr) {
    fprintf(stderr, "cannot load %s (error %lu)\n", path.c_str(), GetLastError());
    return 0;
  }
  plugin->filterProc =
      FindFilterEntry<FilterProcEntry>(plugin->module, kFilterProcOrdinal);
  if (plugin->filterProc == nullptr) {
    fprintf(stderr, "%s has no export with ordinal 2\n", path.c_str());
    return 0;
  }
  const HostImageInfo one = {1, 1};
  const int32_t result = plugin->filterProc(nullptr, &one, &g_writerCell, &g_readerCell, folder.c_str());
  _putenv((std::string(kGridBaselineVariable) + "=").c_str());
  return result == 1;
}

// The passes of one repetition; ratios are to kNull.
enum Pass { kNull, kChosen, kBaseline, kLeastWork, kPassCount };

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
  // The baseline copy: another file, so that the loader gives it a module,
  // and process-wide state, of its own.
  const std::string copyFolder = base + "baseline\\";
  const std::string copy = copyFolder + "WZ_QRL.dll";
  CreateDirectoryA(copyFolder.c_str(), nullptr);

  Plugin plugins[2] = {{"chosen path", GridPath::kSse2, nullptr, nullptr},
                       {"baseline forced", GridPath::kSse2, nullptr, nullptr}};
  int status = 0;
  if (!CopyFileA(dll.c_str(), copy.c_str(), FALSE)) {
    fprintf(stderr, "cannot copy %s to %s (error %lu)\n", dll.c_str(), copy.c_str(), GetLastError());
    status = 1;
  } else if (!LoadPlugin(dll, false, base, &plugins[0]) || !LoadPlugin(copy, true, base, &plugins[1])) {
    status = 1;
  } else if (plugins[0].module == plugins[1].module) {
    fprintf(stderr, "the copy in %s was not loaded as a module of its own\n", copy.c_str());
    status = 1;
  }
  if (status == 0) {
    printf("%s: %s (%s unset; AVX2 %s); its copy with %s=1: %s\n", dll.c_str(), GridPathName(plugins[0].path),
           kGridBaselineVariable, GridPathAvailable(GridPath::kAvx2) ? "available" : "not available",
           kGridBaselineVariable, GridPathName(plugins[1].path));
    fflush(stdout);
  }

  std::string summary;
  int measured = 0;
  for (const BenchMode& mode : kModes) {
    if (status != 0) break;
    if (modeKey == "all" ? strcmp(mode.key, "custom") == 0 : modeKey != mode.key) continue;
    const std::string folder = base + mode.key + "\\";
    LeastWorkPlan plan;
    if (!WriteSettingsFile(folder, mode.settings)) {
      fprintf(stderr, "cannot write the settings file in %s\n", folder.c_str());
      status = 1;
      break;
    }
    if (!MakeLeastWorkPlan(plugins[0].path, side, side, mode.settings, &plan)) {
      fprintf(stderr, "%s: the painted columns of a row are not evenly spaced\n", mode.name);
      status = 1;
    }
    // One pass of each to warm up, each copy's checked against the rule.
    for (const Plugin& plugin : plugins) {
      FillBackground(bytes);
      if (status == 0 && (plugin.filterProc(nullptr, &info, &g_writerCell, &g_readerCell, folder.c_str()) != 1 ||
                          !CheckFiltered(info, mode.settings))) {
        fprintf(stderr, "%s, %s: FilterProc did not paint the grid\n", mode.name, plugin.name);
        status = 1;
      }
    }
    if (status == 0 && (!HostPass(info, nullptr) || !HostPass(info, &plan))) {
      fprintf(stderr, "%s: the null pass failed\n", mode.name);
      status = 1;
    }
    if (status != 0) {
      RemoveSettingsFolder(folder);
      break;
    }
    std::vector<double> times[kPassCount], ratios[kPassCount], chosenToLeast;
    for (int i = 0; i < repetitions; ++i) {
      double time[kPassCount] = {};
      for (int k = 0; k < kPassCount; ++k) {
        const Pass pass = static_cast<Pass>((k + i) % kPassCount);
        const double start = Now();
        if (pass == kChosen || pass == kBaseline) {
          plugins[pass == kChosen ? 0 : 1].filterProc(nullptr, &info, &g_writerCell, &g_readerCell, folder.c_str());
        } else {
          HostPass(info, pass == kLeastWork ? &plan : nullptr);
        }
        time[pass] = Now() - start;
      }
      for (int pass = 0; pass < kPassCount; ++pass) {
        times[pass].push_back(time[pass]);
        ratios[pass].push_back(time[pass] / time[kNull]);
      }
      chosenToLeast.push_back(time[kChosen] / time[kLeastWork]);
    }
    RemoveSettingsFolder(folder);
    const char* labels[kPassCount] = {"null pass", plugins[0].name, plugins[1].name, "least work"};
    const char* keys[kPassCount] = {"null", "chosen", "baseline", "least"};
    printf("%dx%d %s, %s: %.2f ms (median)\n", side, side, mode.name, labels[kNull], Median(times[kNull]) * 1e3);
    for (int pass = kChosen; pass < kPassCount; ++pass) {
      const char* pathName = pass == kLeastWork ? "" : GridPathName(plugins[pass == kChosen ? 0 : 1].path);
      printf("%dx%d %s, %s%s%s%s: %.2f ms, median ratio %.4f over %d alternating repetitions\n", side, side,
             mode.name, labels[pass], *pathName ? " (" : "", pathName, *pathName ? ")" : "",
             Median(times[pass]) * 1e3, Median(ratios[pass]), repetitions);
    }
    printf("%dx%d %s, chosen path / least work: median ratio %.4f over %d alternating repetitions\n", side, side,
           mode.name, Median(chosenToLeast), repetitions);
    fflush(stdout);
    char part[160];
    snprintf(part, sizeof part, " %s %s %.4f %s %.4f %s %.4f chosen/least %.4f", mode.key, keys[kChosen],
             Median(ratios[kChosen]), keys[kBaseline], Median(ratios[kBaseline]), keys[kLeastWork],
             Median(ratios[kLeastWork]), Median(chosenToLeast));
    summary += part;
    ++measured;
  }
  for (const Plugin& plugin : plugins) {
    if (plugin.module != nullptr) FreeLibrary(plugin.module);
  }
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(copyFolder.c_str());
  RemoveDirectoryA(base.c_str());
  VirtualFree(g_pixels, 0, MEM_RELEASE);
  if (status != 0) return status;
  if (measured == 0) {
    fprintf(stderr, "unknown mode %s (solid16, dotted16, dotted2 or all)\n", modeKey.c_str());
    return 2;
  }
  printf("median ratios%s\n", summary.c_str());
  return 0;
}
