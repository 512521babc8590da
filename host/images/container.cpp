#include "host/images/container.h"

#include <cstring>

#include "host/images/container_parts.h"
#include "host/images/tiff_reader.h"

using namespace container_scan;

ContainerInfo ScanContainer(const uint8_t* data, size_t size) {
  ContainerInfo info;
  if (StartsWith(data, size, kPngSignature, 8)) {
    info.container = Container::kPng;
    ScanPng(data, size, &info);
  } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    info.container = Container::kJpeg;
    ScanJpeg(data, size, &info);
  } else if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
    info.container = Container::kGif;
    ScanGif(data, size, &info);
  } else if (StartsWith(data, size, "BM", 2)) {
    info.container = Container::kBmp;
    ScanBmp(data, size, &info);
  } else if (IsTiff(data, size)) {
    info.container = Container::kTiff;
    ScanTiff(data, size, &info);
  } else if (StartsWith(data, size, "RIFF", 4) && size >= 12 && memcmp(data + 8, "WEBP", 4) == 0) {
    info.container = Container::kWebp;
    ScanWebp(data, size, &info);
  } else if (IsAvif(data, size)) {
    info.container = Container::kAvif;
    ScanAvif(data, size, &info);
  }
  return info;
}
