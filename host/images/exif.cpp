#include "host/images/exif.h"

#include <algorithm>
#include <utility>

#include "host/images/byte_order.h"

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kXResolutionTag = 0x011A;
constexpr uint16_t kYResolutionTag = 0x011B;
constexpr uint16_t kStripOffsetsTag = 0x0111;
constexpr uint16_t kStripByteCountsTag = 0x0117;
constexpr uint16_t kThumbnailOffsetTag = 0x0201;  // JPEGInterchangeFormat
constexpr uint16_t kThumbnailLengthTag = 0x0202;  // JPEGInterchangeFormatLength
constexpr uint16_t kExifDirectoryTag = 0x8769;
constexpr uint16_t kGpsDirectoryTag = 0x8825;
constexpr uint16_t kInteroperabilityTag = 0xA005;
constexpr uint16_t kPixelXDimensionTag = 0xA002;
constexpr uint16_t kPixelYDimensionTag = 0xA003;
constexpr uint16_t kShortType = 3;
constexpr uint16_t kLongType = 4;
constexpr uint16_t kIfdType = 13;
constexpr size_t kEntrySize = 12;

// The structure's bytes in its byte order. Positions are 64-bit and every
// check is written as a subtraction from the size that cannot wrap, so that
// no offset or count read from the bytes reaches past their end. Writes go
// through Edit, which the structure follows (it keeps the vector, not a
// copy of it).
class Structure {
 public:
  explicit Structure(const std::vector<uint8_t>& bytes) : bytes_(bytes), big_(bytes.size() >= 2 && bytes[0] == 'M') {}

  // Whether the header is a TIFF one ("II", 42, or "MM", 42, and the first
  // directory's offset).
  bool Valid() const {
    if (!Has(0, 8)) return false;
    const bool little = bytes_[0] == 'I' && bytes_[1] == 'I';
    const bool big = bytes_[0] == 'M' && bytes_[1] == 'M';
    return (little || big) && U16(2) == 42;
  }
  bool big() const { return big_; }
  uint64_t size() const { return bytes_.size(); }
  bool Has(uint64_t at, uint64_t length) const { return at <= bytes_.size() && length <= bytes_.size() - at; }

  // Callers check Has(at, 2) or Has(at, 4) first.
  uint32_t U16(uint64_t at) const { return big_ ? Be16(&bytes_[at]) : Le16(&bytes_[at]); }
  uint32_t U32(uint64_t at) const { return big_ ? Be32(&bytes_[at]) : Le32(&bytes_[at]); }

  // Whether a directory may start at `ifd`: past the header, its count in
  // the bytes. 0 stands for no directory throughout.
  bool Directory(uint64_t ifd) const { return ifd >= 8 && Has(ifd, 2); }

  // The entries of the directory at `ifd` that lie whole in the bytes, in
  // order, up to the first that does not.
  std::vector<uint64_t> Entries(uint64_t ifd) const {
    std::vector<uint64_t> entries;
    if (!Directory(ifd)) return entries;
    const uint32_t count = U16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t entry = ifd + 2 + kEntrySize * i;
      if (!Has(entry, kEntrySize)) break;
      entries.push_back(entry);
    }
    return entries;
  }
  // Where the offset of the next directory sits, or 0 when it is outside.
  uint64_t NextLink(uint64_t ifd) const {
    if (!Directory(ifd)) return 0;
    const uint64_t at = ifd + 2 + kEntrySize * U16(ifd);
    return Has(at, 4) ? at : 0;
  }
  uint32_t Tag(uint64_t entry) const { return U16(entry); }
  uint32_t Type(uint64_t entry) const { return U16(entry + 2); }
  uint32_t Count(uint64_t entry) const { return U32(entry + 4); }

  // Bytes of one value of a type; 0 for a type this reader does not know.
  static uint64_t TypeSize(uint32_t type) {
    static const uint8_t kSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < sizeof kSize ? kSize[type] : 0;
  }
  // The bytes an entry's values take (0 for an unknown type), and where.
  uint64_t ValuesLength(uint64_t entry) const { return TypeSize(Type(entry)) * Count(entry); }
  uint64_t ValuesAt(uint64_t entry) const { return ValuesLength(entry) <= 4 ? entry + 8 : U32(entry + 8); }

  // Value `index` of a SHORT or LONG entry; false when it is none.
  bool Number(uint64_t entry, uint32_t index, uint32_t* value) const {
    const uint32_t type = Type(entry);
    if ((type != kShortType && type != kLongType) || index >= Count(entry)) return false;
    const uint64_t at = ValuesAt(entry) + TypeSize(type) * index;
    if (!Has(at, TypeSize(type))) return false;
    *value = type == kShortType ? U16(at) : U32(at);
    return true;
  }
  // The directory a pointer entry (LONG or IFD, one value) names; 0 when
  // the entry is none or the directory is not in the bytes.
  uint64_t Pointed(uint64_t entry) const {
    const uint32_t type = Type(entry);
    if ((type != kLongType && type != kIfdType) || Count(entry) != 1) return 0;
    const uint32_t ifd = U32(entry + 8);
    return Directory(ifd) ? ifd : 0;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  bool big_;
};

