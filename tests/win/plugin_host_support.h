// The host's side of WZ_QRL.dll's entries, for the test programs that load the
// DLL and call it as a host does: the entry types, the image description, a
// host picture to filter and the grid it must show afterwards. A program that
// includes plugin/exports.h (the plug-in's own two-field HostImageInfo) cannot
// include this as well.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "settings/settings.h"

// What the host hands FilterProc about its image; the plug-in reads only the
// size.
struct HostImageInfo {
  int32_t width;
  int32_t height;
  int32_t unreadByThePlugin[4];
};

// A row reader or writer: row, first column, last column, BGR buffer, fifth
// value.
typedef int32_t(WINAPI* RowCallback)(int32_t, int32_t, int32_t, uint8_t*, int32_t);

// The three entries, at ordinals 1, 2 and 3.
typedef int32_t(WINAPI* FilterGetTitleEntry)(void*, char*, int32_t*, int32_t*);
typedef int32_t(WINAPI* FilterProcEntry)(void*, const HostImageInfo*, RowCallback*, RowCallback*, const char*);
typedef int32_t(WINAPI* FilterOptionEntry)(HWND parent, const char* directory);

// Calls FilterProc as a host does: an image of width × height (the unread
// fields -1), the writer's and the reader's cells, and the directory string.
// Returns FilterProc's result.
int32_t RunFilterProc(FilterProcEntry proc, int32_t width, int32_t height, RowCallback reader, RowCallback writer,
                      const char* directory);

// Channel c (0 blue, 1 green, 2 red) of the host's pixel (x, y).
typedef uint8_t (*HostBackground)(int32_t x, int32_t y, int channel);

// The host's picture: `height` rows of `width` B, G, R pixels from `background`.
std::vector<std::vector<uint8_t>> HostPicture(int32_t width, int32_t height, HostBackground background);

// Checks that every pixel of `image` carries the line colour of `settings`
// where the grid rule selects it and the host's background elsewhere; stops at
// the first wrong pixel.
void ExpectGridOver(const std::vector<std::vector<uint8_t>>& image, const FilterSettings& settings,
                    HostBackground background);
