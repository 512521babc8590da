#include "host/images/output_format.h"

#include <cctype>

namespace {

struct Known {
  const char* name;
  OutputFormat format;
};
constexpr Known kNames[] = {{"png", OutputFormat::kPng},   {"jpeg", OutputFormat::kJpeg}, {"jpg", OutputFormat::kJpeg},
                            {"bmp", OutputFormat::kBmp},   {"tiff", OutputFormat::kTiff}, {"tif", OutputFormat::kTiff},
                            {"gif", OutputFormat::kGif}};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

const char kFormatNames[] = "png|jpeg|bmp|tiff|gif";
const char kFormatExtensions[] = ".png .jpg .jpeg .bmp .tif .tiff .gif";

std::optional<OutputFormat> FormatFromName(const std::string& name) {
  const std::string lower = Lower(name);
  for (const Known& known : kNames) {
    if (lower == known.name) return known.format;
  }
  return std::nullopt;
}

std::optional<OutputFormat> FormatFromFileName(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  const size_t separator = fileName.find_last_of("\\/:");
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return std::nullopt;
  return FormatFromName(fileName.substr(dot + 1));
}

const char* FormatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng: return "png";
    case OutputFormat::kJpeg: return "jpeg";
    case OutputFormat::kBmp: return "bmp";
    case OutputFormat::kTiff: return "tiff";
    case OutputFormat::kGif: return "gif";
  }
  return "?";
}

const char* FormatTitle(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng: return "PNG";
    case OutputFormat::kJpeg: return "JPEG";
    case OutputFormat::kBmp: return "BMP";
    case OutputFormat::kTiff: return "TIFF";
    case OutputFormat::kGif: return "GIF";
  }
  return "?";
}

bool FormatKeepsAlpha(OutputFormat format) {
  return format == OutputFormat::kPng || format == OutputFormat::kTiff;
}
