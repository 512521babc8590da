#include "host/images/jpeg_writer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>

#include "host/images/jpeg_errors.h"
#include "host/images/stage_progress.h"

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
// libjpeg reads as blue, green, red.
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

namespace {

// The encoder's choices: quality, sampling, progression and the JFIF
// header's density. Only plain settings, so that libjpeg's error exit may
// leave from here.
void ChooseCompression(jpeg_compress_struct* c, const EncodeOptions& options, const JfifDensity& density) {
  jpeg_set_defaults(c);
  // Quantisation tables of 8-bit entries even at the lowest qualities, so
  // that every decoder reads the file (a baseline frame).
  jpeg_set_quality(c, std::clamp(options.jpegQuality, 1, 100), TRUE);
  c->dct_method = JDCT_ISLOW;
  c->optimize_coding = TRUE;
  const int lumaAcross = options.jpegSubsampling == ChromaSubsampling::k444 ? 1 : 2;
  const int lumaDown = options.jpegSubsampling == ChromaSubsampling::k420 ? 2 : 1;
  c->comp_info[0].h_samp_factor = lumaAcross;
  c->comp_info[0].v_samp_factor = lumaDown;
  for (int component = 1; component < c->num_components; ++component) {
    c->comp_info[component].h_samp_factor = 1;
    c->comp_info[component].v_samp_factor = 1;
  }
  if (options.jpegProgressive) jpeg_simple_progression(c);
  c->write_JFIF_header = TRUE;
  c->density_unit = density.units;
  c->X_density = density.x;
  c->Y_density = density.y;
}

// Every row, BGR as the host holds them, reporting the progress.
void WriteRows(jpeg_compress_struct* c, const Image& image) {
  const size_t stride = static_cast<size_t>(image.width) * 3;
  uint8_t* const pixels = const_cast<uint8_t*>(image.bgr.data());  // libjpeg only reads the rows
  JSAMPROW rows[kRowsPerCall];
  while (c->next_scanline < c->image_height) {
    const JDIMENSION top = c->next_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, c->image_height - top);
    for (JDIMENSION row = 0; row < count; ++row) rows[row] = pixels + (top + row) * stride;
    jpeg_write_scanlines(c, rows, count);
    ReportStageProgress(static_cast<uint64_t>(c->next_scanline) * c->image_width,
                        static_cast<uint64_t>(c->image_height) * c->image_width);
  }
}

}  // namespace

bool WriteJpeg(const Image& image, const EncodeOptions& options, const Resolution& resolution,
               const std::vector<JpegSegmentData>& segments, std::vector<uint8_t>* bytes, std::string* why) {
  if (image.width <= 0 || image.height <= 0 ||
      image.bgr.size() != 3 * image.Pixels()) {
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
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  ChooseCompression(&cinfo, options, density);

  jpeg_start_compress(&cinfo, TRUE);
  for (const JpegSegmentData& segment : segments) {
    jpeg_write_marker(&cinfo, segment.marker, segment.data.data(), static_cast<unsigned int>(segment.data.size()));
  }
  WriteRows(&cinfo, image);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}
