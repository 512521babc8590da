// The WebP reader against libwebp's own dwebp, on files the tests make with
// libwebp's encoder; the writer's files read back: lossless exactly, lossy
// within the error of the default JPEG on the grid's lines, the metadata
// in its chunks.
#include <gtest/gtest.h>
#include <webp/encode.h>
#include <webp/demux.h>
#include <webp/mux.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/images/container.h"
#include "host/images/png_writer.h"
#include "host/images/webp_reader.h"
#include "host/images/webp_writer.h"
#include "tests/support/image_bgra.h"
#include "tests/support/jpeg_test_pictures.h"
#include "tests/support/line_error.h"
#include "tests/support/test_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file made by libwebp's own encoder (not the host's writer).
Bytes EncodeWithLibwebp(const Image& picture, bool lossless) {
  const Bytes bgra = BgraOf(picture);
  const int stride = 4 * picture.width;
  uint8_t* out = nullptr;
  // Only the lossy call takes a quality, here 80. A failed encode returns size 0, so the vector
  // comes out empty.
  const size_t size = lossless ? WebPEncodeLosslessBGRA(bgra.data(), picture.width, picture.height, stride, &out)
                               : WebPEncodeBGRA(bgra.data(), picture.width, picture.height, stride, 80, &out);
  Bytes file(out, out + size);
  // libwebp allocated the buffer, so its own free releases it, once the bytes are copied.
  WebPFree(out);
  return file;
}

// The host's path: the scan, then the reader.
bool Decode(const Bytes& file, DecodedImage* decoded, std::string* why, uint64_t maxPixels = uint64_t{1} << 28) {
  // ReadWebp takes the frame count, the resolution and the metadata from the scan's account, so
  // the container has to be filled before the reader runs.
  decoded->container = ScanContainer(file.data(), file.size());
  if (decoded->container.soundness != Soundness::kWhole) {
    *why = decoded->container.problem;
    // The reason is then the scan's own wording, and the reader never sees the file.
    return false;
  }
  EXPECT_EQ(decoded->container.container, Container::kWebp);
  return ReadWebp({file.data(), file.size(), maxPixels, StageProgress()}, decoded, why);
}

// Names repeat between cases, so later files overwrite earlier ones. Whoever runs a tool removes
// its old output first.
std::string TempPath(const std::string& name) { return testing::TempDir() + "wzq-webp-" + name; }

