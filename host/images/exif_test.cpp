// The EXIF of a turned picture made to agree with it: its size, its
// resolution, no thumbnail stored the old way, and every other byte as it
// was; and none of it reaching outside the bytes given.
#include "host/images/exif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One entry: tag, type, count, and its values as bytes in the structure's
// order (the builder places them in the entry or after the directory).
struct Field {
  uint16_t tag, type;
  uint32_t count;
  std::string value;
};

// An EXIF structure laid out as cameras write it: the header, the first
// directory and its values, the EXIF directory and its values, then the
// thumbnail's directory, its values and the thumbnail's bytes (or the
// thumbnail before the EXIF directory, when `thumbnailFirst`). The pointer
// entries (0x8769, 0x0201, 0x0202) are filled in here; where each entry
// landed is kept for the checks.
struct Built {
  Bytes bytes;
  std::vector<size_t> first, exif, thumbnail;  // each entry's offset
  size_t link = 0;                             // the first directory's link to the next
  size_t thumbnailAt = 0;                      // the thumbnail's directory
};

class Builder {
 public:
  explicit Builder(bool big) : big_(big) {}
  std::string U16(uint32_t v) const { return big_ ? test_bytes::Be16(v) : test_bytes::Le16(v); }
  std::string U32(uint32_t v) const { return big_ ? test_bytes::Be32(v) : test_bytes::Le32(v); }
  std::string Rational(uint32_t n, uint32_t d) const { return U32(n) + U32(d); }

  Built Build(std::vector<Field> first, const std::vector<Field>& exif, std::vector<Field> thumbnail = {},
              const std::string& thumbnailBytes = "", bool thumbnailFirst = false) {
    out_ = big_ ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    out_ += U32(8);
    Built built;
    const bool hasExif = !exif.empty(), hasThumbnail = !thumbnail.empty();
    if (hasExif) first.push_back({0x8769, 4, 1, U32(0)});
    if (hasThumbnail) {
      thumbnail.push_back({0x0201, 4, 1, U32(0)});
      thumbnail.push_back({0x0202, 4, 1, U32(static_cast<uint32_t>(thumbnailBytes.size()))});
    }
    built.first = Directory(first, &built.link);
    size_t thumbnailDataAt = 0;
    const auto placeThumbnail = [&] {
      size_t unused = 0;
      built.thumbnailAt = out_.size();
      out_.replace(built.link, 4, U32(static_cast<uint32_t>(built.thumbnailAt)));
      built.thumbnail = Directory(thumbnail, &unused);
      thumbnailDataAt = out_.size();
      out_ += thumbnailBytes;
    };
    if (hasThumbnail && thumbnailFirst) placeThumbnail();
    if (hasExif) {
      size_t unused = 0;
      const size_t at = out_.size();
      built.exif = Directory(exif, &unused);
      out_.replace(built.first.back() + 8, 4, U32(static_cast<uint32_t>(at)));
    }
    if (hasThumbnail && !thumbnailFirst) placeThumbnail();
    if (hasThumbnail) out_.replace(built.thumbnail[built.thumbnail.size() - 2] + 8, 4, U32(static_cast<uint32_t>(thumbnailDataAt)));
    built.bytes = test_bytes::AsBytes(out_);
    return built;
  }

 private:
  // A directory of `fields` at the end, its values after it; returns where
  // each entry is and where the link went.
  std::vector<size_t> Directory(const std::vector<Field>& fields, size_t* link) {
    std::vector<size_t> entries;
    const size_t start = out_.size();
    size_t values = start + 2 + 12 * fields.size() + 4;
    std::string directory = U16(static_cast<uint32_t>(fields.size())), data;
    for (const Field& f : fields) {
      entries.push_back(start + directory.size());
      directory += U16(f.tag) + U16(f.type) + U32(f.count);
      if (f.value.size() <= 4) {
        directory += f.value + std::string(4 - f.value.size(), '\0');
      } else {
        directory += U32(static_cast<uint32_t>(values + data.size()));
        data += f.value;
        if (data.size() & 1) data += '\0';
      }
    }
    *link = start + directory.size();
    out_ += directory + U32(0) + data;
    return entries;
  }

  bool big_;
  std::string out_;
};

