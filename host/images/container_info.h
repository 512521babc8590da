// What an image file says about itself before any pixel is decoded: its
// format, its size as the header claims it, its depth and frame count,
// whether it is whole, and the metadata it carries, as the container scan
// (host/images/container.h) finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/images/image_format.h"

// kTooLarge: whole, perhaps, but holding more than the host reads (the
// compressed metadata of a PNG beyond kMaxInflatedMetadata).
enum class Soundness { kWhole, kTruncated, kCorrupt, kTooLarge };

// Kinds of metadata, as bits, for saying which were kept.
enum MetadataKind : unsigned {
  kColourProfile = 1u << 0,
  kExif = 1u << 1,
  kXmp = 1u << 2,
  kText = 1u << 3,  // PNG text chunks, JPEG and GIF comments
  kIptc = 1u << 4,  // IPTC (JPEG APP13 Photoshop resources, PNG "Raw profile type iptc")
  kColourInfo = 1u << 5,  // PNG gAMA, cHRM, sRGB (colour description other than a profile)
  kOtherChunks = 1u << 6,  // other PNG chunks that still describe the picture (bKGD, safe-to-copy ones)
};

// Bounds of what the scan reads and carries of one file's metadata.
// Compressed PNG chunks (zTXt, compressed iTXt, iCCP) are inflated by the
// scan itself, at most this much in all: a file whose compressed metadata
// inflates to more is refused (kTooLarge) before any decoder sees it.
constexpr size_t kMaxInflatedMetadata = size_t{16} << 20;
// Text pieces (PNG text chunks, JPEG and GIF comments) and other PNG chunks
// carried into the output: at most this many of each and this many bytes
// of each in all; the rest is left out (Metadata::partial says so). Empty
// comments are not carried at all.
constexpr size_t kMaxCarriedPieces = 1024;
constexpr size_t kMaxCarriedBytes = size_t{16} << 20;

// How large a pixel is, exactly as the file said it. A file that says
// nothing has kNone; one that gives only the pixels' shape (JFIF units 0,
// PNG pHYs unit 0) has kAspect with the two numbers of the ratio.
struct Resolution {
  enum class Unit { kNone, kAspect, kPerInch, kPerCentimetre, kPerMetre };
  Unit unit = Unit::kNone;
  double x = 0;  // pixels per unit across (kAspect: the ratio's horizontal number)
  double y = 0;  // and down
};

struct Metadata {
  unsigned kinds = 0;                           // what the file has, MetadataKind bits
  std::vector<uint8_t> icc;                     // the profile, where the file holds it uncompressed
  std::vector<uint8_t> pngIccChunk;             // a PNG's iCCP chunk data (name, method, compressed profile)
  std::vector<uint8_t> exif;                    // EXIF as a TIFF structure ("II*\0..." or "MM\0*...")
  std::string xmp;                              // the XMP packet
  std::vector<std::vector<uint8_t>> pngText;    // whole tEXt, zTXt and iTXt chunks: type, then data
  std::vector<std::string> comments;            // JPEG COM segments and GIF comment extensions
  std::vector<uint8_t> photoshop;               // a JPEG's APP13 data after "Photoshop 3.0\0" (8BIM resources)
  std::vector<uint8_t> iptc;                    // IPTC-IIM records (the 8BIM 0x0404 resource, or a PNG raw profile)
  std::vector<std::vector<uint8_t>> pngChunks;  // other PNG ancillary chunks kept as they were: type, then data
                                                // (gAMA, cHRM, sRGB, cICP; bKGD as an 8-bit RGB output needs it;
                                                // unknown safe-to-copy chunks)
  // The container's own rotation and mirror (an AVIF's irot and imir, which
  // every viewer applies) as the EXIF orientation that shows the same, 1 to
  // 8; 0 where the format has none, and the EXIF's orientation is the one.
  int containerOrientation = 0;
  unsigned partial = 0;  // kinds of which pieces were left out, beyond kMaxCarriedPieces or kMaxCarriedBytes
  // Kinds the file holds that are not what they claim, left out: an EXIF
  // that is no TIFF structure, a colour profile shorter than its 128-byte
  // header or of another size than the header says, one of a JPEG's
  // pieces missing. Not in `kinds`.
  unsigned broken = 0;
};

// Pixels of a picture, rows [top, bottom) from the top and columns
// [first, end).
struct PixelBlock {
  uint32_t top, bottom, first, end;
};

struct ContainerInfo {
  Container container = Container::kUnknown;
  bool sizeKnown = false;
  uint32_t width = 0;   // the largest area the file claims (for GIF, the screen
  uint32_t height = 0;  // or the largest frame)
  int bitsPerChannel = 8;
  uint32_t frames = 1;  // frames or pages
  Soundness soundness = Soundness::kWhole;
  std::string problem;  // why it is not whole, in words ("the file is truncated")
  std::vector<PixelBlock> unsetPixels;  // RLE BMP: pixels its codes leave unset (jumps, rows ended early)
  std::string variant;  // TIFF: the first page's layout in words ("24 bits a pixel (3 samples of 8 bits, RGB), LZW")
  Resolution resolution;  // as the file states it, where the scan reads it
  Metadata metadata;
};
