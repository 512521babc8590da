// What the host knows of each image format, one row each: how its files
// begin, their extensions, what its output keeps, which reader and writer
// serve it, the choices its writer takes and the largest picture a file
// holds. The container scan, the decode and encode dispatch
// (host/images/image_codec.h), the names of outputs, --format and the help
// all read it; a format is added as one row with its reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/images/codec_calls.h"
#include "host/images/container_info.h"
#include "host/images/image_format.h"

// What an output of the format keeps, as bits.
enum FormatKeeps : unsigned {
  kKeepsAlpha = 1u << 0,          // an alpha channel, as the host writes it
  kKeepsColourProfile = 1u << 1,  // an ICC profile, where the host's own writer writes the file
  kKeepsExif = 1u << 2,
  kKeepsXmp = 1u << 3,
  kKeepsResolution = 1u << 4,  // a field for the pixels' size (GIF and WebP have none)
};

// The encoder's choices of the command line that the format's writer takes.
enum FormatOptions : unsigned {
  kTakesQuality = 1u << 0,      // --quality
  kTakesSubsampling = 1u << 1,  // --subsampling
  kTakesProgressive = 1u << 2,  // --progressive
  kTakesPngLevel = 1u << 3,     // --png-level
  kTakesNearLossless = 1u << 4,  // --near-lossless
};

struct FormatRow {
  ImageFormat format;
  const char* name;   // as --format takes it and messages show it: "png"
  const char* title;  // for sentences: "PNG", "WebP", "HEIC"
  // The extensions (without the dot, lower case) of the files a folder or a
  // pattern yields as this format; those of an output, the first the one an
  // output is given (none: the host does not write it); other names
  // --format takes ("jpg").
  std::vector<const char*> inputExtensions;
  std::vector<const char*> outputExtensions;
  std::vector<const char*> otherNames;
  unsigned keeps;      // FormatKeeps
  unsigned options;    // FormatOptions
  int64_t maxSide;     // the most pixels across and down a file holds; 0: no bound of the format's own
  const char* frames;  // what its several pictures are called ("frames", "pages"); null: a file holds one
  // Whether the bytes begin as this format's do, and the scan of the file's
  // structure and metadata (null: the signature is all the host reads).
  bool (*signature)(const uint8_t* data, size_t size);
  void (*scan)(const uint8_t* data, size_t size, ContainerInfo* info);
  // The host's own reader and writer; null: the system's imaging component
  // serves the format, where there is one (SystemImaging).
  ImageReader reader;
  ImageWriter writer;
  // For a format only the system reads: what the system needs to read it,
  // in words ("Windows' HEIF extension"); null: its imaging component as
  // it comes.
  const char* systemReader;
};

// Every format, in the order the help lists them.
const std::vector<FormatRow>& FormatRows();

// The row of a known format (kUnknown has none: null).
const FormatRow* RowOf(ImageFormat format);

// The format the bytes begin as, by the rows' signatures; kUnknown for none.
ImageFormat FormatOfBytes(const uint8_t* data, size_t size);

// Whether the host writes the format at all (it has output extensions).
bool FormatIsWritten(ImageFormat format);

// An output format by name, as --format takes it ("png", "jpeg", "jpg",
// ...; any case).
std::optional<OutputFormat> FormatFromName(const std::string& name);

// The output format the file name's extension names (any case); nothing
// for any other name.
std::optional<OutputFormat> FormatFromFileName(const std::string& fileName);
// Whether `fileName` has the extension of a format qrlhost writes.
bool IsOutputFileName(const std::string& fileName);

// The format a file of this name is taken to be when a folder or a
// pattern yields it, by its extension (any case), written or not; nothing
// when the extension is no image format's.
std::optional<ImageFormat> InputFormatFromFileName(const std::string& fileName);

const char* FormatName(ImageFormat format);
const char* FormatTitle(ImageFormat format);
// The extension an output of this format is given when it needs one: "jpg".
const char* CanonicalExtension(OutputFormat format);
bool FormatKeepsAlpha(OutputFormat format);
bool FormatKeepsResolution(OutputFormat format);

// "png|jpeg|bmp|tiff|gif|webp" and ".png .jpg .jpeg .bmp .tif .tiff .gif
// .webp": the formats written, for help and error texts; ".png .jpg ...":
// every extension a folder yields.
extern const std::string kFormatNames;
extern const std::string kFormatExtensions;
std::string InputExtensionsText();

// Why a picture of width × height does not fit a file of the format ("a
// WebP file holds at most 16383 pixels across and down, and this image is
// 20000 × 100"); empty when it does.
std::string SideLimitProblem(OutputFormat format, int64_t width, int64_t height);
