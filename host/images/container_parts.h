// What the container scan's readers of each format share: how a fault and
// a claimed size are recorded, the bounds on the metadata carried, and each
// format's signature and scanner (host/images/container_FORMAT.cpp). Only
// the scan's own files and the format table, which names them, include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/images/byte_order.h"
#include "host/images/container_info.h"

namespace container_scan {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr char kExifHeader[] = "Exif\0\0";

// Whether the bytes begin with `prefix` (`length` bytes of it).
bool StartsWith(const uint8_t* data, size_t size, const char* prefix, size_t length);

// Records why the file is not whole; the first fault found is the one
// reported.
void Fault(ContainerInfo* info, Soundness soundness, const std::string& why);

// The fault of a file that ends too soon.
void Truncated(ContainerInfo* info);

// A size the file claims for its picture; the largest area is kept.
void Claim(ContainerInfo* info, uint32_t width, uint32_t height);

// What one file has carried so far of a kind that comes in many pieces.
struct Carried {
  size_t pieces = 0;
  size_t bytes = 0;
};

// Whether one more piece of `size` bytes of `kind` is carried; when the
// bounds are reached it is not, and the metadata says that part was left.
bool Room(Carried* carried, size_t size, MetadataKind kind, Metadata* metadata);

// The EXIF structure (after a JPEG's "Exif\0\0", where a writer kept it)
// and a colour profile, each kept where it is what it claims (a TIFF
// header; a profile's header and the size it gives) and otherwise left out
// as `broken`.
void TakeExif(Metadata* metadata, const uint8_t* data, size_t size);
void TakeProfile(Metadata* metadata, std::vector<uint8_t> profile);
bool ProfileWhole(const std::vector<uint8_t>& profile);

// The IPTC records (resource 0x0404) among Photoshop's image resources.
bool IptcFromPhotoshop(const uint8_t* data, size_t size, std::vector<uint8_t>* iptc);

// Whether the bytes begin as each format's files do (container_signatures.cpp).
bool IsPng(const uint8_t* data, size_t size);
bool IsJpeg(const uint8_t* data, size_t size);
bool IsGif(const uint8_t* data, size_t size);
bool IsBmp(const uint8_t* data, size_t size);
bool IsTiffFile(const uint8_t* data, size_t size);
bool IsWebp(const uint8_t* data, size_t size);
bool IsAvif(const uint8_t* data, size_t size);
bool IsHeif(const uint8_t* data, size_t size);

// Each format's scan of a file whose signature ScanContainer has matched.
void ScanPng(const uint8_t* data, size_t size, ContainerInfo* info);
void ScanJpeg(const uint8_t* data, size_t size, ContainerInfo* info);
void ScanGif(const uint8_t* data, size_t size, ContainerInfo* info);
void ScanWebp(const uint8_t* data, size_t size, ContainerInfo* info);
void ScanBmp(const uint8_t* data, size_t size, ContainerInfo* info);
void ScanTiff(const uint8_t* data, size_t size, ContainerInfo* info);
void ScanAvif(const uint8_t* data, size_t size, ContainerInfo* info);

}  // namespace container_scan
