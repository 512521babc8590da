/*
 * Decides by name alone, without touching the disk, which files count as images, which match a
 * pattern, and what each output is called. Formats and their extensions come from the format
 * table, so a new row there reaches the rules here. Paths and names are UTF-8 bytes, and only
 * ASCII letters are folded.
 */
#include "host/run/naming.h"

#include <algorithm>
#include <map>

#include "host/run/paths.h"

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the UTF-8 character that starts at `text[at]`.
size_t CharacterLength(const std::string& text, size_t at) {
  // Starts one byte on, so the result is at least 1 and the matcher moves forward even on a
  // malformed byte.
  size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return end - at;
}

}  // namespace

std::vector<const char*> ImageExtensions() {
  std::vector<const char*> extensions;
  for (const FormatRow& row : FormatRows()) {
    extensions.insert(extensions.end(), row.inputExtensions.begin(), row.inputExtensions.end());
  }
  return extensions;
}

bool HasWildcard(const std::string& path) {
  return path.find_first_of("*?", LastPartAt(path)) != std::string::npos;
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  // The usual greedy match with one point to come back to: the last *.
  size_t n = 0, p = 0;
  size_t starAt = std::string::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = ++p;
      resumeAt = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharacterLength(name, n);
    } else if (p < pattern.size() && FoldAscii(pattern[p]) == FoldAscii(name[n])) {
      ++p;
      ++n;
    } else if (starAt != std::string::npos) {
      // Let the last * take one more character and try again from there. "abcabd" against "*abd"
      // fails at its first c, resumes at 1, 2 and then 3, where "abd" matches to the end.
      resumeAt += CharacterLength(name, resumeAt);
      n = resumeAt;
      p = starAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsImageFileName(const std::string& name) { return InputFormatFromFileName(name).has_value(); }

std::string ImageExtensionsText() { return InputExtensionsText(); }

std::optional<std::string> BatchOutputName(const std::string& inputFileName, std::optional<OutputFormat> format,
                                           const std::string& suffix) {
  const std::optional<OutputFormat> own = FormatFromFileName(inputFileName);
  if (!format && !own) return std::nullopt;
  const std::string stem = StemOf(inputFileName);
  // An input whose extension already means the format keeps its spelling: IMG_1.JPG to JPEG stays
  // IMG_1.JPG.
  const bool keepExtension = !format || own == format;
  if (keepExtension) {
    if (suffix.empty()) return inputFileName;
    // The rest after the stem includes the dot: "a.png" with suffix "-x" gives "a-x.png".
    return stem + suffix + inputFileName.substr(stem.size());
  }
  return stem + suffix + "." + CanonicalExtension(*format);
}

std::optional<std::pair<size_t, size_t>> FirstDuplicate(const std::vector<std::string>& keys) {
  std::map<std::string, size_t> seen;
  for (size_t i = 0; i < keys.size(); ++i) {
    // emplace leaves an earlier entry alone, so at->second is the first position of the key. Keys
    // are compared byte for byte; any folding of case is the caller's.
    const auto [at, added] = seen.emplace(keys[i], i);
    if (!added) return std::make_pair(at->second, i);
  }
  return std::nullopt;
}
