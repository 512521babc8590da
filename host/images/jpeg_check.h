// What a JPEG's segments say of its image data, from one walk over them
// before anything is decoded: a file cut short and closed with an
// end-of-image marker is well formed as a list of segments, and a
// progressive file may hold thousands of scans, each of which a decoder
// reads in full; both are found here before the picture is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

// Scans a JPEG is read with at most, as libjpeg-turbo's own tools limit
// them (djpeg -maxscans, TurboJPEG's scan limit): a real progressive file
// has about ten, and each scan costs a pass over every block of its
// components.
constexpr uint32_t kMaxJpegScans = 500;

// The work of a file's scans is bounded too: each scan visits every block
// of its components, so the blocks all scans visit are at most this many
// times the frame's blocks (libjpeg's own progressive files visit them
// about six times, 4:4:4 or 4:2:0) — unless they are no more than
// kJpegScanWorkFloor in all (about a second's decoding), which small
// pictures of many scans stay within.
constexpr uint64_t kMaxJpegScanPasses = 32;
constexpr uint64_t kJpegScanWorkFloor = uint64_t{1} << 26;

struct JpegDataAccount {
  // The least number of bits the frame's scans take, from its header: every
  // 8 × 8 block of a sequential Huffman-coded frame takes at least two (a DC
  // code and an end-of-block code), every block of a progressive one at
  // least one (its first DC scan). Zero for frames coded otherwise
  // (arithmetic, lossless, hierarchical), which are not judged.
  uint64_t leastBits = 0;
  uint64_t dataBytes = 0;  // bytes of entropy-coded data after the scan headers
  uint32_t scans = 0;      // start-of-scan segments
  uint64_t frameBlocks = 0;  // the 8 × 8 blocks of the frame's components
  uint64_t scanBlocks = 0;   // the blocks the scans visit, each scan those of its components
  // Whether the scans leave a coefficient undelivered: a component without
  // its DC or an AC band, or a band's low bits never refined (a progressive
  // file cut after a scan and closed again). Lossless and hierarchical
  // frames are not judged.
  bool scansMissing = false;
};

// One walk over the segments, as a decoder takes them (bytes between
// segments are skipped, as libjpeg skips them); stops at the end-of-image
// marker or where a segment runs past the end.
JpegDataAccount AccountJpegData(const uint8_t* data, size_t size);

// Whether the data is too short for the frame: a few hundred bytes cannot
// hold 16000 × 16000 pixels.
inline bool JpegDataTooShort(const JpegDataAccount& account) { return account.leastBits > 8 * account.dataBytes; }

// Whether the scans visit more blocks than the bounds above allow.
inline bool JpegScanWorkTooLarge(const JpegDataAccount& account) {
  const uint64_t passes = kMaxJpegScanPasses * account.frameBlocks;
  return account.scanBlocks > (passes > kJpegScanWorkFloor ? passes : kJpegScanWorkFloor);
}
