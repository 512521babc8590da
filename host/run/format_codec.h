// The codec of the run by the format table: the host's own readers and
// writers, and the system's imaging component (where the platform has one)
// for the other formats. How a file's bytes are had is the platform's: it
// reads the file and hands the bytes to DecodeBytes.
#pragma once

#include <memory>

#include "host/images/system_imaging.h"
#include "host/run/codec.h"

class FormatCodec : public Codec {
 public:
  // `system` may be null: the formats only it reads are then not read.
  explicit FormatCodec(std::unique_ptr<SystemImaging> system) : system_(std::move(system)) {}

  bool DecodeBytes(const uint8_t* data, size_t size, const DecodeLimits& limits, const StageProgress& progress,
                   DecodedImage* decoded, std::string* why) override;
  bool Encode(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings* findings,
              std::string* why) override;
  bool Reads(ImageFormat format) const override;

 private:
  std::unique_ptr<SystemImaging> system_;
};
