// What crosses the boundary between a host image editor and WZ_QRL.dll.
//
// The plug-in, the stand-in host, the benchmarks and the tests all include
// this one header, so that the record, the row callback and the three entry
// types cannot drift apart. The host loads the DLL, finds the entries by
// ordinal and calls them on its own thread, one call at a time.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The host's description of its image. The host's record may go on after
// these two fields; the plug-in reads nothing else.
struct HostImageInfo {
  int32_t width;   // pixels
  int32_t height;  // pixels
};

// A row reader or writer of the host: (row, first column, last column,
// buffer of 3-byte blue-green-red pixels, fifth value). FilterProc calls
// the reader and then the writer for each row from 0 to height - 1, with
// columns 0 to width - 1, one buffer and kRowCallbackFifth; the result is
// ignored. Each reaches FilterProc as the address of a cell holding the
// callback, read from the cell at every call.
typedef int32_t(WINAPI* RowCallback)(int32_t row, int32_t first, int32_t last, uint8_t* buffer,
                                     int32_t fifth);
constexpr int32_t kRowCallbackFifth = -1;

// The three entries and their ordinals (the .def file fixes them; a host
// finds them by number).
//
// FilterGetTitle copies the 7-byte menu title (code page 932, with its zero)
// to `title` and stores 1 and 10 in *first and *second; it returns 1.
typedef int32_t(WINAPI* FilterGetTitleEntry)(void* unread, char* title, int32_t* first, int32_t* second);
// FilterProc paints the grid over the host's image with the settings stored
// in `directory` (an ANSI folder string that ends in a separator). Returns 1,
// or 0 when it could get no row buffer (the host is then not called).
typedef int32_t(WINAPI* FilterProcEntry)(void* unread, const HostImageInfo* info, RowCallback* writerCell,
                                         RowCallback* readerCell, const char* directory);
// FilterOption shows the settings dialog owned by `parent` and saves the
// settings into `directory` on OK. Returns 1.
typedef int32_t(WINAPI* FilterOptionEntry)(HWND parent, const char* directory);

constexpr WORD kFilterGetTitleOrdinal = 1;
constexpr WORD kFilterProcOrdinal = 2;
constexpr WORD kFilterOptionOrdinal = 3;
constexpr size_t kFilterTitleSize = 7;
