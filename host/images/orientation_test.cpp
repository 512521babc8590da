#include "host/images/orientation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// An EXIF TIFF structure in either byte order: the header, then the first
// directory with the given entries (tag, type, count, value as the four
// bytes of the value field, in the structure's order), then `tail`.
struct Entry {
  uint16_t tag, type;
  uint32_t count;
  uint32_t value;  // a SHORT sits in the field's first two bytes
};

Bytes Exif(bool bigEndian, const std::vector<Entry>& entries, const Bytes& tail = {}) {
  Bytes out;
  const auto u16 = [&](uint32_t v) {
    if (bigEndian) out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
    else out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  const auto u32 = [&](uint32_t v) {
    if (bigEndian) u16(v >> 16), u16(v & 0xFFFF);
    else u16(v & 0xFFFF), u16(v >> 16);
  };
  const uint8_t order = bigEndian ? 'M' : 'I';
  out.insert(out.end(), {order, order});
  u16(42);
  u32(8);
  u16(static_cast<uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    u16(e.tag), u16(e.type), u32(e.count);
    if (e.type == 3) u16(e.value), u16(0);
    else u32(e.value);
  }
  u32(0);  // no next directory
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

const Entry kMake = {0x010F, 2, 4, 0x414243};
const Entry kXResolution = {0x011A, 5, 1, 0x40};

TEST(Orientation, IsReadInBothByteOrdersWhereverItSitsInTheFirstDirectory) {
  for (bool big : {false, true}) {
    for (int value = 1; value <= 8; ++value) {
      const Bytes exif = Exif(big, {kMake, {0x0112, 3, 1, uint32_t(value)}, kXResolution}, {1, 2, 3, 4});
      const ExifOrientationTag tag = FindExifOrientation(exif);
      EXPECT_TRUE(tag.found) << big << " " << value;
      EXPECT_EQ(tag.value, value) << big;
      EXPECT_EQ(tag.offset, 8u + 2 + 12 + 8) << "the second entry's value field";
    }
  }
}

TEST(Orientation, HostileOrOddStructuresGiveNoOrientation) {
  Bytes pointsOut = Exif(false, {{0x0112, 3, 1, 6}});
  pointsOut[4] = 0xF0;  // the directory's offset far beyond the end
  Bytes pointsAtEnd = Exif(true, {{0x0112, 3, 1, 6}});
  pointsAtEnd[7] = static_cast<uint8_t>(pointsAtEnd.size() - 1);
  Bytes manyEntries = Exif(false, {kMake});
  manyEntries[8] = 0xFF, manyEntries[9] = 0xFF;  // 65535 entries in a few bytes
  Bytes cutEntry = Exif(false, {kMake, {0x0112, 3, 1, 6}});
  cutEntry.resize(8 + 2 + 12 + 9);  // the orientation entry cut in its value
  Bytes wrongMagic = Exif(false, {{0x0112, 3, 1, 6}});
  wrongMagic[2] = 43;
  const struct {
    const char* name;
    Bytes exif;
  } cases[] = {
      {"empty", {}},
      {"header only", {'I', 'I', 42, 0}},
      {"no byte order", Bytes{'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0}},
      {"not 42", wrongMagic},
      {"directory beyond the end", pointsOut},
      {"directory at the last byte", pointsAtEnd},
      {"more entries than bytes", manyEntries},
      {"entry cut short", cutEntry},
      {"a count and 0 of its entry's 12 bytes", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0}},
      {"a count and 1 of its entry's 12 bytes", Bytes{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01}},
      {"no orientation entry", Exif(true, {kMake, kXResolution})},
      {"a LONG instead of a SHORT", Exif(false, {{0x0112, 4, 1, 6}})},
      {"count 0", Exif(false, {{0x0112, 3, 0, 6}})},
      {"value 0", Exif(true, {{0x0112, 3, 1, 0}})},
      {"value 9", Exif(false, {{0x0112, 3, 1, 9}})},
  };
  for (const auto& c : cases) {
    const ExifOrientationTag tag = FindExifOrientation(c.exif);
    EXPECT_FALSE(tag.found) << c.name;
    EXPECT_EQ(tag.value, 1) << c.name;
    Bytes copy = c.exif;
    EXPECT_FALSE(MarkExifUpright(&copy)) << c.name;
    EXPECT_EQ(copy, c.exif) << c.name << ": nothing may change";
  }
}

// The scan keeps a file's last EXIF in the vector that held the one before:
// a 10-byte EXIF after a longer one whose bytes 10 to 21 are an
// orientation-6 entry is no orientation, and nothing is marked.
TEST(Orientation, OnlyTheBytesGivenAreReadEvenWhereTheVectorHoldsMore) {
  Bytes exif = Exif(false, {{0x0112, 3, 1, 6}, kMake});
  exif.resize(10);  // the capacity, and the entry's bytes in it, stay
  EXPECT_FALSE(FindExifOrientation(exif).found);
  EXPECT_FALSE(MarkExifUpright(&exif));
}

TEST(Orientation, MarkingUprightChangesTheTwoBytesOfTheValueOnly) {
  for (bool big : {false, true}) {
    const Bytes before = Exif(big, {kMake, {0x0112, 3, 1, 6}, kXResolution}, {9, 8, 7});
    Bytes after = before;
    ASSERT_TRUE(MarkExifUpright(&after));
    EXPECT_EQ(FindExifOrientation(after).value, 1);
    EXPECT_EQ(after, Exif(big, {kMake, {0x0112, 3, 1, 1}, kXResolution}, {9, 8, 7})) << big;
  }
}

// A stored 5 × 3 picture whose every pixel differs; for each orientation,
// where a viewer shows its stored top-left and top-right corners, from the
// standard's words (orientation 6: "the 0th row is the visual right-hand
// side, the 0th column the visual top").
TEST(Orientation, AllEightTurnThePictureAsAViewerShowsIt) {
  Image stored;
  ResizeImage(&stored, 5, 3);
  AddAlphaPlane(&stored);
  for (size_t i = 0; i < stored.Pixels(); ++i) {
    stored.bgr[3 * i] = static_cast<uint8_t>(i);
    stored.alpha[i] = static_cast<uint8_t>(100 + i);  // turned with its pixel
  }
  enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
  const struct {
    int orientation;
    Corner topLeftGoes, topRightGoes;
  } cases[] = {
      {1, kTopLeft, kTopRight},    {2, kTopRight, kTopLeft},    {3, kBottomRight, kBottomLeft},
      {4, kBottomLeft, kBottomRight}, {5, kTopLeft, kBottomLeft}, {6, kTopRight, kBottomRight},
      {7, kBottomRight, kTopRight}, {8, kBottomLeft, kTopLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    const Image shown = Oriented(stored, c.orientation);
    const bool swapped = c.orientation >= 5;
    ASSERT_EQ(shown.width, swapped ? 3 : 5);
    ASSERT_EQ(shown.height, swapped ? 5 : 3);
    const auto at = [&](Corner corner) {
      const int x = (corner == kTopRight || corner == kBottomRight) ? shown.width - 1 : 0;
      const int y = (corner == kBottomLeft || corner == kBottomRight) ? shown.height - 1 : 0;
      return shown.bgr[3 * (static_cast<size_t>(y) * shown.width + x)];
    };
    EXPECT_EQ(at(c.topLeftGoes), 0) << "stored (0, 0)";
    EXPECT_EQ(at(c.topRightGoes), 4) << "stored (4, 0)";
    std::set<uint8_t> values;
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        const size_t at = static_cast<size_t>(y) * shown.width + x;
        const uint8_t v = shown.bgr[3 * at];
        values.insert(v);
        EXPECT_EQ(shown.alpha[at], 100 + v) << "the alpha plane turns with the colours";
        int32_t sx, sy;
        OrientedSource(c.orientation, 5, 3, x, y, &sx, &sy);
        EXPECT_EQ(v, sy * 5 + sx) << "OrientedSource agrees at " << x << "," << y;
      }
    }
    EXPECT_EQ(values.size(), 15u) << "every stored pixel shown once";
  }
}

TEST(Orientation, TurningUprightSwapsTheResolutionAndMarksTheMetadata) {
  Image image;
  ResizeImage(&image, 4, 2);
  Resolution resolution{Resolution::Unit::kPerInch, 300, 72};
  Metadata metadata;
  metadata.exif = Exif(true, {{0x0112, 3, 1, 6}});
  metadata.xmp = "<rdf:Description tiff:Orientation=\"6\"/><tiff:Orientation>6</tiff:Orientation>";
  EXPECT_EQ(TurnUpright(&image, &resolution, &metadata), "turned upright (EXIF orientation 6)");
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(resolution.x, 72);
  EXPECT_EQ(resolution.y, 300);
  EXPECT_EQ(FindExifOrientation(metadata.exif).value, 1);
  EXPECT_EQ(metadata.xmp, "<rdf:Description tiff:Orientation=\"1\"/><tiff:Orientation>1</tiff:Orientation>");

  // Upright already, or nothing to go by: the picture stays as it is.
  for (const Bytes& exif : {Exif(false, {{0x0112, 3, 1, 1}}), Bytes{}, Exif(false, {kMake})}) {
    Image same;
    ResizeImage(&same, 4, 2);
    Resolution r{Resolution::Unit::kPerInch, 300, 72};
    Metadata m;
    m.exif = exif;
    EXPECT_EQ(TurnUpright(&same, &r, &m), "");
    EXPECT_EQ(same.width, 4);
    EXPECT_EQ(r.x, 300);
    EXPECT_EQ(m.exif, exif);
  }
  // 3 keeps the sides and the resolution.
  Image half;
  ResizeImage(&half, 4, 2);
  Resolution r{Resolution::Unit::kPerInch, 300, 72};
  Metadata m;
  m.exif = Exif(false, {{0x0112, 3, 1, 3}});
  EXPECT_EQ(TurnUpright(&half, &r, &m), "turned upright (EXIF orientation 3)");
  EXPECT_EQ(half.width, 4);
  EXPECT_EQ(r.x, 300);
}

// The EXIF that goes with the turned picture: its size, and the thumbnail
// (stored as the picture was) left out, which the note says.
TEST(Orientation, TurningUprightGivesTheExifTheTurnedSizeAndDropsTheThumbnail) {
  for (bool big : {false, true}) {
    Image image;
    ResizeImage(&image, 4, 2);
    Resolution resolution{Resolution::Unit::kPerInch, 300, 72};
    Metadata metadata;
    // The EXIF directory at 8 + 2 + 2 × 12 + 4 = 38, with the stored size;
    // the thumbnail's directory after it, at 38 + 2 + 2 × 12 + 4 = 68.
    metadata.exif = Exif(big, {{0x0112, 3, 1, 6}, {0x8769, 4, 1, 38}},
                         Exif(big, {{0xA002, 3, 1, 4}, {0xA003, 4, 1, 2}}, Exif(big, {{0x0103, 3, 1, 6}})));
    metadata.exif.erase(metadata.exif.begin() + 38, metadata.exif.begin() + 38 + 8);  // the tail's own headers
    metadata.exif.erase(metadata.exif.begin() + 68, metadata.exif.begin() + 68 + 8);
    metadata.exif[big ? 37 : 34] = 68;                                                  // the link to the thumbnail
    EXPECT_EQ(TurnUpright(&image, &resolution, &metadata),
              "turned upright (EXIF orientation 6); its EXIF thumbnail left out");
    const Bytes want = Exif(big, {{0x0112, 3, 1, 1}, {0x8769, 4, 1, 38}},
                            Exif(big, {{0xA002, 3, 1, 2}, {0xA003, 4, 1, 4}}));
    Bytes wantWithoutHeader = want;
    wantWithoutHeader.erase(wantWithoutHeader.begin() + 38, wantWithoutHeader.begin() + 38 + 8);
    EXPECT_EQ(metadata.exif, wantWithoutHeader) << big << ": orientation 1, 2 × 4, no thumbnail";
  }
}

}  // namespace

