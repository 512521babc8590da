// qrlhost's WebP files under Wine, whose imaging component reads none: read
// (lossy, lossless, alpha, the first frame of an animation) and written
// (lossless by default, near-lossless or VP8 on request) by the host's
// libwebp, the metadata carried into its chunks and what a WebP has no room
// for named, and broken files refused in words. The files are made and read
// back by libwebp in the test itself.
#include <gtest/gtest.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/images/container.h"
#include "host/images/metadata_words.h"
#include "host_support.h"
#include "tests/support/metadata_splice.h"
#include "tests/support/test_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Alpha steps through the whole range, so clear and half-clear pixels both occur: pixel (0, 0) has
// alpha 0 yet carries red 200 and green 10, which shows whether the colour of clear pixels
// survives. Nothing is masked, so x must stay at 36 or less (36 * 7 = 252) for blue to fit its
// byte.
uint32_t Translucent(int x, int y) {
  const uint32_t alpha = static_cast<uint32_t>((x * 16 + y * 5) % 256);
  return alpha << 24 | static_cast<uint32_t>(200 - x) << 16 | static_cast<uint32_t>(10 + y * 3) << 8 |
         static_cast<uint32_t>(x * 7);
}

// A picture wider than 52 pixels carries red's product into the alpha byte, which is already 0xFF,
// so the 64 × 64 pictures made below stay opaque as well.
uint32_t Opaque(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 5) << 16 | static_cast<uint32_t>(y * 7) << 8 | 90u;
}

// libwebp's own reading of a file, as the picture the other tests compare.
Picture DecodeWebp(const Bytes& file) {
  // Starts with ok false, so a file libwebp cannot decode comes back as a picture that callers can
  // test with ok.
  Picture picture;
  uint8_t* bgra = WebPDecodeBGRA(file.data(), file.size(), &picture.width, &picture.height);
  if (bgra == nullptr) return picture;
  // The buffer belongs to libwebp and has no padding between rows, so one copy of 4 * width *
  // height bytes takes it all; it has to happen before WebPFree.
  picture.bgra.assign(bgra, bgra + 4 * static_cast<size_t>(picture.width) * picture.height);
  WebPFree(bgra);
  picture.frames = 1;
  picture.ok = true;
  return picture;
}

// A file that cannot be read and one that cannot be decoded look alike to the caller: both have ok
// false.
Picture ReadWebpFile(const std::wstring& path) {
  Bytes file;
  return ReadBytes(path, &file) ? DecodeWebp(file) : Picture();
}

// A file made by libwebp: lossless keeps the colour of clear pixels too.
Bytes EncodeWebp(const Picture& picture, bool lossless) {
  // Gives an empty vector on failure, so callers check for that before writing the file.
  WebPConfig config;
  WebPPicture pic;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&pic)) return {};
  config.lossless = lossless;
  // Without exact, libwebp may change the colour under alpha 0 to compress better, and comparisons
  // that include clear pixels would fail.
  config.exact = 1;
  // For lossless files quality sets the effort spent on compression and loses nothing; for lossy
  // ones it sets how much is lost.
  config.quality = lossless ? 75 : 70;
  // With use_argb set the import fills the ARGB plane, which lossless encoding works from; for
  // lossy files the encoder converts to YUV itself.
  pic.width = picture.width, pic.height = picture.height, pic.use_argb = 1;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &writer;
  Bytes file;
  // The writer's memory is copied only if both steps succeed; the two releases below run either
  // way, since both objects were initialised first.
  if (WebPPictureImportBGRA(&pic, picture.bgra.data(), 4 * picture.width) && WebPEncode(&config, &pic)) {
    file.assign(writer.mem, writer.mem + writer.size);
  }
  WebPPictureFree(&pic);
  WebPMemoryWriterClear(&writer);
  return file;
}

