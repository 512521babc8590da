#include "host/plugin_link/folder_string.h"

bool EndsWithSeparator(const std::string& ansi, const LeadByteRanges& lead) {
  size_t last = std::string::npos;  // where the last whole character starts
  for (size_t i = 0; i < ansi.size();) {
    last = i;
    // A lead byte at the very end has no trail byte: it stands alone.
    i += (IsLeadByte(lead, static_cast<uint8_t>(ansi[i])) && i + 1 < ansi.size()) ? 2 : 1;
  }
  return last != std::string::npos && last == ansi.size() - 1 && (ansi[last] == '\\' || ansi[last] == '/');
}

std::string WithSeparator(const std::string& ansi, const LeadByteRanges& lead) {
  return EndsWithSeparator(ansi, lead) ? ansi : ansi + "\\";
}
