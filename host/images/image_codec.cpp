/*
 * Chooses who reads or writes an image. Decoding scans the container first, then looks up the
 * format's row: a reader there has the final word, and otherwise the system component is asked.
 * Encoding makes the same choice without a scan. Failures leave their reason in `why`.
 */
#include "host/images/image_codec.h"

#include <algorithm>

#include "host/images/container.h"
#include "host/images/format_table.h"

namespace {

// What the file says of itself, read before any decoder sees it: an
// empty, oversize, cut or broken file is refused here.
bool ScanFile(const ReadRequest& request, uint32_t largestSide, ContainerInfo* container, std::string* why) {
  if (request.size == 0) {
    *why = "the file is empty";
    return false;
  }
  if (request.size > 0xFFFFFFFFull) {
    *why = "the file is larger than 4 GB";
    return false;
  }
  *container = ScanContainer(request.data, request.size);
  // Size is judged before soundness, so a file that is both too large and cut is reported as too
  // large.
  if (container->sizeKnown && !CheckDecodedSize(container->width, container->height, request.maxPixels, why)) {
    return false;
  }
  if (container->sizeKnown && largestSide != 0 && std::max(container->width, container->height) > largestSide) {
    *why = kBeyondTheOutputsBound;  // the run names the output's bound
    return false;
  }
  if (container->soundness != Soundness::kWhole) {
    *why = container->problem;
    return false;
  }
  return true;
}

}  // namespace

std::string NotReadText(ImageFormat format) {
  const FormatRow* row = RowOf(format);
  if (!row) return "it is not an image this build can read (its bytes begin as no format qrlhost knows)";
  return std::string("it is ") + row->title + ", which this build reads only through " +
         (row->systemReader ? row->systemReader : "Windows' imaging component");
}

bool DecodeImage(SystemImaging* system, const ReadRequest& request, DecodedImage* decoded, std::string* why,
                 uint32_t largestSide) {
  if (!ScanFile(request, largestSide, &decoded->container, why)) return false;
  const FormatRow* row = RowOf(decoded->container.container);
  // The result is returned as it is: when the format's own reader fails, the system is not tried
  // as a second chance.
  if (row && row->reader) return row->reader(request, decoded, why);
  if (system && system->Read(request, decoded, why)) return true;
  // If the system tried the file and failed without setting notRead, its own words in `why` are
  // kept.
  if (!system || decoded->notRead) {
    decoded->notRead = row != nullptr;  // bytes of no known format are no image at all: a failure
    *why = NotReadText(decoded->container.container);
  }
  return false;
}

bool EncodeImage(SystemImaging* system, const WriteRequest& request, std::vector<uint8_t>* bytes,
                 EncodeFindings* findings, std::string* why) {
  const FormatRow* row = RowOf(request.options.format);
  if (row && row->writer) return row->writer(request, bytes, findings, why);
  // A known format still needs an output extension in its row to be written through the system.
  if (!row || row->outputExtensions.empty() || !system) {
    *why = std::string("this build writes no ") + FormatTitle(request.options.format) + " files";
    return false;
  }
  return system->Write(request, bytes, why);
}
