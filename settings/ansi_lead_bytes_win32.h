// The lead bytes of the system's ANSI code page (GetCPInfo), for the
// character-aware reading of folder strings in settings/settings.h. Shared by
// the plug-in and the stand-in host, which hand the plug-in those strings.
#pragma once

#include <windows.h>

#include <cstddef>

#include "settings/settings.h"

inline LeadByteRanges AnsiLeadBytes() {
  LeadByteRanges lead = kNoLeadBytes;
  CPINFO info;
  if (GetCPInfo(CP_ACP, &info)) {
    static_assert(sizeof info.LeadByte == sizeof lead.ranges, "GetCPInfo's lead byte ranges");
    for (size_t i = 0; i < sizeof lead.ranges; ++i) lead.ranges[i] = info.LeadByte[i];
  }
  return lead;
}
