// Decoding an input file into a picture and encoding a picture into an
// output's bytes: what the run asks of the platform's image codecs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/images/container.h"
#include "host/images/decoded_image.h"
#include "host/images/encode_options.h"
#include "host/images/image.h"

// One worker's codec, used on the thread that opened it.
class Codec {
 public:
  virtual ~Codec() = default;

  // Reads the first frame of the file at `path` (a full path, UTF-8): a
  // picture beyond `limits` is refused from its header, and a broken file is
  // an error. `why` says what went wrong in words, without the file's name.
  virtual bool Decode(const std::string& path, const DecodeLimits& limits, DecodedImage* decoded, std::string* why) = 0;

  // The same for a file's bytes already in memory (standard input, say).
  virtual bool DecodeBytes(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedImage* decoded,
                           std::string* why) = 0;

  // Encodes `image` (with its alpha where the format keeps it); `metadata`,
  // when given, is carried over as far as the format allows. *findings
  // hears what the encoder found on the way.
  virtual bool Encode(const Image& image, const EncodeOptions& options, const Resolution& resolution,
                      const Metadata* metadata, std::vector<uint8_t>* bytes, EncodeFindings* findings,
                      std::string* why) = 0;
};

// Gives each worker its own codec.
class Codecs {
 public:
  virtual ~Codecs() = default;
  // A codec for the calling thread, or null with why when none can be
  // started there.
  virtual std::unique_ptr<Codec> ForThisThread(std::string* why) = 0;
};