// Changes to the bytes a Structure reads, in its byte order; the caller has
// checked with the Structure that they lie in them.
class Edit {
 public:
  Edit(std::vector<uint8_t>* bytes, const Structure& tiff) : bytes_(*bytes), big_(tiff.big()) {}
  void Put16(uint64_t at, uint32_t value) {
    bytes_[at] = static_cast<uint8_t>(big_ ? value >> 8 : value);
    bytes_[at + 1] = static_cast<uint8_t>(big_ ? value : value >> 8);
  }
  void Put32(uint64_t at, uint32_t value) {
    Put16(at + (big_ ? 0 : 2), value >> 16);
    Put16(at + (big_ ? 2 : 0), value & 0xFFFF);
  }
  void Swap(uint64_t a, uint64_t b, size_t length) {
    const auto at = [&](uint64_t offset) { return bytes_.begin() + static_cast<ptrdiff_t>(offset); };
    std::swap_ranges(at(a), at(a + length), at(b));
  }
  void Cut(uint64_t at) { bytes_.resize(static_cast<size_t>(at)); }

 private:
  std::vector<uint8_t>& bytes_;
  bool big_;
};

uint64_t FindEntry(const Structure& tiff, uint64_t ifd, uint32_t tag) {
  for (const uint64_t entry : tiff.Entries(ifd)) {
    if (tiff.Tag(entry) == tag) return entry;
  }
  return 0;
}

// The directory that the pointer entry `tag` of directory `ifd` names, or 0.
uint64_t SubDirectory(const Structure& tiff, uint64_t ifd, uint32_t tag) {
  const uint64_t entry = FindEntry(tiff, ifd, tag);
  return entry ? tiff.Pointed(entry) : 0;
}

// A PixelXDimension or PixelYDimension entry set to `value`: a SHORT where
// it fits, a LONG (in the same four bytes) where it does not.
void SetDimension(const Structure& tiff, Edit* edit, uint64_t entry, uint32_t value) {
  const uint32_t type = tiff.Type(entry);
  if ((type != kShortType && type != kLongType) || tiff.Count(entry) != 1) return;
  if (type == kShortType && value <= 0xFFFF) {
    edit->Put16(entry + 8, value);
    return;
  }
  edit->Put16(entry + 2, kLongType);
  edit->Put32(entry + 8, value);
}

// Byte ranges of the structure: where each starts, and where it ends.
using Spans = std::vector<std::pair<uint64_t, uint64_t>>;

// The directory at `ifd` (entries and link) and every value it keeps
// outside its entries; false when an entry's type is unknown, so that what
// it points to cannot be told.
bool AddDirectory(const Structure& tiff, uint64_t ifd, Spans* spans) {
  if (!tiff.Directory(ifd)) return true;
  spans->push_back({ifd, ifd + 2 + kEntrySize * tiff.U16(ifd) + 4});
  for (const uint64_t entry : tiff.Entries(ifd)) {
    const uint64_t length = tiff.ValuesLength(entry);
    if (length == 0 && tiff.Count(entry) != 0) return false;
    if (length > 4) spans->push_back({tiff.ValuesAt(entry), tiff.ValuesAt(entry) + length});
  }
  return true;
}

// The thumbnail's bytes (a JPEG, or strips) that its directory at `ifd`
// names.
void AddThumbnail(const Structure& tiff, uint64_t ifd, Spans* spans) {
  const auto pieces = [&](uint32_t offsetTag, uint32_t lengthTag) {
    const uint64_t offsets = FindEntry(tiff, ifd, offsetTag), lengths = FindEntry(tiff, ifd, lengthTag);
    uint32_t offset = 0, length = 0;
    for (uint32_t i = 0; offsets && lengths && tiff.Number(offsets, i, &offset) && tiff.Number(lengths, i, &length); ++i) {
      spans->push_back({offset, static_cast<uint64_t>(offset) + length});
    }
  };
  pieces(kThumbnailOffsetTag, kThumbnailLengthTag);
  pieces(kStripOffsetsTag, kStripByteCountsTag);
}

