// The format table tells the truth about the host's own writers: each
// output is known by its own row's signature, and keeps what its row says
// (alpha, colour profile, EXIF, XMP, resolution) and no less; names and
// extensions lead back to their rows; without the system's imaging, the
// formats only it serves are refused in words that name them.
#include "host/images/format_table.h"

#include <gtest/gtest.h>

#include "host/images/container.h"
#include "host/images/image_codec.h"
#include "tests/support/real_run.h"
#include "tests/support/test_bytes.h"

namespace {

// A picture with partial alpha, and every kind of metadata a row may keep.
struct Subject {
  Image image = real_run::ClearingPicture(40, 30);
  Metadata metadata;
  Resolution resolution{Resolution::Unit::kPerInch, 300, 300};
  Subject() {
    metadata.icc = test_bytes::AsBytes(test_bytes::IccProfile(200, 7));  // a profile as far as its header goes
    metadata.exif = real_run::TurnedExif();
    metadata.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    metadata.kinds = kColourProfile | kExif | kXmp;
  }
};

TEST(FormatTable, TheHostsWritersKeepWhatTheirRowsSay) {
  const Subject subject;
  for (const FormatRow& row : FormatRows()) {
    if (!row.writer) continue;
    SCOPED_TRACE(row.name);
    EncodeOptions options;
    options.format = row.format;
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(EncodeImage(nullptr, {subject.image, options, subject.resolution, &subject.metadata, StageProgress()},
                            &bytes, nullptr, &why))
        << why;
    EXPECT_EQ(FormatOfBytes(bytes.data(), bytes.size()), row.format);
    const ContainerInfo written = ScanContainer(bytes.data(), bytes.size());
    EXPECT_EQ((written.metadata.kinds & kColourProfile) != 0, (row.keeps & kKeepsColourProfile) != 0);
    EXPECT_EQ((written.metadata.kinds & kExif) != 0, (row.keeps & kKeepsExif) != 0);
    EXPECT_EQ((written.metadata.kinds & kXmp) != 0, (row.keeps & kKeepsXmp) != 0);
    EXPECT_EQ(written.resolution.unit != Resolution::Unit::kNone, (row.keeps & kKeepsResolution) != 0);
    if (!row.reader) continue;  // GIF: read by the system only
    DecodedImage decoded;
    ASSERT_TRUE(DecodeImage(nullptr, {bytes.data(), bytes.size(), uint64_t{1} << 28, StageProgress()}, &decoded, &why))
        << why;
    EXPECT_EQ(HasTransparency(decoded.image), (row.keeps & kKeepsAlpha) != 0);
  }
}

TEST(FormatTable, NamesAndExtensionsLeadToTheirRows) {
  for (const FormatRow& row : FormatRows()) {
    SCOPED_TRACE(row.name);
    for (const char* extension : row.inputExtensions) {
      EXPECT_EQ(InputFormatFromFileName(std::string("a.") + extension), row.format) << extension;
    }
    for (const char* extension : row.outputExtensions) {
      std::string upper = std::string("photos/A.") + extension;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(FormatFromFileName(upper), row.format) << upper;
    }
    EXPECT_EQ(FormatFromName(row.name).has_value(), !row.outputExtensions.empty());
    EXPECT_EQ(FormatIsWritten(row.format), !row.outputExtensions.empty());
    if (row.maxSide) {
      EXPECT_EQ(SideLimitProblem(row.format, row.maxSide, 1), "");
      EXPECT_EQ(SideLimitProblem(row.format, 1, row.maxSide + 1),
                SideLimitText(row.title, row.maxSide, 1, row.maxSide + 1));
    }
  }
  EXPECT_EQ(FormatFromName("JPG"), OutputFormat::kJpeg);
  EXPECT_EQ(FormatFromFileName("a.png.bak"), std::nullopt);
  EXPECT_EQ(FormatFromFileName("dir.jpg/a"), std::nullopt);
  EXPECT_EQ(kFormatNames, "png|jpeg|bmp|tiff|gif|webp|avif");
}

TEST(FormatTable, WithoutTheSystemsImagingItsFormatsAreNamedNotRead) {
  const std::vector<uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                    0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 255, 0};
  const std::vector<uint8_t> heic = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1'};
  // AVIF is the host's own to read: a brand without the meta box is refused
  // by its scan, not sent to the system.
  const std::vector<uint8_t> avif = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1', 0, 0, 0, 0, 'a', 'v', 'i', 'f'};
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  const struct {
    const std::vector<uint8_t>* bytes;
    bool notRead;
    const char* says;
  } cases[] = {
      {&bmp, true, "it is BMP, which this build reads only through Windows' imaging component"},
      {&heic, true, "it is HEIC, which this build reads only through Windows' HEIF extension"},
      {&avif, false, "the file is corrupt (its AVIF has no meta box)"},
      {&text, false, "it is not an image this build can read (its bytes begin as no format qrlhost knows)"},
  };
  for (const auto& c : cases) {
    DecodedImage decoded;
    std::string why;
    EXPECT_FALSE(DecodeImage(nullptr, {c.bytes->data(), c.bytes->size(), uint64_t{1} << 28, StageProgress()}, &decoded,
                             &why));
    EXPECT_EQ(why, c.says);
    EXPECT_EQ(decoded.notRead, c.notRead) << c.says;
  }
  EncodeOptions tiff;
  tiff.format = OutputFormat::kTiff;
  std::vector<uint8_t> bytes;
  std::string why;
  const Subject subject;
  EXPECT_FALSE(EncodeImage(nullptr, {subject.image, tiff, subject.resolution, nullptr, StageProgress()}, &bytes, nullptr,
                           &why));
  EXPECT_EQ(why, "this build writes no TIFF files");
}

}  // namespace
