// The container scan of JPEG: its segments, the frame, the APP segments that
// carry metadata, and comments.
#include "host/images/container_parts.h"

#include <map>
#include <vector>

#include "host/images/jpeg_segments.h"
#include "host/images/tiff_reader.h"

namespace container_scan {
namespace {

constexpr char kJpegXmpHeader[] = "http://ns.adobe.com/xap/1.0/";  // with its zero, 29 bytes
constexpr char kIccHeader[] = "ICC_PROFILE";                       // with its zero, 12 bytes

constexpr char kPhotoshopHeader[] = "Photoshop 3.0";               // with its zero, 14 bytes

// Each branch wants both the marker and the signature at the start of the body, so an APP segment
// of another kind falls through and changes nothing. ICC pieces and APP13 data are only gathered
// here, since both may span segments; ScanJpeg finishes them after its walk.
void ScanJpegApp(uint8_t marker, const uint8_t* body, size_t length, ContainerInfo* info,
                 std::map<int, std::vector<uint8_t>>* iccPieces, Carried* comments, bool* sawJfif) {
  Metadata* metadata = &info->metadata;
  // Twelve bytes are the least that hold the unit at offset 7 and the two densities at 8 and 10.
  // Once one such segment is seen, a later JFIF segment matches no branch, so the first one's
  // density stands.
  if (marker == 0xE0 && !*sawJfif && StartsWith(body, length, "JFIF", 5) && length >= 12) {
    *sawJfif = true;
    const uint16_t x = Be16(body + 8), y = Be16(body + 10);
    static const Resolution::Unit kUnits[] = {Resolution::Unit::kAspect, Resolution::Unit::kPerInch,
                                              Resolution::Unit::kPerCentimetre};
    // Units 0 to 2 index the table. A larger unit or a zero density leaves the resolution at
    // kNone, yet sawJfif is already set, so EXIF is not asked either.
    if (x > 0 && y > 0 && body[7] < 3) info->resolution = {kUnits[body[7]], double(x), double(y)};
  } else if (marker == 0xE1 && StartsWith(body, length, kExifHeader, 6)) {
    TakeExif(metadata, body + 6, length - 6);
  } else if (marker == 0xE1 && StartsWith(body, length, kJpegXmpHeader, sizeof kJpegXmpHeader)) {
    metadata->kinds |= kXmp;
    // This replaces what is there, so of several XMP segments with this header the last one stays.
    metadata->xmp.assign(reinterpret_cast<const char*>(body) + sizeof kJpegXmpHeader, length - sizeof kJpegXmpHeader);
  } else if (marker == 0xE2 && StartsWith(body, length, kIccHeader, sizeof kIccHeader) &&
             length >= sizeof kIccHeader + 2) {
    // The first byte is the piece's number and the map's key, which puts segments stored out of
    // order into sequence. The stored vector begins with the count byte for JoinedProfile to
    // check, and a number that comes twice keeps its later piece.
    const uint8_t* piece = body + sizeof kIccHeader;
    (*iccPieces)[piece[0]] = {piece[1]};  // the count of pieces, then the piece
    (*iccPieces)[piece[0]].insert((*iccPieces)[piece[0]].end(), piece + 2, body + length);
  } else if (marker == 0xED && StartsWith(body, length, kPhotoshopHeader, sizeof kPhotoshopHeader)) {
    // Resources too many for one segment continue in the next.
    metadata->photoshop.insert(metadata->photoshop.end(), body + sizeof kPhotoshopHeader, body + length);
  } else if (marker == 0xFE && length > 0 && Room(comments, length, kText, metadata)) {
    metadata->comments.emplace_back(reinterpret_cast<const char*>(body), length);
  }
}

// A profile's pieces (APP2 segments numbered 1 to their count) joined; empty
// where one is missing or they disagree on the count.
std::vector<uint8_t> JoinedProfile(const std::map<int, std::vector<uint8_t>>& pieces) {
  // `pieces` must not be empty, because its first element is read for the count.
  std::vector<uint8_t> profile;
  int number = 0;
  for (const auto& piece : pieces) {
    // Keys come in ascending order, so they must run 1, 2, 3 without a gap: with pieces 1 and 3,
    // the second step compares 3 with 2 and gives up. A piece numbered 0 fails at once.
    if (piece.first != ++number || piece.second[0] != pieces.begin()->second[0]) return {};
    profile.insert(profile.end(), piece.second.begin() + 1, piece.second.end());
  }
  // Pieces missing at the end leave no gap to notice: 1 and 2 of a stated 3 reach here with number
  // 2 and are refused.
  if (number != pieces.begin()->second[0]) return {};
  return profile;
}

}  // namespace

void ScanJpeg(const uint8_t* data, size_t size, ContainerInfo* info) {
  std::map<int, std::vector<uint8_t>> iccPieces;
  Carried comments;
  bool sawFrame = false, sawJfif = false;
  JpegSegments segments(data, size, /*lenient=*/false);
  JpegSegment segment;
  while (segments.Next(&segment)) {
    const uint8_t marker = segment.marker;
    // C4, C8 and CC lie within the range of frame markers but start no frame (Huffman tables, a
    // reserved code and arithmetic conditioning).
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && segment.length >= 5) {
      sawFrame = true;
      info->bitsPerChannel = segment.body[0];
      // The frame stores its height before its width, after the one byte of precision; Claim takes
      // the width first.
      Claim(info, Be16(segment.body + 3), Be16(segment.body + 1));
    } else if (marker >= 0xE0 || marker == 0xFE) {
      ScanJpegApp(marker, segment.body, segment.length, info, &iccPieces, &comments, &sawJfif);
    }
  }
  // The walk's outcome is read once Next has given up. The cases that return leave the gathered
  // ICC pieces unjoined and the IPTC unread.
  switch (segments.end()) {
    case JpegWalkEnd::kCutShort: return Truncated(info);
    case JpegWalkEnd::kMarkerMissing:
      return Fault(info, Soundness::kCorrupt, "the file is corrupt (a JPEG marker is missing)");
    case JpegWalkEnd::kImpossibleLength:
      return Fault(info, Soundness::kCorrupt, "the file is corrupt (a segment length is impossible)");
    case JpegWalkEnd::kEndOfImage:
      // With no frame the fault is recorded but the function goes on, so the metadata is still
      // taken.
      if (!sawFrame) Fault(info, Soundness::kCorrupt, "the file is corrupt (no image in it)");
      break;
  }
  Metadata& metadata = info->metadata;
  if (!iccPieces.empty()) TakeProfile(&metadata, JoinedProfile(iccPieces));
  // IPTC is looked for after the walk, when the data of all the APP13 segments has been joined,
  // because a resource may begin in one segment and end in the next.
  if (IptcFromPhotoshop(metadata.photoshop.data(), metadata.photoshop.size(), &metadata.iptc)) metadata.kinds |= kIptc;
  // Without JFIF's density, a camera's file states its resolution in EXIF.
  if (!sawJfif && !metadata.exif.empty()) info->resolution = ExifResolution(metadata.exif);
}

}  // namespace container_scan
