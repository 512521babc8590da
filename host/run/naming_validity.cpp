/*
 * Checks names by text alone against the rules of Windows and answers with a reason in words, or
 * an empty string when nothing is wrong. A path is stripped of its prefix and drive, cut at either
 * slash, and each part goes through the check for a single name. The first reason found is the one
 * returned.
 */
#include "host/run/naming_validity.h"

#include <cstring>

namespace {

// Bytes outside a to z pass unchanged, so UTF-8 sequences stay whole and the locale plays no part.
std::string Upper(std::string text) {
  for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// Whether the part before the first dot, without the spaces it ends in,
// names a device.
bool IsDeviceName(const std::string& name) {
  // "nul .jpg" gives "NUL " here, and the loop below cuts it to "NUL". Without a dot the whole
  // name is the stem.
  std::string stem = Upper(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (stem == device) return true;
  }
  if (stem.size() < 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) return false;
  const std::string number = stem.substr(3);
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  // Each superscript is two bytes in UTF-8, so it gets past the one-byte test above. So does the
  // "10" of COM10, which then matches none of these.
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";  // superscript 1, 2, 3
}

std::string Quoted(char c) { return std::string("'") + c + "'"; }

}  // namespace

std::string WhyNotAWindowsName(const std::string& name) {
  if (IsDeviceName(name)) {
    return Upper(name.substr(0, name.find('.'))) + " is the name of a device on Windows, whatever its extension";
  }
  for (const char c : name) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and pass
    // for control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "the name holds a control character, which Windows names cannot";
    if (c != '\0' && std::strchr(":\\/*?\"<>|", c)) return "the name holds " + Quoted(c) + ", which Windows names cannot";
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return std::string("the name ends in a ") + (name.back() == '.' ? "dot" : "space") + ", which Windows drops from names";
  }
  return "";
}

std::string WhyNotAWindowsPath(const std::string& path) {
  size_t at = 0;
  const auto isSlash = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 4 && isSlash(path[0]) && isSlash(path[1]) && (path[2] == '?' || path[2] == '.') && isSlash(path[3])) {
    at = 4;  // the long-name prefix
  } else if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) {
    at = 2;  // a share: its server and share name are parts as any other
  }
  // Also looked for after a long-name prefix: in "\\?\C:\photos" the drive is at 4 and the parts
  // start from 6. A colon anywhere later stays in its part and is refused.
  if (path.size() >= at + 2 && path[at + 1] == ':' &&
      ((path[at] >= 'A' && path[at] <= 'Z') || (path[at] >= 'a' && path[at] <= 'z'))) {
    at += 2;  // a drive
  }
  while (at <= path.size()) {
    size_t end = at;
    while (end < path.size() && !isSlash(path[end])) ++end;
    const std::string part = path.substr(at, end - at);
    // Empty parts come from doubled, leading or trailing slashes. "." and ".." must be let through
    // here, or the rule on trailing dots would refuse them.
    if (!part.empty() && part != "." && part != "..") {
      const std::string why = WhyNotAWindowsName(part);
      if (!why.empty()) return why;
    }
    at = end + 1;
  }
  return "";
}