// The output is compared with libwebp's decoding of the same input file, not with the picture that
// was encoded, so what lossy compression changed does not count as an error of the host. The
// folder passed as --dir holds no settings file, which leaves the default grid that the comparison
// expects.
TEST(HostWebp, LossyLosslessAndAlphaFilesAreReadAndFiltered) {
  HostTestFolder folder;
  const struct {
    const char* name;
    uint32_t (*pixel)(int, int);
    bool lossless;
  } cases[] = {
      {"lossy", Opaque, false},
      {"lossless", Opaque, true},
      {"lossy with alpha", Translucent, false},
      {"lossless with alpha", Translucent, true},
  };
  for (const auto& c : cases) {
    const Bytes file = EncodeWebp(MakePicture(34, 20, c.pixel), c.lossless);
    ASSERT_FALSE(file.empty()) << c.name;
    const std::wstring in = folder / L"in.webp", out = folder / L"out.png";
    ASSERT_TRUE(WriteBytes(in, file)) << c.name;
    // The cases share their file names, so -y is needed from the second one on.
    const HostRun run = RunHost({L"apply", in, L"-o", out, L"-y", L"--dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << c.name << ": " << run.err;
    ExpectGridKeepingAlpha(DecodeWebp(file), ReadPicture(out), c.name);
  }
}

// Each case names the image chunk expected in the file. Lossless output must match exactly outside
// the grid, while for the lossy kinds only alpha is compared, within the case's own tolerance.
TEST(HostWebp, WrittenLosslessByDefaultAndLossyOnlyWhenAsked) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in.png";
  ASSERT_TRUE(WriteBytes(in, EncodePicture(MakePicture(34, 20, Translucent), ImageKind::kPng, true)));
  const Picture input = ReadPicture(in);
  ASSERT_TRUE(input.ok);
  const struct {
    const char* name;
    std::vector<std::wstring> options;
    const char* image;  // the chunk of the picture's data
    bool exact;
    int alphaError;     // the most an alpha may be off by
    bool warned;        // that VP8 halves the colour resolution
  } cases[] = {
      {"by the extension", {}, "VP8L", true, 0, false},
      // Near-lossless adjusts every channel, alpha too, by at most 1 at 80-99.
      {"--near-lossless: near-lossless", {L"--near-lossless", L"90"}, "VP8L", false, 1, false},
      // VP8's alpha is compressed losslessly.
      {"--quality: VP8", {L"--quality", L"90"}, "VP8 ", false, 0, true},
      {"--subsampling 420: VP8", {L"--subsampling", L"420"}, "VP8 ", false, 0, true},
  };
  for (const auto& c : cases) {
    const std::wstring out = folder / L"out.webp";
    std::vector<std::wstring> arguments = {L"apply", in, L"-o", out, L"-y", L"--dir", folder.path()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const HostRun run = RunHost(arguments);
    ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find("(34 \xC3\x97 20, webp)"), std::string::npos) << c.name << ": " << run.err;
    const std::string warning = "qrlhost: warning: lossy WebP (VP8) keeps the colour at half the resolution";
    // Compares presence with expectation, so a missing warning and an unexpected one both fail.
    EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warned) << c.name << ": " << run.err;
    Bytes file;
    ASSERT_TRUE(ReadBytes(out, &file));
    const std::vector<std::string> names = test_bytes::RiffChunkNames(file);
    // Searches all the chunk names because a lossy file with alpha has other chunks before its
    // picture data. Names are four characters long, hence the trailing space in "VP8 ".
    EXPECT_NE(std::find(names.begin(), names.end(), c.image), names.end()) << c.name;
    const Picture written = DecodeWebp(file);
    ASSERT_TRUE(written.ok) << c.name;
    if (c.exact) {
      ExpectGridKeepingAlpha(input, written, c.name);
    } else {
      // Alpha is the fourth byte of each BGRA pixel: i = 7 is the alpha of pixel 1. The bytes are
      // promoted to int before subtraction, so 0 - 1 gives -1 and not 255.
      for (size_t i = 3; i < input.bgra.size(); i += 4) {
        ASSERT_LE(std::abs(written.bgra[i] - input.bgra[i]), c.alphaError) << c.name << ": alpha of pixel " << i / 4;
      }
    }
  }
  // --format webp, and a folder's WebP input written as WebP.
  const std::wstring named = folder / L"named.img";
  // The extension .img names no image format, so --format has to decide.
  ASSERT_EQ(RunHost({L"apply", in, L"-o", named, L"--format", L"webp", L"--dir", folder.path()}).exitCode, 0u);
  ExpectGridKeepingAlpha(input, ReadWebpFile(named), "--format webp");
  // Separate folders keep the input out of the listing of outputs, which must hold a.webp and
  // nothing else.
  HostTestFolder inputs, outputs;
  ASSERT_TRUE(WriteBytes(inputs / L"a.webp", EncodeWebp(MakePicture(20, 10, Opaque), true)));
  const HostRun batch = RunHost({L"apply", inputs.path(), L"-d", outputs.path(), L"--dir", folder.path()});
  ASSERT_EQ(batch.exitCode, 0u) << batch.err;
  EXPECT_EQ(outputs.Entries(), std::vector<std::wstring>{L"a.webp"});
  EXPECT_TRUE(ReadWebpFile(outputs / L"a.webp").ok);
}

