/*
 * Holds one static table of image formats and answers questions about a format by searching it.
 * Byte signatures, names and file extensions lead to a format, and RowOf leads from a format back
 * to its row, from which titles, kept features and size limits are read. A format counts as
 * written when its row lists output extensions, whether or not it has a writer function here. The
 * table is built on the first call of FormatRows and stays unchanged after that. The joined name
 * and extension texts come from the same rows, so they follow whatever the table lists.
 */
#include "host/images/format_table.h"

#include <cctype>

#include "host/images/avif_reader.h"
#include "host/images/avif_writer.h"
#include "host/images/container_parts.h"
#include "host/images/gif_writer.h"
#include "host/images/jpeg_reader.h"
#include "host/images/jpeg_writer.h"
#include "host/images/png_reader.h"
#include "host/images/png_writer.h"
#include "host/images/webp_reader.h"
#include "host/images/webp_writer.h"

using namespace container_scan;

namespace {

constexpr unsigned kKeepsMetadata = kKeepsColourProfile | kKeepsExif | kKeepsXmp;

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 are where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The extension of a file name, lower case, without its dot; empty for
// none.
std::string ExtensionOf(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  const size_t separator = fileName.find_last_of("\\/:");
  // A dot before the last separator belongs to a folder: in "dir.jpg/a" the dot is at 3 and the
  // slash at 7, so there is no extension. "a.png.bak" gives "bak".
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return std::string();
  return Lower(fileName.substr(dot + 1));
}

// Compares the text, not the pointers, and is case-sensitive: callers lower the word first, and
// the table's entries must be lower case.
bool Among(const std::string& word, const std::vector<const char*>& words) {
  for (const char* each : words) {
    if (word == each) return true;
  }
  return false;
}

std::string JoinNames() {
  std::string text;
  for (const FormatRow& row : FormatRows()) {
    // Rows without output extensions are left out, so HEIF does not appear among the names.
    if (!row.outputExtensions.empty()) text += (text.empty() ? "" : "|") + std::string(row.name);
  }
  return text;
}

// The member pointer picks which list of each row is joined, so one loop serves both input and
// output extensions. The first gets "." and later ones " .", giving ".png .jpg .jpeg" and so on.
std::string JoinExtensions(std::vector<const char*> FormatRow::*extensions) {
  std::string text;
  for (const FormatRow& row : FormatRows()) {
    for (const char* extension : row.*extensions) text += (text.empty() ? "." : " .") + std::string(extension);
  }
  return text;
}

}  // namespace

const std::vector<FormatRow>& FormatRows() {
  // A local static, so the namespace-scope strings below can call this during their own
  // initialisation. Values are positional and must follow the field order of FormatRow; keeps and
  // options are both unsigned, so swapping them would still compile.
  static const std::vector<FormatRow> kRows = {
      {ImageFormat::kPng, "png", "PNG", {"png"}, {"png"}, {},
       kKeepsAlpha | kKeepsMetadata | kKeepsResolution, kTakesPngLevel, 0, "frames",
       IsPng, ScanPng, ReadPng, WritePngFile, nullptr},
      {ImageFormat::kJpeg, "jpeg", "JPEG", {"jpg", "jpeg", "jpe", "jfif"}, {"jpg", "jpeg"}, {"jpg"},
       kKeepsMetadata | kKeepsResolution, kTakesQuality | kTakesSubsampling | kTakesProgressive, kJpegMaxSide, nullptr,
       IsJpeg, ScanJpeg, ReadJpeg, WriteJpegFile, nullptr},
      {ImageFormat::kBmp, "bmp", "BMP", {"bmp", "dib"}, {"bmp"}, {},
       kKeepsResolution, 0, 0, nullptr,
       IsBmp, ScanBmp, nullptr, nullptr, nullptr},
      {ImageFormat::kTiff, "tiff", "TIFF", {"tif", "tiff"}, {"tif", "tiff"}, {"tif"},
       kKeepsAlpha | kKeepsResolution, 0, 0, "pages",
       IsTiffFile, ScanTiff, nullptr, nullptr, nullptr},
      {ImageFormat::kGif, "gif", "GIF", {"gif"}, {"gif"}, {},
       0, 0, kGifLargestSide, "frames",
       IsGif, ScanGif, nullptr, WriteGifFile, nullptr},
      {ImageFormat::kWebp, "webp", "WebP", {"webp"}, {"webp"}, {},
       kKeepsAlpha | kKeepsMetadata, kTakesQuality | kTakesSubsampling | kTakesNearLossless, kMaxWebpSide, "frames",
       IsWebp, ScanWebp, ReadWebp, WriteWebpFile, nullptr},
      {ImageFormat::kAvif, "avif", "AVIF", {"avif"}, {"avif"}, {},
       kKeepsAlpha | kKeepsMetadata, kTakesQuality | kTakesSubsampling, kMaxAvifSide, "frames",
       IsAvif, ScanAvif, ReadAvif, WriteAvifFile, nullptr},
      {ImageFormat::kHeif, "heif", "HEIC", {"heic", "heif", "hif"}, {}, {},
       0, 0, 0, "images",
       IsHeif, nullptr, nullptr, nullptr, "Windows' HEIF extension"},
  };
  return kRows;
}