// Reading back, independently of the code under test.
struct Reader {
  const Bytes& b;
  bool big;
  uint32_t U16(size_t at) const { return big ? (b[at] << 8 | b[at + 1]) : (b[at] | b[at + 1] << 8); }
  uint32_t U32(size_t at) const { return big ? (U16(at) << 16 | U16(at + 2)) : (U16(at) | U16(at + 2) << 16); }
  uint32_t Type(size_t entry) const { return U16(entry + 2); }
  uint32_t Number(size_t entry) const { return Type(entry) == 3 ? U16(entry + 8) : U32(entry + 8); }
  std::pair<uint32_t, uint32_t> Rational(size_t entry) const {
    const uint32_t at = U32(entry + 8);
    return {U32(at), U32(at + 4)};
  }
};

constexpr uint16_t kShort = 3, kLong = 4, kRational = 5, kAscii = 2, kUndefined = 7;

struct Photo {
  bool big;
  int orientation;
  uint16_t dimensionType;  // 0: no PixelXDimension or PixelYDimension
  bool thumbnail, thumbnailFirst;
};

// A camera's EXIF, stored 4000 × 3000 (or 400 × 300 in SHORTs), 300 × 72
// dots an inch (x, y), with a maker note and a 40-byte thumbnail.
Built CameraExif(const Photo& p) {
  Builder b(p.big);
  std::vector<Field> first = {{0x010F, kAscii, 4, "WZQ"},
                              {0x0112, kShort, 1, b.U16(static_cast<uint32_t>(p.orientation))},
                              {0x011A, kRational, 1, b.Rational(300, 1)},
                              {0x011B, kRational, 1, b.Rational(72, 1)},
                              {0x0128, kShort, 1, b.U16(2)}};
  std::vector<Field> exif = {{0x829A, kRational, 1, b.Rational(1, 125)}, {0x927C, kUndefined, 10, "maker note"}};
  if (p.dimensionType == kShort) {
    exif.push_back({0xA002, kShort, 1, b.U16(400)});
    exif.push_back({0xA003, kShort, 1, b.U16(300)});
  } else if (p.dimensionType == kLong) {
    exif.push_back({0xA002, kLong, 1, b.U32(4000)});
    exif.push_back({0xA003, kLong, 1, b.U32(3000)});
  }
  std::vector<Field> thumbnail;
  if (p.thumbnail) thumbnail = {{0x0103, kShort, 1, b.U16(6)}, {0x011A, kRational, 1, b.Rational(72, 1)}};
  return b.Build(first, exif, thumbnail, p.thumbnail ? "\xFF\xD8" + std::string(36, 't') + "\xFF\xD9" : "",
                 p.thumbnailFirst);
}

TEST(ExifUpright, SizeResolutionAndThumbnailAgreeWithTheTurnedPicture) {
  const Photo photos[] = {
      {false, 6, kShort, true, false}, {true, 6, kShort, true, false},  {true, 8, kLong, true, false},
      {false, 5, kLong, false, false}, {false, 3, kShort, true, false}, {true, 2, kLong, false, false},
      {true, 7, kShort, true, true},   {false, 6, 0, true, false},
  };
  for (const Photo& p : photos) {
    SCOPED_TRACE(std::string(p.big ? "MM" : "II") + " orientation " + std::to_string(p.orientation) + " type " +
                 std::to_string(p.dimensionType) + (p.thumbnail ? p.thumbnailFirst ? " thumbnail first" : " thumbnail last" : ""));
    const Built built = CameraExif(p);
    const bool swaps = p.orientation >= 5;
    const uint32_t small = p.dimensionType == kShort ? 10 : 1;  // 400 × 300 or 4000 × 3000 as stored
    const uint32_t width = (swaps ? 3000 : 4000) / small, height = (swaps ? 4000 : 3000) / small;
    Bytes exif = built.bytes;
    const ExifUpright done = ExifForUpright(&exif, width, height);
    EXPECT_EQ(done.orientation, p.orientation);
    EXPECT_EQ(done.thumbnailDropped, p.thumbnail);
    EXPECT_EQ(FindExifOrientation(exif).value, 1);

    const Reader r{exif, p.big};
    const size_t orientation = built.first[1], x = built.first[2], y = built.first[3];
    EXPECT_EQ(r.U16(orientation + 8), 1u);
    EXPECT_EQ(r.Rational(x), std::make_pair(swaps ? 72u : 300u, 1u)) << "XResolution";
    EXPECT_EQ(r.Rational(y), std::make_pair(swaps ? 300u : 72u, 1u)) << "YResolution";
    std::set<size_t> changed = {orientation + 8, orientation + 9};
    for (size_t i = 2; i < 12 && swaps; ++i) changed.insert({x + i, y + i});
    if (p.dimensionType != 0) {
      const size_t pixelX = built.exif[2], pixelY = built.exif[3];
      EXPECT_EQ(r.Type(pixelX), p.dimensionType) << "a SHORT stays a SHORT where the size fits";
      EXPECT_EQ(r.Number(pixelX), width);
      EXPECT_EQ(r.Number(pixelY), height);
      for (size_t i = 8; i < 12; ++i) changed.insert({pixelX + i, pixelY + i});
    }
    EXPECT_EQ(r.U32(built.link), 0u) << "no second directory";
    for (size_t i = 0; i < 4; ++i) changed.insert(built.link + i);
    if (p.thumbnail && !p.thumbnailFirst) {
      EXPECT_EQ(exif.size(), built.thumbnailAt) << "the thumbnail's bytes, which ended the structure, cut off";
    } else {
      EXPECT_EQ(exif.size(), built.bytes.size()) << "bytes among those kept stay where they are";
    }
    for (size_t i = 0; i < exif.size(); ++i) {
      if (!changed.count(i)) EXPECT_EQ(exif[i], built.bytes[i]) << "byte " << i;
    }
  }
}

