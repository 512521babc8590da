// The image formats the host writes and how an output's name picks one.
#pragma once

#include <optional>
#include <string>

enum class OutputFormat { kPng, kJpeg, kBmp, kTiff, kGif };

// "png", "jpeg", "bmp", "tiff", "gif" (also "jpg", "tif"; any case).
std::optional<OutputFormat> FormatFromName(const std::string& name);

// From the file name's extension, case-insensitive: .png .jpg .jpeg .bmp
// .tif .tiff .gif. Nothing for any other name.
std::optional<OutputFormat> FormatFromFileName(const std::string& fileName);

// The format's name as --format takes it, and as messages show it.
const char* FormatName(OutputFormat format);

// "PNG", "JPEG", "BMP", "TIFF", "GIF", for sentences.
const char* FormatTitle(OutputFormat format);

// "png|jpeg|bmp|tiff|gif" and ".png .jpg .jpeg .bmp .tif .tiff .gif", for
// help and error texts.
extern const char kFormatNames[];
extern const char kFormatExtensions[];

// Whether the format carries an alpha channel as the host writes it.
bool FormatKeepsAlpha(OutputFormat format);
