/*
 * Passes decoding and encoding on to the shared image codec together with the system component,
 * which may be null, and looks up in the format table whether a format can be read.
 */
#include "host/run/format_codec.h"

#include "host/images/image_codec.h"

bool FormatCodec::DecodeBytes(const uint8_t* data, size_t size, const DecodeLimits& limits,
                              const StageProgress& progress, DecodedImage* decoded, std::string* why) {
  return DecodeImage(system_.get(), {data, size, limits.maxPixels, progress}, decoded, why, limits.largestSide);
}

bool FormatCodec::Encode(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings* findings,
                         std::string* why) {
  return EncodeImage(system_.get(), request, bytes, findings, why);
}

bool FormatCodec::Reads(ImageFormat format) const {
  const FormatRow* row = RowOf(format);
  // No row means not read; without a reader in the row, a system component must exist and read it.
  return row && (row->reader || (system_ && system_->Reads(format)));
}
