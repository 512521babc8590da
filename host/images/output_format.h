// The image formats the host writes: one table of their names, extensions
// and what each file keeps, which naming, the command line, the encoders and
// the help all read.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class OutputFormat { kPng, kJpeg, kBmp, kTiff, kGif, kWebp, kAvif };

struct FormatInfo {
  OutputFormat format;
  const char* name;                      // as --format takes it and messages show it: "png"
  const char* title;                     // for sentences: "PNG"
  std::vector<const char*> extensions;   // without the dot, the first the one an output is given
  std::vector<const char*> otherNames;   // also taken by --format: "jpg"
  bool keepsAlpha;                       // carries an alpha channel as the host writes it
  bool keepsResolution;                  // has a field for the pixels' size (GIF and WebP have none)
};

// The table, in the order help lists the formats.
const std::vector<FormatInfo>& OutputFormats();
const FormatInfo& InfoOf(OutputFormat format);

// "png", "jpeg", "bmp", "tiff", "gif", "webp" (also "jpg", "tif"; any case).
std::optional<OutputFormat> FormatFromName(const std::string& name);

// From the file name's extension, case-insensitive: .png .jpg .jpeg .bmp
// .tif .tiff .gif .webp. Nothing for any other name.
std::optional<OutputFormat> FormatFromFileName(const std::string& fileName);

// The format's name as --format takes it, and as messages show it.
const char* FormatName(OutputFormat format);

// "PNG", "JPEG", "BMP", "TIFF", "GIF", "WebP", for sentences.
const char* FormatTitle(OutputFormat format);

// The extension an output of this format is given when it needs one: "jpg".
const char* CanonicalExtension(OutputFormat format);

// "png|jpeg|bmp|tiff|gif|webp" and ".png .jpg .jpeg .bmp .tif .tiff .gif
// .webp", for help and error texts.
extern const std::string kFormatNames;
extern const std::string kFormatExtensions;

// Whether the format carries an alpha channel as the host writes it.
bool FormatKeepsAlpha(OutputFormat format);

// Whether the format has a field for the pixels' size (resolution).
bool FormatKeepsResolution(OutputFormat format);