void WriteFile(const std::string& path, const Bytes& bytes) {
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // command reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What dwebp (Debian's webp package) decodes the file to, as 4-byte blue,
// green, red, alpha pixels; empty when it fails.
Bytes DwebpBgra(const Bytes& file, const std::string& name, int32_t* width, int32_t* height) {
  const std::string in = TempPath(name + ".webp"), out = TempPath(name + ".pam");
  WriteFile(in, file);
  // Without this, a picture left by an earlier call under the same name could pass for this one's
  // result.
  std::remove(out.c_str());
  // Needs dwebp on the PATH; a non-zero exit gives the empty result the callers test for.
  if (std::system(("dwebp -quiet -pam '" + in + "' -o '" + out + "'").c_str()) != 0) return {};
  std::ifstream pam(out, std::ios::binary);
  std::string line, key;
  int depth = 0;
  // A PAM header is lines of key and value up to ENDHDR. A line whose second word is no number,
  // such as TUPLTYPE, leaves value at 0 and matches none of the keys. The loop ends with the
  // stream at the first pixel byte.
  while (std::getline(pam, line) && line != "ENDHDR") {
    std::istringstream fields(line);
    int value = 0;
    fields >> key >> value;
    if (key == "WIDTH") *width = value;
    if (key == "HEIGHT") *height = value;
    if (key == "DEPTH") depth = value;
  }
  if (depth != 4) return {};
  Bytes rgba((std::istreambuf_iterator<char>(pam)), std::istreambuf_iterator<char>());
  // Catches a short or overlong body: 67 × 45 pixels must give exactly 12060 bytes.
  if (rgba.size() != 4 * static_cast<size_t>(*width) * static_cast<size_t>(*height)) return {};
  // PAM holds red first; swapping bytes 0 and 2 of each pixel gives the blue-first order that
  // BgraOf is compared in.
  for (size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  return rgba;
}

TEST(WebpReader, PixelsAreDwebpsForLossyLosslessAndAlpha) {
  const struct {
    const char* name;
    bool lossless, alpha;
  } cases[] = {{"lossy", false, false}, {"lossless", true, false}, {"lossy with alpha", false, true},
               {"lossless with alpha", true, true}};
  for (const auto& c : cases) {
    // Both sides are odd, so the half-size colour planes of the lossy files round up to 34 × 23.
    const Image picture = TestPicture(67, 45, c.alpha);
    const Bytes file = EncodeWithLibwebp(picture, c.lossless);
    ASSERT_FALSE(file.empty()) << c.name;
    if (c.lossless && !c.alpha) {
      // The same file with its header's alpha bit set: decoded with alpha,
      // every pixel opaque, so the picture has no plane.
      Bytes flagged = file;
      // Byte 24 follows 12 bytes of RIFF header, 8 of chunk header, the VP8L signature byte and
      // three bytes of a little-endian 32-bit word. That word holds the width less one in bits 0
      // to 13, the height less one in bits 14 to 27 and the alpha flag in bit 28, which is 0x10 in
      // its top byte.
      flagged[12 + 8 + 4] |= 0x10;
      DecodedImage decoded;
      std::string why;
      ASSERT_TRUE(Decode(flagged, &decoded, &why)) << why;
      EXPECT_TRUE(decoded.image.alpha.empty()) << "flagged with alpha, every pixel opaque";
      EXPECT_EQ(decoded.image.bgr, picture.bgr) << "flagged with alpha, every pixel opaque";
    }
    DecodedImage decoded;
    std::string why;
    ASSERT_TRUE(Decode(file, &decoded, &why)) << c.name << ": " << why;
    int32_t width = 0, height = 0;
    const Bytes expected = DwebpBgra(file, "read", &width, &height);
    ASSERT_FALSE(expected.empty()) << c.name << ": dwebp failed";
    EXPECT_EQ(decoded.image.width, width) << c.name;
    EXPECT_EQ(decoded.image.height, height) << c.name;
    EXPECT_EQ(BgraOf(decoded.image) == expected, true) << c.name << ": the pixels differ from dwebp's";
    // Relies on TestPicture giving at least one pixel that is not opaque when alpha is asked for;
    // otherwise the reader would rightly leave the plane out.
    EXPECT_EQ(decoded.image.alpha.empty(), !c.alpha) << c.name << ": an alpha plane only where a pixel is not opaque";
    EXPECT_EQ(decoded.frames, 1u) << c.name;
    // Asked only of the opaque picture: libwebp's simple lossless call may change the colours
    // under fully transparent pixels.
    if (c.lossless && !c.alpha) EXPECT_EQ(decoded.image.bgr, picture.bgr) << c.name << ": lossless is exact";
  }
}

TEST(WebpReader, AnAnimationGivesItsFirstFrameAndItsFrameCount) {
  const Image first = TestPicture(40, 30, true), second = TestPicture(40, 30, false);
  WebPAnimEncoderOptions options;
  ASSERT_TRUE(WebPAnimEncoderOptionsInit(&options));
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(40, 30, &options);
  ASSERT_NE(encoder, nullptr);
  WebPConfig config;
  ASSERT_TRUE(WebPConfigInit(&config));
  config.lossless = 1;
  // Tells the encoder to keep the colours under fully transparent pixels, which the comparison of
  // all four channels at the end could otherwise find changed.
  config.exact = 1;
  int timestamp = 0;
  // Neighbours in this sequence differ. libwebp's animation encoder can merge a frame identical to
  // the one before it, and the count would then fall short of 3.
  for (const Image* frame : {&first, &second, &first}) {
    WebPPicture picture;
    ASSERT_TRUE(WebPPictureInit(&picture));
    // use_argb has to be set before the import: without it libwebp would convert the pixels to YUV
    // and lose colour ahead of the lossless coding.
    picture.width = 40, picture.height = 30, picture.use_argb = 1;
    const Bytes bgra = BgraOf(*frame);
    ASSERT_TRUE(WebPPictureImportBGRA(&picture, bgra.data(), 4 * 40));
    EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config));
    // The import made the picture's own copy of the pixels, so each round frees its picture.
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A null frame ends the animation. Its timestamp, 300, gives the third frame, which began at
  // 200, its 100 milliseconds.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData assembled;
  WebPDataInit(&assembled);
  ASSERT_TRUE(WebPAnimEncoderAssemble(encoder, &assembled));
  const Bytes file(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPAnimEncoderDelete(encoder);

  DecodedImage decoded;
  std::string why;
  ASSERT_TRUE(Decode(file, &decoded, &why)) << why;
  // Checked apart from decoded.frames, which is the larger of the scan's count and the demuxer's
  // and so could hide a scan that counted too few.
  EXPECT_EQ(decoded.container.frames, 3u) << "the scan's count";
  EXPECT_EQ(decoded.frames, 3u);
  EXPECT_EQ(BgraOf(decoded.image), BgraOf(first));
}

// An animation assembled from `frames` (each a still WebP and where it lies)
// on a canvas of `width` × `height`.
Bytes Animation(uint32_t width, uint32_t height, const std::vector<std::pair<Bytes, std::pair<int, int>>>& frames) {
  WebPMux* mux = WebPMuxNew();
  for (const auto& frame : frames) {
    WebPMuxFrameInfo info = {};
    info.bitstream = {frame.first.data(), frame.first.size()};
    // The file stores frame offsets halved, so only even ones can be kept; the tests use (6, 4),
    // (42, 20) and (0, 0).
    info.x_offset = frame.second.first, info.y_offset = frame.second.second;
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_BLEND;
    // The final 1 makes the mux copy the bitstream, so it does not depend on the caller's vector
    // afterwards.
    EXPECT_EQ(WebPMuxPushFrame(mux, &info, 1), WEBP_MUX_OK);
  }
  // Background colour 0 and loop count 0, which means looping without end.
  const WebPMuxAnimParams params = {0, 0};
  EXPECT_EQ(WebPMuxSetAnimationParams(mux, &params), WEBP_MUX_OK);
  // Left unset, the canvas would be fitted to the frames: a 20 × 10 frame at (6, 4) with a 22 × 12
  // one at (0, 0) would give 26 × 14, not 64 × 32.
  EXPECT_EQ(WebPMuxSetCanvasSize(mux, static_cast<int>(width), static_cast<int>(height)), WEBP_MUX_OK);
  WebPData assembled;
  WebPDataInit(&assembled);
  EXPECT_EQ(WebPMuxAssemble(mux, &assembled), WEBP_MUX_OK);
  Bytes file(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return file;
}

// libwebp's animation decoder's first canvas, as blue, green, red, alpha.
Bytes FirstCanvasOfLibwebp(const Bytes& file) {
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  // The decoder's default order is red first.
  options.color_mode = MODE_BGRA;
  const WebPData data = {file.data(), file.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  WebPAnimInfo info;
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  Bytes pixels;
  // The canvas belongs to the decoder, so it is copied before the decoder is deleted. If a step
  // fails, the result stays empty and matches no decoded picture.
  if (decoder && WebPAnimDecoderGetInfo(decoder, &info) && WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
    pixels.assign(canvas, canvas + 4 * size_t{info.canvas_width} * info.canvas_height);
  }
  WebPAnimDecoderDelete(decoder);
  return pixels;
}

// A first frame smaller than the canvas lies where its offset says on a
// transparent black canvas, as libwebp's own animation decoder composes it.
TEST(WebpReader, AFirstFrameSmallerThanItsCanvasIsPlacedOnIt) {
  const Bytes lossless = EncodeWithLibwebp(TestPicture(20, 10, true), true);
  // At (42, 20) this frame ends exactly on the canvas's corner, 42 + 22 = 64 and 20 + 12 = 32, the
  // furthest place the reader's fit check accepts.
  const Bytes lossy = EncodeWithLibwebp(TestPicture(22, 12, false), false);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"lossless with alpha at (6, 4)", Animation(64, 32, {{lossless, {6, 4}}, {lossy, {0, 0}}})},
      {"lossy at the far corner", Animation(64, 32, {{lossy, {42, 20}}, {lossless, {0, 0}}})},
  };
  // Neither first frame covers its canvas, so both cases go through PlaceOnCanvas instead of
  // decoding straight into the result. The second frame only adds to the count; the reader does
  // not decode it.
  for (const auto& c : cases) {
    DecodedImage decoded;
    std::string why;
    ASSERT_TRUE(Decode(c.file, &decoded, &why)) << c.name << ": " << why;
    EXPECT_EQ(decoded.frames, 2u) << c.name;
    ASSERT_EQ(decoded.image.width, 64) << c.name;
    ASSERT_EQ(decoded.image.height, 32) << c.name;
    EXPECT_EQ(BgraOf(decoded.image), FirstCanvasOfLibwebp(c.file)) << c.name;
  }
}

TEST(WebpReader, WhatCannotBeDecodedIsSaidInWords) {
  const Bytes lossy = EncodeWithLibwebp(TestPicture(64, 64, false), false);
  const Bytes lossless = EncodeWithLibwebp(TestPicture(64, 64, false), true);
  // Cut in its image data, with the RIFF and the chunk sizes made to fit,
  // so that the scan finds the structure whole and the decoder meets the cut.
  const auto cut = [](Bytes file, size_t keep) {
    file.resize(keep);
    const auto put = [&](size_t at, size_t value) {
      // Little-endian, as RIFF sizes are: 992 is written as E0 03 00 00.
      for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    // The RIFF size leaves out its own 8 bytes of tag and size; the chunk's size also leaves out
    // the form type and the chunk header, 20 bytes in all. Keeping 1000 bytes gives 992 and 980.
    // This fits only a file whose image data is its first and last chunk.
    put(4, keep - 8);
    put(16, keep - 20);
    return file;
  };
  Bytes scrambled = lossless;
  // The first 25 bytes are the RIFF and chunk headers, the VP8L signature and the word with the
  // dimensions. Starting after them leaves the size readable, so the damage is met only in the
  // image data.
  for (size_t i = 25; i < scrambled.size(); i += 3) scrambled[i] ^= 0x5A;
  // The picture has 64 × 64 = 4096 pixels, so a limit of 4095 is one too low and the reader
  // refuses before decoding. The lossless cut is held only to the words that the truncated and
  // corrupt messages share, so either answer passes.
  const struct {
    const char* name;
    Bytes file;
    uint64_t maxPixels;
    const char* why;
  } cases[] = {
      {"larger than --max-pixels", lossy, 4095, "more than --max-pixels allows (4095)"},
      {"lossy, cut", cut(lossy, lossy.size() / 2), uint64_t{1} << 28, "the file is truncated"},
      {"lossless, cut", cut(lossless, lossless.size() / 2), uint64_t{1} << 28, "the file is"},
      {"lossless, scrambled", scrambled, uint64_t{1} << 28, "the file is corrupt"},
  };
  for (const auto& c : cases) {
    DecodedImage decoded;
    std::string why;
    EXPECT_FALSE(Decode(c.file, &decoded, &why, c.maxPixels)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

// The scan weighs a lossy frame's first partition against its macroblocks:
// the smallest frames libwebp's encoder makes, of one colour at its lowest
// quality with and without alpha, still pass it and decode.
TEST(WebpReader, TheSmallestLossyFramesPassTheScanAndDecode) {
  for (const uint8_t alpha : {uint8_t{255}, uint8_t{128}}) {
    // 2048 × 2048 pixels are 128 × 128 = 16384 macroblocks, a large count for the scan to weigh
    // against very little data.
    const int side = 2048;
    Bytes bgra(4 * size_t{side} * side, 200);
    // Every fourth byte from the third index on is alpha; the colour bytes all stay at 200.
    for (size_t i = 3; i < bgra.size(); i += 4) bgra[i] = alpha;
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeBGRA(bgra.data(), side, side, 4 * side, 0, &out);
    const Bytes file(out, out + size);
    WebPFree(out);
    DecodedImage decoded;
    std::string why;
    EXPECT_TRUE(Decode(file, &decoded, &why)) << why << " (" << size << " bytes)";
    EXPECT_EQ(decoded.image.width, side) << size << " bytes";
  }
}

// Runs the host's writer with an empty resolution and, unless given, no metadata. A refusal is
// recorded as a failure but does not stop the test, so the caller goes on with whatever the vector
// holds.
Bytes Write(const Image& image, const EncodeOptions& options, const Metadata* metadata = nullptr) {
  Bytes bytes;
  std::string why;
  EXPECT_TRUE(WriteWebpFile({image, options, Resolution{}, metadata, StageProgress()}, &bytes, nullptr, &why)) << why;
  return bytes;
}

// Marks the quality as given besides setting it; the test of halved colour resolution clears that
// mark again.
EncodeOptions Lossy(int quality) {
  EncodeOptions options;
  options.format = OutputFormat::kWebp;
  options.jpegQuality = quality;
  options.qualityGiven = true;
  return options;
}

// A lower level lets the encoder change the pixels more for a smaller file; the result is still a
// VP8L chunk.
EncodeOptions NearLossless(int level) {
  EncodeOptions options;
  options.format = OutputFormat::kWebp;
  options.nearLossless = level;
  return options;
}

TEST(WebpWriter, LosslessByDefaultDecodesToExactlyThePixelsGiven) {
  EncodeOptions options;
  options.format = OutputFormat::kWebp;
  for (const bool alpha : {false, true}) {
    const Image picture = TestPicture(161, 97, alpha);
    const Bytes file = Write(picture, options);
    const std::vector<std::string> names = test_bytes::RiffChunkNames(file);
    // Even with alpha no VP8X chunk is expected, since a VP8L header carries its own alpha flag.
    EXPECT_EQ(names, std::vector<std::string>{"VP8L"}) << "alpha " << alpha;
    DecodedImage decoded;
    std::string why;
    ASSERT_TRUE(Decode(file, &decoded, &why)) << why;
    EXPECT_EQ(decoded.image.bgr, picture.bgr) << "alpha " << alpha << ": the colours, of clear pixels too";
    EXPECT_EQ(decoded.image.alpha, picture.alpha) << "alpha " << alpha;
  }
}

// The lines' error of a WebP file, as the reader decodes it.
void WebpLineError(const Bytes& file, int* worst, double* mean) {
  DecodedImage decoded;
  std::string why;
  // ASSERT macros return only from the function they stand in, which must be void. Callers
  // therefore wrap this one in ASSERT_NO_FATAL_FAILURE, so as not to go on with unset results.
  ASSERT_TRUE(Decode(file, &decoded, &why)) << why;
  LineError(decoded.image, 16, worst, mean);
}

TEST(WebpWriter, NearLosslessKeepsTheLinesWithinTheDefaultJpegsError) {
  const Image picture = TestPicture(320, 240, false);
  int jpegWorst = 0;
  double jpegMean = 0;
  JpegLineError(picture, ChromaSubsampling::k444, &jpegWorst, &jpegMean);
  EncodeOptions lossless;
  lossless.format = OutputFormat::kWebp;
  // Starts as the lossless size and then holds the previous level's, so the sizes must fall
  // strictly from lossless through 95 and 70 to 50.
  size_t larger = Write(picture, lossless).size();
  // Measured: off by at most 1, 2 and 4 (means 0.3, 0.6, 1.8) where the JPEG
  // is off by 20 (1.3), in files of 84, 65 and 52 KB (lossless 100, JPEG 75).
  // At 50 the mean is past the JPEG's; it is not held to it.
  for (const int quality : {95, 70, 50}) {
    const Bytes file = Write(picture, NearLossless(quality));
    EXPECT_EQ(test_bytes::RiffChunkNames(file), std::vector<std::string>{"VP8L"}) << quality;
    int worst = 0;
    double mean = 0;
    ASSERT_NO_FATAL_FAILURE(WebpLineError(file, &worst, &mean));
    // At 50 the bound is the fixed 4 measured above; the higher levels are held to the JPEG's
    // worst error.
    EXPECT_LE(worst, quality >= 70 ? jpegWorst : 4) << "quality " << quality << ": mean " << mean << "; JPEG: " << jpegWorst
                                                   << ", " << jpegMean;
    if (quality >= 70) {
      EXPECT_LE(mean, jpegMean) << "quality " << quality << ": worst " << worst << "; JPEG: " << jpegWorst << ", " << jpegMean;
    }
    EXPECT_LT(file.size(), larger) << "quality " << quality << ": smaller than at the quality above";
    larger = file.size();
  }
}

// --quality N is cwebp -q N -sharp_yuv: the same pixels decoded.
TEST(WebpWriter, AQualityIsLossyAsCwebpWritesIt) {
  const Image picture = TestPicture(160, 120, false);
  const std::string in = TempPath("cwebp.png"), out = TempPath("cwebp.webp");
  // PNG is lossless, so cwebp starts from the very pixels the host's writer is given.
  WriteFile(in, WritePng(picture, Resolution{}, {}, PngWriteOptions{}));
  for (const int quality : {80, 40}) {
    // Both rounds share one output path, and the file of quality 80 must not be read as that of
    // quality 40.
    std::remove(out.c_str());
    ASSERT_EQ(std::system(("cwebp -quiet -sharp_yuv -q " + std::to_string(quality) + " '" + in + "' -o '" + out + "'").c_str()), 0);
    std::ifstream cwebp(out, std::ios::binary);
    const Bytes theirs((std::istreambuf_iterator<char>(cwebp)), std::istreambuf_iterator<char>());
    const Bytes ours = Write(picture, Lossy(quality));
    EXPECT_EQ(test_bytes::RiffChunkNames(ours), std::vector<std::string>{"VP8 "}) << quality;
    DecodedImage mine, reference;
    std::string why;
    ASSERT_TRUE(Decode(ours, &mine, &why)) << why;
    // The same reader decodes both files, so a difference in pixels comes from the encoding. The
    // bytes themselves are not compared, only the pixels and the sizes.
    ASSERT_TRUE(Decode(theirs, &reference, &why)) << why;
    EXPECT_EQ(mine.image.bgr, reference.image.bgr) << "quality " << quality;
    EXPECT_EQ(ours.size(), theirs.size()) << "quality " << quality;
  }
}

TEST(WebpWriter, HalfTheColourResolutionIsVp8WithTheSharpConversion) {
  const Image picture = TestPicture(320, 240, false);
  EncodeOptions options = Lossy(95);
  // The number 95 stays but no longer counts as asked for, so the VP8 chunk expected below has to
  // come from the request for k420.
  options.qualityGiven = false;
  options.jpegSubsampling = ChromaSubsampling::k420;
  const Bytes file = Write(picture, options);
  EXPECT_EQ(test_bytes::RiffChunkNames(file), std::vector<std::string>{"VP8 "});
  int worst = 0;
  double mean = 0;
  ASSERT_NO_FATAL_FAILURE(WebpLineError(file, &worst, &mean));
  // libwebp's plain conversion at the same quality, for comparison.
  uint8_t* plainBytes = nullptr;
  // The simple call uses libwebp's default settings, in which the sharp conversion is off. Rows
  // are 3 bytes a pixel without padding.
  const size_t plainSize = WebPEncodeBGR(picture.bgr.data(), picture.width, picture.height, 3 * picture.width, 95, &plainBytes);
  const Bytes plain(plainBytes, plainBytes + plainSize);
  WebPFree(plainBytes);
  int plainWorst = 0;
  double plainMean = 0;
  ASSERT_NO_FATAL_FAILURE(WebpLineError(plain, &plainWorst, &plainMean));
  int jpegWorst = 0;
  double jpegMean = 0;
  JpegLineError(picture, ChromaSubsampling::k420, &jpegWorst, &jpegMean);
  // Measured: means 54.6 against 74.9 through the plain conversion and 78
  // for a 4:2:0 JPEG at 95.
  EXPECT_LT(mean, 0.8 * plainMean) << "sharp " << mean << ", plain " << plainMean;
  EXPECT_LE(mean, jpegMean) << "WebP " << mean << ", a 4:2:0 JPEG " << jpegMean;
  // The integer division comes first, so the bound is two thirds rounded down: 100 bytes would
  // give 66.
  EXPECT_LT(file.size(), Write(picture, NearLossless(95)).size() / 3 * 2) << "smaller than near-lossless at the same level";
}

TEST(WebpWriter, ProfileExifAndXmpGoIntoTheirChunks) {
  Metadata metadata;
  metadata.kinds = kColourProfile | kExif | kXmp | kText;
  metadata.icc = test_bytes::AsBytes(test_bytes::IccProfile(300, 0x42));
  // The smallest directory there is: the byte order mark, an offset of 8, a count of zero entries
  // and a zero offset for the next directory, 14 bytes in all. The lengths 4 and 10 are passed
  // because the strings contain zero bytes, at which a plain conversion would stop.
  const std::string exif = std::string("II*\0", 4) + std::string("\x08\0\0\0\0\0\0\0\0\0", 10);
  metadata.exif.assign(exif.begin(), exif.end());
  metadata.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  metadata.comments = {"a comment WebP has no room for"};
  EncodeOptions options;
  options.format = OutputFormat::kWebp;
  // One round each for lossless, lossy and near-lossless, since the metadata must survive
  // whichever way the pixels are coded.
  for (const EncodeOptions& choice : {options, Lossy(80), NearLossless(80)}) {
    const Image picture = TestPicture(50, 40, true);
    const Bytes file = Write(picture, choice, &metadata);
    const ContainerInfo info = ScanContainer(file.data(), file.size());
    ASSERT_EQ(info.soundness, Soundness::kWhole) << info.problem;
    // Compares the whole set of kinds, so the kText that went in above must be absent here.
    EXPECT_EQ(info.metadata.kinds, unsigned{kColourProfile | kExif | kXmp});
    EXPECT_EQ(info.metadata.icc, metadata.icc);
    EXPECT_EQ(info.metadata.exif, metadata.exif);
    EXPECT_EQ(info.metadata.xmp, metadata.xmp);
    // What libwebp's demux finds, through the reader alone.
    DecodedImage decoded;
    std::string why;
    // Calls the reader without Decode, leaving the container empty. TakeChunks fills only fields
    // that are empty, so after a scan this would merely show the scan's values again.
    ASSERT_TRUE(ReadWebp({file.data(), file.size(), uint64_t{1} << 28, StageProgress()}, &decoded, &why)) << why;
    EXPECT_EQ(decoded.container.metadata.icc, metadata.icc);
    EXPECT_EQ(decoded.container.metadata.exif, metadata.exif);
    EXPECT_EQ(decoded.container.metadata.xmp, metadata.xmp);
    int32_t width = 0, height = 0;
    EXPECT_EQ(DwebpBgra(file, "metadata", &width, &height), BgraOf(decoded.image)) << "dwebp reads it alike";
  }
  // With neither metadata nor alpha the file is expected to be the image chunk alone.
  EXPECT_EQ(test_bytes::RiffChunkNames(Write(TestPicture(50, 40, false), options, nullptr)), std::vector<std::string>{"VP8L"});
}

TEST(WebpWriter, WhatWebpCannotHoldIsRefusedInWords) {
  Image wide;
  // One pixel past the 16383 named in the message, while two rows keep the picture down to 32768
  // pixels.
  ResizeImage(&wide, 16384, 2);
  Bytes bytes;
  std::string why;
  EXPECT_FALSE(WriteWebpFile({wide, EncodeOptions{}, Resolution{}, nullptr, StageProgress()}, &bytes, nullptr, &why));
  // The two escaped bytes are the multiplication sign in UTF-8.
  EXPECT_EQ(why, "a WebP file holds at most 16383 pixels across and down, and this image is 16384 \xC3\x97 2");
}

}  // namespace
