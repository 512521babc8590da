// What a reader and a writer of one format are handed, and their shapes as
// the format table holds them. The host's own codecs (PNG, JPEG, WebP, the
// GIF writer) take these calls directly, and so does the system's imaging
// component behind SystemImaging (host/images/system_imaging.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/images/container_info.h"
#include "host/images/decoded_image.h"
#include "host/images/encode_options.h"
#include "host/images/gif_colours.h"
#include "host/images/image.h"
#include "host/images/stage_progress.h"

// A file to read: its bytes, which the container scan has found whole and
// whose account is already in the decoded image's `container`; the most
// pixels a picture may have; who hears how far the reading has got.
struct ReadRequest {
  const uint8_t* data;
  size_t size;
  uint64_t maxPixels;
  const StageProgress& progress;
};

// Reads the first frame into decoded->image, with decoded->frames and
// decoded->resolution. False, with `why` in words and without the file's
// name, when the file cannot be read.
using ImageReader = bool (*)(const ReadRequest& request, DecodedImage* decoded, std::string* why);

// A picture to write: its pixels (with the alpha plane where the format
// keeps it), the encoder's choices (options.format the format written), the
// resolution to state, the metadata to carry (null: none, as for --strip)
// and who hears how far the writing has got.
struct WriteRequest {
  const Image& image;
  const EncodeOptions& options;
  const Resolution& resolution;
  const Metadata* metadata;
  const StageProgress& progress;
};

// What a writer found on its way that the user is told of.
struct EncodeFindings {
  std::optional<GifColours> gifColours;  // a GIF's: how its colours fared
};

// Encodes into *bytes; *findings, when given, hears what the encoder found
// that the user is told of. False, with `why` in words, when it cannot.
using ImageWriter = bool (*)(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings* findings,
                             std::string* why);