// The pointer is into the static table, so it stays valid and callers do not own it.
const FormatRow* RowOf(ImageFormat format) {
  for (const FormatRow& row : FormatRows()) {
    if (row.format == format) return &row;
  }
  return nullptr;
}

ImageFormat FormatOfBytes(const uint8_t* data, size_t size) {
  for (const FormatRow& row : FormatRows()) {
    // Called without a null check, so each row needs a signature. The first match wins, which
    // makes row order matter: AVIF is asked before HEIF.
    if (row.signature(data, size)) return row.format;
  }
  return ImageFormat::kUnknown;
}

bool FormatIsWritten(ImageFormat format) {
  const FormatRow* row = RowOf(format);
  return row && !row->outputExtensions.empty();
}

std::optional<OutputFormat> FormatFromName(const std::string& name) {
  const std::string lower = Lower(name);
  for (const FormatRow& row : FormatRows()) {
    // "JPG" is lowered to "jpg" and matches through otherNames; "heif" gives nothing, since its
    // row has no output extensions.
    if (!row.outputExtensions.empty() && (lower == row.name || Among(lower, row.otherNames))) return row.format;
  }
  return std::nullopt;
}

std::optional<OutputFormat> FormatFromFileName(const std::string& fileName) {
  const std::string extension = ExtensionOf(fileName);
  for (const FormatRow& row : FormatRows()) {
    if (!extension.empty() && Among(extension, row.outputExtensions)) return row.format;
  }
  return std::nullopt;
}

std::optional<ImageFormat> InputFormatFromFileName(const std::string& fileName) {
  const std::string extension = ExtensionOf(fileName);
  for (const FormatRow& row : FormatRows()) {
    // Searches the wider input list: "a.heic" and "a.jfif" are recognised here but are not output
    // names.
    if (!extension.empty() && Among(extension, row.inputExtensions)) return row.format;
  }
  return std::nullopt;
}

const char* FormatName(ImageFormat format) {
  const FormatRow* row = RowOf(format);
  return row ? row->name : "unknown";
}

const char* FormatTitle(ImageFormat format) {
  const FormatRow* row = RowOf(format);
  return row ? row->title : "unknown";
}

const char* CanonicalExtension(OutputFormat format) {
  const FormatRow* row = RowOf(format);
  // The emptiness check must come first, as front() on an empty vector is undefined; HEIF
  // therefore gives "".
  return row && !row->outputExtensions.empty() ? row->outputExtensions.front() : "";
}

bool FormatKeepsAlpha(OutputFormat format) {
  const FormatRow* row = RowOf(format);
  return row && (row->keeps & kKeepsAlpha);
}

bool FormatKeepsResolution(OutputFormat format) {
  const FormatRow* row = RowOf(format);
  return row && (row->keeps & kKeepsResolution);
}

// Both strings are filled at program start-up, so a static initialiser in another source file must
// not count on them being ready.
const std::string kFormatNames = JoinNames();
const std::string kFormatExtensions = JoinExtensions(&FormatRow::outputExtensions);

std::string InputExtensionsText() { return JoinExtensions(&FormatRow::inputExtensions); }

std::string SideLimitProblem(OutputFormat format, int64_t width, int64_t height) {
  const FormatRow* row = RowOf(format);
  // The bound is inclusive and applies to each side separately: a side equal to maxSide fits, one
  // pixel more on either side does not. An unknown format also yields the empty text.
  if (!row || row->maxSide == 0 || (width <= row->maxSide && height <= row->maxSide)) return std::string();
  return SideLimitText(row->title, row->maxSide, width, height);
}

bool IsOutputFileName(const std::string& fileName) { return FormatFromFileName(fileName).has_value(); }
