#include "host/folder_string.h"

bool EndsWithSeparator(const std::string& ansi, IsLeadByteFn isLeadByte) {
  size_t last = std::string::npos;  // where the last whole character starts
  for (size_t i = 0; i < ansi.size();) {
    last = i;
    // A lead byte at the very end has no trail byte: it stands alone.
    i += (isLeadByte(static_cast<unsigned char>(ansi[i])) && i + 1 < ansi.size()) ? 2 : 1;
  }
  return last != std::string::npos && last == ansi.size() - 1 && (ansi[last] == '\\' || ansi[last] == '/');
}

std::string WithSeparator(const std::string& ansi, IsLeadByteFn isLeadByte) {
  return EndsWithSeparator(ansi, isLeadByte) ? ansi : ansi + "\\";
}
