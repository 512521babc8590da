/*
 * Splits and joins paths purely as text, with no file system call. LastPartAt sets the one cut
 * that FolderPart and NamePart share, so the two parts put together give the path back unchanged.
 * StemOf and ExtensionOf likewise share DotOf, and expect a bare name, since a dot in a folder
 * would count too.
 */
#include "host/run/paths.h"

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool EndsInSeparator(const std::string& path) { return !path.empty() && IsSeparator(path.back()); }

size_t LastPartAt(const std::string& path) {
  const size_t at = path.find_last_of("\\/:");
  // For "folder\\" this is the path's length, which substr accepts, giving an empty name.
  return at == std::string::npos ? 0 : at + 1;
}

std::string FolderPart(const std::string& path) { return path.substr(0, LastPartAt(path)); }

std::string NamePart(const std::string& path) { return path.substr(LastPartAt(path)); }

namespace {

// Where the extension's dot is in a bare name, or npos.
size_t DotOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string::npos : dot;
}

}  // namespace

std::string StemOf(const std::string& name) {
  const size_t dot = DotOf(name);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(const std::string& name) {
  const size_t dot = DotOf(name);
  if (dot == std::string::npos) return std::string();
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

std::string SeparatorFor(const std::string& path) {
  return path.find('/') != std::string::npos && path.find('\\') == std::string::npos ? "/" : "\\";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // "D:" gains no slash: "D:a.png" is relative to the drive's current folder, "D:\\a.png" is not.
  if (EndsInSeparator(folder)) return folder + name;
  return folder + SeparatorFor(folder) + name;
}

bool NamesStandardInput(const std::string& path) {
  std::string name = path;
  for (char& c : name) c = c == '\\' ? '/' : c;
  // Only Z: is dropped, so "C:/dev/stdin" keeps its drive and matches nothing below.
  if (name.size() >= 2 && (name[0] == 'Z' || name[0] == 'z') && name[1] == ':') name.erase(0, 2);
  return name == "/dev/stdin" || name == "/dev/fd/0" || name == "/proc/self/fd/0";
}