TEST(ExifUpright, ASizeTooLargeForAShortTurnsItIntoALong) {
  for (bool big : {false, true}) {
    Builder b(big);
    const Built built = b.Build({{0x0112, kShort, 1, b.U16(6)}},
                                {{0xA002, kShort, 1, b.U16(300)}, {0xA003, kShort, 1, b.U16(40000)}});
    Bytes exif = built.bytes;
    ExifForUpright(&exif, 70000, 300);
    const Reader r{exif, big};
    EXPECT_EQ(r.Type(built.exif[0]), kLong) << big;
    EXPECT_EQ(r.Number(built.exif[0]), 70000u) << big;
    EXPECT_EQ(r.Type(built.exif[1]), kShort) << big;
    EXPECT_EQ(r.Number(built.exif[1]), 300u) << big;
  }
}

// The thumbnail's bytes are cut off only when nothing kept lies among or
// after them and the thumbnail ends the structure; otherwise it is only
// unlinked.
TEST(ExifUpright, TheThumbnailIsCutOffOnlyWhereNothingElseIsAmongItsBytes) {
  Builder b(false);
  const std::string jpeg = "\xFF\xD8" + std::string(20, 't') + "\xFF\xD9";
  const std::vector<Field> first = {{0x0112, kShort, 1, b.U16(6)}};
  const std::vector<Field> exif = {{0xA002, kShort, 1, b.U16(3)}};
  Built pointsPast = b.Build({{0x0112, kShort, 1, b.U16(6)}, {0x0131, kAscii, 4, "abc"}}, exif,
                             {{0x0103, kShort, 1, b.U16(6)}}, jpeg);
  // The software name's four bytes moved past the thumbnail, pointed to.
  pointsPast.bytes.insert(pointsPast.bytes.end(), {'W', 'Z', 'Q', 0});
  const std::string moved = test_bytes::Le32(8) + test_bytes::Le32(static_cast<uint32_t>(pointsPast.bytes.size() - 8));
  std::copy(moved.begin(), moved.end(), pointsPast.bytes.begin() + static_cast<ptrdiff_t>(pointsPast.first[1] + 4));
  Built unknownType = b.Build({{0x0112, kShort, 1, b.U16(6)}, {0xC000, 99, 1, "????"}}, exif,
                              {{0x0103, kShort, 1, b.U16(6)}}, jpeg);
  Built trailing = b.Build(first, exif, {{0x0103, kShort, 1, b.U16(6)}}, jpeg);
  trailing.bytes.insert(trailing.bytes.end(), 16, 'x');  // something after the thumbnail
  Built padded = b.Build(first, exif, {{0x0103, kShort, 1, b.U16(6)}}, jpeg);
  padded.bytes.push_back(0);
  // The thumbnail's bytes said to start 8 bytes later: 8 bytes that nothing
  // known names lie between its directory and them.
  Built gap = b.Build(first, exif, {{0x0103, kShort, 1, b.U16(6)}}, jpeg);
  gap.bytes[gap.thumbnail[1] + 8] += 8;
  gap.bytes[gap.thumbnail[2] + 8] -= 8;
  const struct {
    const char* name;
    Built built;
    bool cut;
  } cases[] = {
      {"a value of the first directory past the thumbnail", pointsPast, false},
      {"a type whose size is unknown", unknownType, false},
      {"bytes after the thumbnail", trailing, false},
      {"a byte of padding after the thumbnail", padded, true},
      {"bytes between the thumbnail's directory and its bytes", gap, false},
      {"nothing among them", b.Build(first, exif, {{0x0103, kShort, 1, b.U16(6)}}, jpeg), true},
  };
  for (const auto& c : cases) {
    Bytes bytes = c.built.bytes;
    EXPECT_TRUE(ExifForUpright(&bytes, 3, 5).thumbnailDropped) << c.name;
    EXPECT_EQ(Reader({bytes, false}).U32(c.built.link), 0u) << c.name;
    EXPECT_EQ(bytes.size(), c.cut ? c.built.thumbnailAt : c.built.bytes.size()) << c.name;
  }
}

