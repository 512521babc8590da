// The host's side of WZ_QRL.dll's entries, for the test programs that load the
// DLL and call it as a host does: a host image record, a host picture to
// filter and the grid it must show afterwards.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "settings/settings.h"

#include "plugin/host_contract.h"

// A host's image record: the size the plug-in reads, then fields of the
// host's own that it must not touch.
struct TestImageRecord {
  HostImageInfo info;
  int32_t unreadByThePlugin[4];
};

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