TEST(HostWebp, ProfileExifAndXmpAreCarriedAndWhatWebpHasNoRoomForIsNamed) {
  HostTestFolder folder;
  Metadata metadata;
  // Text is the one kind here that the output is not expected to carry; the resolution comes
  // separately, from the pHYs chunk.
  metadata.kinds = kColourProfile | kExif | kXmp | kText;
  metadata.icc = test_bytes::AsBytes(test_bytes::IccProfile(140, 'c'));
  // The length is given because the data contains zero bytes; without it the string would end
  // after "II*".
  metadata.exif = test_bytes::AsBytes(std::string("II*\0\x08\0\0\0\0\0\0\0\0\0", 14));
  metadata.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><wzq-webp/></x:xmpmeta>";
  // 17 bytes: the chunk type (4), the keyword (7), its terminating zero and the text (5).
  metadata.pngText = {test_bytes::AsBytes(std::string("tEXtComment\0hello", 17))};
  std::vector<std::vector<uint8_t>> rows(12, std::vector<uint8_t>(3 * 16, 0x60));
  // 3780 pixels per metre across and down, with unit 1 for the metre: 3780 * 0.0254 is about 96
  // dpi.
  const std::string perMetre = test_bytes::Be32(3780) + test_bytes::Be32(3780) + "\1";
  const std::wstring everything = folder / L"everything.png", resolution = folder / L"resolution.png";
  ASSERT_TRUE(WriteBytes(everything, EmbedInPng(HandmadePng(16, 12, 2, 8, rows, {{"pHYs", perMetre}}), metadata)));
  ASSERT_TRUE(WriteBytes(resolution, HandmadePng(16, 12, 2, 8, rows, {{"pHYs", perMetre}})));
  const struct {
    const char* name;
    std::wstring input;
    std::vector<std::wstring> options;
    unsigned carried;
    const char* warned;  // after "not kept in OUTPUT: ", or nullptr for no warning
  } cases[] = {
      {"every kind", everything, {}, kColourProfile | kExif | kXmp,
       "text, resolution (a WebP file written on this system has no room for them)"},
      {"the resolution alone", resolution, {}, 0, "resolution (a WebP file written on this system has no room for it)"},
      {"--strip", everything, {L"--strip"}, 0, nullptr},
  };
  for (const auto& c : cases) {
    const std::wstring out = folder / L"out.webp";
    std::vector<std::wstring> arguments = {L"apply", c.input, L"-o", out, L"-y", L"--dir", folder.path()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const HostRun run = RunHost(arguments);
    ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
    Bytes file;
    ASSERT_TRUE(ReadBytes(out, &file));
    const ContainerInfo info = ScanContainer(file.data(), file.size());
    ASSERT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
    // Tests for equality, so metadata that should have been dropped fails the case just as missing
    // metadata does.
    EXPECT_EQ(info.metadata.kinds, c.carried) << c.name << ": " << DescribeMetadataKinds(info.metadata.kinds);
    // The profile stands for all three kinds here, since a case in the table carries either all of
    // them or none.
    if (c.carried & kColourProfile) {
      EXPECT_EQ(info.metadata.icc, metadata.icc) << c.name;
      EXPECT_EQ(info.metadata.exif, metadata.exif) << c.name;
      EXPECT_EQ(info.metadata.xmp, metadata.xmp) << c.name;
    }
    const size_t warning = run.err.find("warning: ");
    if (c.warned == nullptr) {
      EXPECT_EQ(warning, std::string::npos) << c.name << ": " << run.err;
      continue;
    }
    EXPECT_NE(run.err.find("warning: not kept in " + Utf8(out) + ": " + c.warned +
                           "; --strip drops metadata without this warning"),
              std::string::npos)
        << c.name << ": " << run.err;
  }
}

// Two frames of a lossless animation.
Bytes Animation(const Picture& first, const Picture& second) {
  // Lossless and exact, so that the first frame can be compared with the picture it was made from,
  // clear pixels included.
  WebPAnimEncoderOptions options;
  WebPConfig config;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) return {};
  config.lossless = 1;
  config.exact = 1;
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(first.width, first.height, &options);
  int timestamp = 0;
  for (const Picture* frame : {&first, &second}) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = frame->width, picture.height = frame->height, picture.use_argb = 1;
    WebPPictureImportBGRA(&picture, frame->bgra.data(), 4 * frame->width);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A null frame ends the animation, and its timestamp closes the last frame: the frames start at
  // 0 and 100, and 200 makes the second last 100 ms too.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  Bytes file;
  // The assembled data is owned by `data`, so it is copied out before WebPDataClear frees it.
  if (WebPAnimEncoderAssemble(encoder, &data)) file.assign(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return file;
}

TEST(HostWebp, AnAnimationGivesItsFirstFrameAndBrokenFilesAreRefusedInWords) {
  HostTestFolder folder;
  // The two pictures differ so that filtering the wrong frame would show in the comparison.
  const Picture first = MakePicture(30, 18, Translucent), second = MakePicture(30, 18, Opaque);
  const Bytes animation = Animation(first, second);
  ASSERT_FALSE(animation.empty());
  const std::wstring animated = folder / L"animated.webp", out = folder / L"out.png";
  ASSERT_TRUE(WriteBytes(animated, animation));
  const HostRun run = RunHost({L"apply", animated, L"-o", out, L"--dir", folder.path()});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_NE(run.err.find(Utf8(animated) + " has 2 frames; only the first is filtered"), std::string::npos) << run.err;
  ExpectGridKeepingAlpha(first, ReadPicture(out), "the first frame");

  const Bytes lossless = EncodeWebp(MakePicture(64, 64, Opaque), true);
  Bytes lying = lossless;
  // The RIFF header takes 12 bytes and the chunk's name 4, so its little-endian length lies at
  // bytes 16 to 19 and becomes 0x7FFFFFFF, far past the end of the file.
  lying[16] = 0xFF, lying[17] = 0xFF, lying[18] = 0xFF, lying[19] = 0x7F;  // the VP8L chunk's length
  // 16383 × 16383 claimed in 40 bytes.
  const std::string huge = "RIFF" + test_bytes::Le32(32) + "WEBPVP8L" + test_bytes::Le32(20) + "\x2f" +
                           test_bytes::Le32(16382 | 16382u << 14) + std::string(15, '\0');
  // The last case needs its own --max-pixels: 16383 * 16383 = 268402689 is just under the default
  // limit of 16777216 * 16 = 268435456.
  const struct {
    const char* name;
    Bytes file;
    std::vector<std::wstring> options;
    std::string says;
  } cases[] = {
      {"cut", Bytes(lossless.begin(), lossless.end() - 10), {}, "the file is truncated"},
      {"a chunk past its RIFF", lying, {}, "the file is corrupt (a chunk runs past the end of its RIFF)"},
      {"16383 x 16383 in 40 bytes", test_bytes::AsBytes(huge), {L"--max-pixels", L"1000000"},
       "it is 16383 \xC3\x97 16383 pixels (268402689), more than --max-pixels allows (1000000)"},
  };
  for (const auto& c : cases) {
    const std::wstring in = folder / L"broken.webp";
    ASSERT_TRUE(WriteBytes(in, c.file)) << c.name;
    std::vector<std::wstring> arguments = {L"apply", in, L"-o", folder / L"broken.png", L"--dir", folder.path()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const HostRun refused = RunHost(arguments);
    EXPECT_EQ(refused.exitCode, 1u) << c.name << ": " << refused.err;
    EXPECT_NE(refused.err.find("cannot read " + Utf8(in) + ": " + c.says), std::string::npos) << c.name << ": " << refused.err;
    // A refused file must leave no output behind; a leftover would also get in the way of the next
    // case, which writes to the same name without -y.
    EXPECT_EQ(GetFileAttributesW((folder / L"broken.png").c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
  }
}

// A canvas of 16777216 × 16 (the most pixels read by default) with one
// 1 × 1 frame, in a file of about a hundred bytes, written as PNG: the
// picture is the one canvas (its first frame decoded alone), and the PNG
// writer's threads hold its 67 MB rows within their bound, so the whole run
// stays within the 10 MiB a megapixel the manual gives.
TEST(HostWebp, AWideCanvasIsReadAndWrittenWithinTheMemoryOfItsPixels) {
  HostTestFolder folder;
  const Bytes frame = EncodeWebp(MakePicture(1, 1, Opaque), true);
  ASSERT_FALSE(frame.empty());
  WebPMux* mux = WebPMuxNew();
  WebPMuxFrameInfo info = {};
  // Only points at the bytes of `frame`; the 1 passed to WebPMuxPushFrame makes the mux keep its
  // own copy.
  info.bitstream = {frame.data(), frame.size()};
  info.duration = 100;
  info.id = WEBP_CHUNK_ANMF;
  ASSERT_EQ(WebPMuxPushFrame(mux, &info, 1), WEBP_MUX_OK);
  const WebPMuxAnimParams params = {0, 0};
  ASSERT_EQ(WebPMuxSetAnimationParams(mux, &params), WEBP_MUX_OK);
  // Set explicitly, because otherwise the canvas would be worked out from its single 1 × 1 frame.
  ASSERT_EQ(WebPMuxSetCanvasSize(mux, 1 << 24, 16), WEBP_MUX_OK);
  WebPData assembled;
  WebPDataInit(&assembled);
  ASSERT_EQ(WebPMuxAssemble(mux, &assembled), WEBP_MUX_OK);
  const Bytes file(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  EXPECT_LT(file.size(), 200u);
  const std::wstring wide = folder / L"wide.webp", out = folder / L"wide.png";
  ASSERT_TRUE(WriteBytes(wide, file));
  // RunHost does not measure memory and would leave peakKilobytes at -1.
  const HostRun run = RunHostFromShell({L"apply", wide, L"-o", out, L"--dir", folder.path()}, "ja_JP.UTF-8");
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  Bytes written;
  ASSERT_TRUE(ReadBytes(out, &written));
  // Checks the size by scanning the container; decoding into a Picture would take 2^28 * 4 bytes,
  // 1 GiB, in the test itself.
  const ContainerInfo scanned = ScanContainer(written.data(), written.size());
  EXPECT_EQ(scanned.soundness, Soundness::kWhole) << scanned.problem;
  EXPECT_EQ(scanned.width, 1u << 24);
  EXPECT_EQ(scanned.height, 16u);
  // An unmeasured peak of -1 would pass the upper bound below, so it is ruled out first.
  ASSERT_GT(run.peakKilobytes, 0) << "no memory figure";
  // Rounds down to 268, which makes the bound (2680 + 40) * 1024 = 2785280 kB; the 40 MiB is an
  // allowance on top of the share per megapixel.
  const long megapixels = (1l << 28) / 1000000;
  EXPECT_LT(run.peakKilobytes, (10 * megapixels + 40) * 1024) << "kB at peak";
}

}  // namespace