// Upright already, no orientation, or directories that point outside the
// bytes: nothing outside them is read or written (AddressSanitizer and the
// unsigned-wrap check watch), and what cannot be found is left as it is.
TEST(ExifUpright, HostileStructuresChangeNothingTheyDoNotHold) {
  Builder b(true);
  const Built photo = b.Build({{0x0112, kShort, 1, b.U16(6)}, {0x011A, kRational, 1, b.Rational(1, 1)}},
                              {{0xA002, kShort, 1, b.U16(3)}}, {{0x0103, kShort, 1, b.U16(6)}}, "thumbnail");
  Bytes exifOutside = photo.bytes, linkOutside = photo.bytes, linkIntoHeader = photo.bytes, cutInLink = photo.bytes;
  exifOutside[photo.first[2] + 8] = 0x7F;  // the EXIF directory far past the end
  linkOutside[photo.link] = 0xFF;
  std::fill_n(linkIntoHeader.begin() + static_cast<ptrdiff_t>(photo.link), 4, 0);
  linkIntoHeader[photo.link + 3] = 2;
  cutInLink.resize(photo.link + 2);
  const struct {
    const char* name;
    Bytes exif;
    int orientation;  // what ExifForUpright finds: 1 when it changes nothing
    bool dropped;
  } cases[] = {
      {"upright", b.Build({{0x0112, kShort, 1, b.U16(1)}}, {{0xA002, kShort, 1, b.U16(3)}}).bytes, 1, false},
      {"no orientation", b.Build({{0x010F, kAscii, 4, "WZQ"}}, {{0xA002, kShort, 1, b.U16(3)}}).bytes, 1, false},
      {"empty", {}, 1, false},
      {"EXIF directory outside", exifOutside, 6, true},
      {"link outside", linkOutside, 6, false},
      {"link into the header", linkIntoHeader, 6, false},
      {"cut inside the link", cutInLink, 6, false},
  };
  for (const auto& c : cases) {
    Bytes exif = c.exif;
    const ExifUpright done = ExifForUpright(&exif, 7, 5);
    EXPECT_EQ(done.orientation, c.orientation) << c.name;
    EXPECT_EQ(done.thumbnailDropped, c.dropped) << c.name;
    if (c.orientation == 1) EXPECT_EQ(exif, c.exif) << c.name;
    EXPECT_EQ(FindExifOrientation(exif).value, 1) << c.name;
  }
  Bytes exif = exifOutside;
  ExifForUpright(&exif, 7, 5);
  EXPECT_EQ(Reader({exif, true}).Number(photo.exif[0]), 3u) << "a directory nothing points to is left alone";
  exif = photo.bytes;
  ExifForUpright(&exif, 7, 5);
  EXPECT_EQ(Reader({exif, true}).Number(photo.exif[0]), 7u) << "the same, pointed to";
}

}  // namespace
