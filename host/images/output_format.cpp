/*
 * Finds formats by name or file extension, and a format's properties by its value, through linear
 * searches of one constant table. Input is lowered before it is compared, so the table's names and
 * extensions must stay lower case. The joined help texts come from the same table, during static
 * initialisation.
 */
#include "host/images/output_format.h"

#include <cctype>

namespace {

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string JoinNames() {
  std::string text;
  for (const FormatInfo& info : OutputFormats()) text += (text.empty() ? "" : "|") + std::string(info.name);
  return text;
}

std::string JoinExtensions() {
  std::string text;
  for (const FormatInfo& info : OutputFormats()) {
    for (const char* extension : info.extensions) text += (text.empty() ? "." : " .") + std::string(extension);
  }
  return text;
}

}  // namespace

const std::vector<FormatInfo>& OutputFormats() {
  // Built on the first call, so the joined strings below can use it while they are initialised
  // themselves.
  static const std::vector<FormatInfo> kFormats = {
      {OutputFormat::kPng, "png", "PNG", {"png"}, {}, true, true},
      {OutputFormat::kJpeg, "jpeg", "JPEG", {"jpg", "jpeg"}, {"jpg"}, false, true},
      {OutputFormat::kBmp, "bmp", "BMP", {"bmp"}, {}, false, true},
      {OutputFormat::kTiff, "tiff", "TIFF", {"tif", "tiff"}, {"tif"}, true, true},
      {OutputFormat::kGif, "gif", "GIF", {"gif"}, {}, false, false},
      {OutputFormat::kWebp, "webp", "WebP", {"webp"}, {}, true, false},
      {OutputFormat::kAvif, "avif", "AVIF", {"avif"}, {}, true, false},
  };
  return kFormats;
}

const FormatInfo& InfoOf(OutputFormat format) {
  for (const FormatInfo& info : OutputFormats()) {
    if (info.format == format) return info;
  }
  // A value without an entry gets the first one, PNG, so the reference is valid for every input.
  return OutputFormats().front();
}

const std::string kFormatNames = JoinNames();
const std::string kFormatExtensions = JoinExtensions();

std::optional<OutputFormat> FormatFromName(const std::string& name) {
  const std::string lower = Lower(name);
  for (const FormatInfo& info : OutputFormats()) {
    if (lower == info.name) return info.format;
    for (const char* other : info.otherNames) {
      if (lower == other) return info.format;
    }
  }
  return std::nullopt;
}

std::optional<OutputFormat> FormatFromFileName(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  const size_t separator = fileName.find_last_of("\\/:");
  // A dot before the last separator belongs to a directory: "out.v2/picture" has its dot at 3 and
  // its slash at 6, so it has no extension. A name ending in a dot gives an empty extension, which
  // matches no entry.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return std::nullopt;
  const std::string extension = Lower(fileName.substr(dot + 1));
  for (const FormatInfo& info : OutputFormats()) {
    for (const char* known : info.extensions) {
      if (extension == known) return info.format;
    }
  }
  return std::nullopt;
}

const char* FormatName(OutputFormat format) { return InfoOf(format).name; }
const char* FormatTitle(OutputFormat format) { return InfoOf(format).title; }
// Needs at least one extension in every entry.
const char* CanonicalExtension(OutputFormat format) { return InfoOf(format).extensions.front(); }
bool FormatKeepsAlpha(OutputFormat format) { return InfoOf(format).keepsAlpha; }
bool FormatKeepsResolution(OutputFormat format) { return InfoOf(format).keepsResolution; }
