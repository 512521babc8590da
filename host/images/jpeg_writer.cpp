#include "host/images/jpeg_writer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>

#include "host/images/jpeg_errors.h"

#include <jerror.h>

namespace {

// libjpeg's output into a growing vector: doubled whenever it fills, cut to
// what was written at the end.
struct VectorDestination {
  jpeg_destination_mgr manager;  // first, so that libjpeg's pointer to it points to this
  std::vector<uint8_t>* bytes;
};

constexpr size_t kFirstOutputSize = 64 << 10;

void GrowTo(j_compress_ptr cinfo, size_t size) {
  VectorDestination* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
  const size_t used = destination->bytes->size() - destination->manager.free_in_buffer;
  bool grown = true;
  try {
    destination->bytes->resize(size);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);  // outside the handler: it leaves by longjmp
  destination->manager.next_output_byte = destination->bytes->data() + used;
  destination->manager.free_in_buffer = size - used;
}

void StartOutput(j_compress_ptr cinfo) {
  VectorDestination* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
  destination->bytes->clear();
  destination->manager.free_in_buffer = 0;
  GrowTo(cinfo, kFirstOutputSize);
}

boolean OutputFull(j_compress_ptr cinfo) {
  VectorDestination* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
  destination->manager.free_in_buffer = 0;  // libjpeg calls this only when the buffer is full
  GrowTo(cinfo, 2 * destination->bytes->size());
  return TRUE;
}

void EndOutput(j_compress_ptr cinfo) {
  VectorDestination* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
  destination->bytes->resize(destination->bytes->size() - destination->manager.free_in_buffer);
}

// One density or ratio number as the 16-bit field holds it.
uint16_t Field(double value) { return static_cast<uint16_t>(std::lround(std::clamp(value, 1.0, 65535.0))); }

// Rows handed to libjpeg at a time: pointers into the picture itself, which
// libjpeg reads as blue, green, red and an ignored fourth byte.
constexpr int kRowsPerCall = 16;

}  // namespace

JfifDensity JfifDensityOf(const Resolution& resolution) {
  const double x = resolution.x, y = resolution.y;
  if (!(x > 0) || !(y > 0) || !std::isfinite(x) || !std::isfinite(y)) return {};
  switch (resolution.unit) {
    case Resolution::Unit::kNone: return {};
    case Resolution::Unit::kAspect: {
      // The ratio in its lowest terms, scaled down only when a term is still
      // too large for 16 bits.
      constexpr double kLargest = 1e15;  // still exact as an integer in a double
      int64_t across = std::llround(std::clamp(x, 1.0, kLargest)), down = std::llround(std::clamp(y, 1.0, kLargest));
      const int64_t common = std::gcd(across, down);
      across /= common, down /= common;
      const double scale = std::min(1.0, 65535.0 / static_cast<double>(std::max(across, down)));
      return {0, Field(static_cast<double>(across) * scale), Field(static_cast<double>(down) * scale)};
    }
    case Resolution::Unit::kPerInch: return {1, Field(x), Field(y)};
    case Resolution::Unit::kPerCentimetre: return {2, Field(x), Field(y)};
    case Resolution::Unit::kPerMetre: return {2, Field(x / 100), Field(y / 100)};
  }
  return {};
}

bool WriteJpeg(const Image& image, const EncodeOptions& options, const Resolution& resolution,
               const std::vector<JpegSegmentData>& segments, std::vector<uint8_t>* bytes, std::string* why) {
  if (image.width <= 0 || image.height <= 0 ||
      image.bgra.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    *why = "the image has no pixels";
    return false;
  }
  if (image.width > kJpegMaxSide || image.height > kJpegMaxSide) {
    *why = "it is " + std::to_string(image.width) + " \xC3\x97 " + std::to_string(image.height) +
           " pixels, and a JPEG file holds at most " + std::to_string(kJpegMaxSide) + " across and down";
    return false;
  }
  const JfifDensity density = JfifDensityOf(resolution);
  JpegErrors errors;
  VectorDestination destination = {{}, bytes};
  destination.manager.init_destination = StartOutput;
  destination.manager.empty_output_buffer = OutputFull;
  destination.manager.term_destination = EndOutput;
  jpeg_compress_struct cinfo;
  cinfo.err = UseJpegErrors(&errors);
  if (setjmp(errors.exit)) {
    jpeg_destroy_compress(&cinfo);
    bytes->clear();
    bytes->shrink_to_fit();
    *why = "cannot encode the pixels as JPEG: " + JpegErrorText(errors);
    return false;
  }
  jpeg_create_compress(&cinfo);
  cinfo.dest = &destination.manager;
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  // Quantisation tables of 8-bit entries even at the lowest qualities, so
  // that every decoder reads the file (a baseline frame).
  jpeg_set_quality(&cinfo, std::clamp(options.jpegQuality, 1, 100), TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.optimize_coding = TRUE;
  const int lumaAcross = options.jpegSubsampling == ChromaSubsampling::k444 ? 1 : 2;
  const int lumaDown = options.jpegSubsampling == ChromaSubsampling::k420 ? 2 : 1;
  cinfo.comp_info[0].h_samp_factor = lumaAcross;
  cinfo.comp_info[0].v_samp_factor = lumaDown;
  for (int component = 1; component < cinfo.num_components; ++component) {
    cinfo.comp_info[component].h_samp_factor = 1;
    cinfo.comp_info[component].v_samp_factor = 1;
  }
  if (options.jpegProgressive) jpeg_simple_progression(&cinfo);
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = density.units;
  cinfo.X_density = density.x;
  cinfo.Y_density = density.y;

  jpeg_start_compress(&cinfo, TRUE);
  for (const JpegSegmentData& segment : segments) {
    jpeg_write_marker(&cinfo, segment.marker, segment.data.data(), static_cast<unsigned int>(segment.data.size()));
  }
  const size_t stride = static_cast<size_t>(image.width) * 4;
  uint8_t* const pixels = const_cast<uint8_t*>(image.bgra.data());  // libjpeg only reads the rows
  JSAMPROW rows[kRowsPerCall];
  while (cinfo.next_scanline < cinfo.image_height) {
    const JDIMENSION top = cinfo.next_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, cinfo.image_height - top);
    for (JDIMENSION row = 0; row < count; ++row) rows[row] = pixels + (top + row) * stride;
    jpeg_write_scanlines(&cinfo, rows, count);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}