// Whether `spans` cover every byte from `from` to `to`, but for the byte or
// so of word alignment that writers leave between values.
bool Cover(Spans spans, uint64_t from, uint64_t to) {
  constexpr uint64_t kAlignment = 3;
  std::sort(spans.begin(), spans.end());
  uint64_t covered = from;
  for (const auto& span : spans) {
    if (span.second <= covered) continue;
    if (span.first > covered + kAlignment) break;
    covered = span.second;
  }
  return covered + kAlignment >= to;
}

// The thumbnail's directory unlinked from the first, and its bytes cut off
// where they end the structure: when all it keeps (the first directory, the
// EXIF, GPS and interoperability directories and their values) lies before
// them, and the thumbnail's directory, values and bytes fill all that
// follows. False when there was no thumbnail's directory.
bool DropThumbnail(const Structure& tiff, Edit* edit, uint64_t first) {
  const uint64_t link = tiff.NextLink(first);
  if (link == 0) return false;
  const uint64_t thumbnail = tiff.U32(link);
  if (!tiff.Directory(thumbnail)) return false;
  edit->Put32(link, 0);
  const uint64_t exifIfd = SubDirectory(tiff, first, kExifDirectoryTag);
  Spans kept, dropped;
  for (const uint64_t ifd : {first, exifIfd, SubDirectory(tiff, first, kGpsDirectoryTag),
                             SubDirectory(tiff, exifIfd, kInteroperabilityTag)}) {
    if (!AddDirectory(tiff, ifd, &kept)) return true;
  }
  for (const auto& span : kept) {
    if (span.second > thumbnail) return true;
  }
  if (!AddDirectory(tiff, thumbnail, &dropped)) return true;
  AddThumbnail(tiff, thumbnail, &dropped);
  if (Cover(dropped, thumbnail, tiff.size())) edit->Cut(thumbnail);
  return true;
}

}  // namespace

ExifOrientationTag FindExifOrientation(const std::vector<uint8_t>& exif) {
  ExifOrientationTag tag;
  const Structure tiff(exif);
  if (!tiff.Valid()) return tag;
  for (const uint64_t entry : tiff.Entries(tiff.U32(4))) {
    if (tiff.Tag(entry) != kOrientationTag) continue;
    // One value, which sits in the entry itself (two would too).
    if (tiff.Type(entry) != kShortType || tiff.Count(entry) < 1 || tiff.Count(entry) > 2) return tag;
    const int value = static_cast<int>(tiff.U16(entry + 8));
    if (value < 1 || value > 8) return tag;
    tag.found = true;
    tag.offset = static_cast<size_t>(entry + 8);
    tag.value = value;
    return tag;
  }
  return tag;
}

bool MarkExifUpright(std::vector<uint8_t>* exif) {
  const ExifOrientationTag tag = FindExifOrientation(*exif);
  if (!tag.found) return false;
  Edit(exif, Structure(*exif)).Put16(tag.offset, 1);
  return true;
}

ExifUpright ExifForUpright(std::vector<uint8_t>* exif, uint32_t width, uint32_t height) {
  ExifUpright done;
  const ExifOrientationTag tag = FindExifOrientation(*exif);
  if (!tag.found || tag.value == 1) return done;
  done.orientation = tag.value;
  MarkExifUpright(exif);
  const Structure tiff(*exif);
  Edit edit(exif, tiff);
  const uint64_t first = tiff.U32(4);
  for (const uint64_t entry : tiff.Entries(SubDirectory(tiff, first, kExifDirectoryTag))) {
    if (tiff.Tag(entry) == kPixelXDimensionTag) SetDimension(tiff, &edit, entry, width);
    if (tiff.Tag(entry) == kPixelYDimensionTag) SetDimension(tiff, &edit, entry, height);
  }
  if (tag.value >= 5) {
    const uint64_t x = FindEntry(tiff, first, kXResolutionTag), y = FindEntry(tiff, first, kYResolutionTag);
    if (x && y) edit.Swap(x + 2, y + 2, kEntrySize - 2);
  }
  done.thumbnailDropped = DropThumbnail(tiff, &edit, first);
  return done;
}
