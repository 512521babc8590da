/*
 * Works on names, counts and seconds alone and touches no file, so a batch run can decide what to
 * take, what to call each output and what to tell the user before or apart from any input and
 * output. Paths are UTF-8 strings in which a backslash, a slash or a colon ends the folder part.
 * Letter case is folded for ASCII only.
 */
#include "host/run/batch.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Each byte of a multi-byte UTF-8 character is 0x80 or above, so such characters pass through
// unchanged.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the UTF-8 character that starts at `text[at]`.
size_t CharacterLength(const std::string& text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return end - at;
}

size_t LastSeparator(const std::string& path) {
  // The colon counts too, so C:a.png gives 2, where the name starts.
  const size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? 0 : at + 1;
}

std::string Extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  // A dot in a folder's name is no extension: in a.b\c the dot is at 1 and the name starts at 4.
  if (dot == std::string::npos || dot < LastSeparator(name)) return std::string();
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = FoldAscii(c);
  return extension;
}

const char* CanonicalExtension(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng: return "png";
    case OutputFormat::kJpeg: return "jpg";
    case OutputFormat::kBmp: return "bmp";
    case OutputFormat::kTiff: return "tif";
    case OutputFormat::kGif: return "gif";
  }
  return "png";
}

}  // namespace

bool HasWildcard(const std::string& path) {
  return path.find_first_of("*?", LastSeparator(path)) != std::string::npos;
}

// With a*b against abcb, the star first takes nothing and b matches at 1; the pattern is then used
// up with c left, so the star grows to bc and the last b ends the match.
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
      // The star grows by whole characters, so that matching never resumes inside one.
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

bool IsImageFileName(const std::string& name) {
  static const char* const kExtensions[] = {"png", "jpg", "jpeg", "jpe", "jfif", "bmp", "dib", "gif", "tif", "tiff"};
  const std::string extension = Extension(name);
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](const char* known) { return extension == known; });
}

std::optional<std::string> BatchOutputName(const std::string& inputFileName, std::optional<OutputFormat> format) {
  const std::optional<OutputFormat> own = FormatFromFileName(inputFileName);
  if (!format) return own ? std::optional<std::string>(inputFileName) : std::nullopt;
  if (own == format) return inputFileName;
  const size_t dot = inputFileName.find_last_of('.');
  // Only the last extension is replaced: a.b.gif becomes a.b.png for PNG. A name whose only dot
  // comes first is kept whole and extended.
  const std::string base = dot == std::string::npos || dot == 0 ? inputFileName : inputFileName.substr(0, dot);
  return base + "." + CanonicalExtension(*format);
}

std::optional<std::pair<size_t, size_t>> FirstDuplicate(const std::vector<std::string>& keys) {
  std::map<std::string, size_t> seen;
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto [at, added] = seen.emplace(keys[i], i);
    // emplace keeps the earlier entry, so the first position survives: a, b, a gives 0 and 2.
    if (!added) return std::make_pair(at->second, i);
  }
  return std::nullopt;
}

std::string DurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  const auto two = [](int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  return hours ? std::to_string(hours) + ":" + two(minutes) + ":" + two(rest) : std::to_string(minutes) + ":" + two(rest);
}

std::string BatchProgressText(size_t done, size_t total, const std::string& current, double elapsedSeconds) {
  std::string text = std::to_string(done) + " / " + std::to_string(total);
  if (!current.empty()) text += "  " + current;
  text += "  " + DurationText(static_cast<int64_t>(elapsedSeconds));
  if (done > 0 && done < total) {
    const double left = elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done);
    // Rounded up, so that unfinished work does not show as 0:00. With 4 of 10 done in 6 seconds,
    // 1.5 times 6 gives 0:09.
    text += ", about " + DurationText(static_cast<int64_t>(std::ceil(left))) + " left";
  }
  return text;
}

std::string BatchSummary(size_t written, size_t failed, size_t skipped) {
  std::string text = std::to_string(written) + " written";
  if (failed) text += ", " + std::to_string(failed) + " failed";
  if (skipped) text += ", " + std::to_string(skipped) + " skipped (exists)";
  return text;
}
