// Decoding an input file into a picture and encoding a picture into an
// output's bytes: what the run asks of the image codecs (FormatCodec,
// host/run/format_codec.h, serves it by the format table).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/images/codec_calls.h"
#include "host/images/format_table.h"

// One worker's codec, used on the thread that opened it.
class Codec {
 public:
  virtual ~Codec() = default;

  // Reads the first frame of the file at `path` (a full path, UTF-8): a
  // picture beyond `limits` is refused from its header, and a broken file is
  // an error. `why` says what went wrong in words, without the file's name;
  // decoded->notRead says that this build does not read the file's format.
  // `progress` hears how far the reading has got.
  virtual bool Decode(const std::string& path, const DecodeLimits& limits, const StageProgress& progress,
                      DecodedImage* decoded, std::string* why) = 0;

  // The same for a file's bytes already in memory (standard input, say).
  virtual bool DecodeBytes(const uint8_t* data, size_t size, const DecodeLimits& limits, const StageProgress& progress,
                           DecodedImage* decoded, std::string* why) = 0;

  // Encodes the request's picture in request.options.format; *findings
  // hears what the encoder found on the way.
  virtual bool Encode(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings* findings,
                      std::string* why) = 0;

  // Whether this codec reads files of the format at all (the host's own
  // reader, or the system's codec for it).
  virtual bool Reads(ImageFormat format) const = 0;
};

// Gives each worker its own codec.
class Codecs {
 public:
  virtual ~Codecs() = default;
  // A codec for the calling thread, or null with why when none can be
  // started there.
  virtual std::unique_ptr<Codec> ForThisThread(std::string* why) = 0;
};
