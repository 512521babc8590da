// JPEG files written byte by byte, for the native tests and the Windows
// test programs alike (no libjpeg): what an encoder would not write.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace test_jpeg {

using Bytes = std::vector<uint8_t>;

// Bits into bytes as a scan's data holds them: most significant first, a
// 0xFF followed by a stuffed zero, the last byte padded with ones.
class ScanBits {
 public:
  void Put(uint32_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) {
      current_ = static_cast<uint8_t>(current_ << 1 | ((value >> bit) & 1));
      if (++filled_ == 8) Flush();
    }
  }
  Bytes Finish() {
    while (filled_ != 0) Put(1, 1);
    return std::move(bytes_);
  }

 private:
  void Flush() {
    bytes_.push_back(current_);
    if (current_ == 0xFF) bytes_.push_back(0x00);
    current_ = 0, filled_ = 0;
  }
  Bytes bytes_;
  uint8_t current_ = 0;
  int filled_ = 0;
};

inline void Segment(Bytes* jpeg, uint8_t marker, const Bytes& body) {
  jpeg->insert(jpeg->end(), {0xFF, marker, static_cast<uint8_t>((body.size() + 2) >> 8),
                             static_cast<uint8_t>(body.size() + 2)});
  jpeg->insert(jpeg->end(), body.begin(), body.end());
}

// A grey progressive JPEG of side × side pixels, every block flat mid-grey:
// one DC scan (every difference zero), then `acScans` identical scans of
// the AC coefficients 1..63 that say nothing but end-of-band runs (the
// longest the format has, 32767 blocks each). Each scan costs a decoder a
// pass over every block; the file is about a tenth of a byte per block and
// 20 bytes per AC scan.
inline Bytes ProgressiveOfEobRuns(uint16_t side, int acScans) {
  Bytes jpeg = {0xFF, 0xD8};
  Bytes quant = {0x00};
  quant.resize(65, 1);
  Segment(&jpeg, 0xDB, quant);
  Segment(&jpeg, 0xC2, {8, static_cast<uint8_t>(side >> 8), static_cast<uint8_t>(side), static_cast<uint8_t>(side >> 8),
                        static_cast<uint8_t>(side), 1, 1, 0x11, 0});
  // DC: one symbol, category 0, coded "0". AC: the fifteen end-of-band
  // symbols (runs of 2^r blocks, r = 0..14), four bits each, symbol r coded r.
  Bytes dc = {0x00, 1};
  dc.resize(17, 0);
  dc.push_back(0x00);
  Segment(&jpeg, 0xC4, dc);
  Bytes ac = {0x10, 0, 0, 0, 15};
  ac.resize(17, 0);
  for (uint8_t r = 0; r < 15; ++r) ac.push_back(static_cast<uint8_t>(r << 4));
  Segment(&jpeg, 0xC4, ac);
  const uint64_t blocks = static_cast<uint64_t>((side + 7) / 8) * ((side + 7) / 8);
  ScanBits dcBits;
  for (uint64_t b = 0; b < blocks; ++b) dcBits.Put(0, 1);
  Segment(&jpeg, 0xDA, {1, 1, 0x00, 0, 0, 0});
  const Bytes dcData = dcBits.Finish();
  jpeg.insert(jpeg.end(), dcData.begin(), dcData.end());
  ScanBits acBits;
  for (uint64_t left = blocks; left > 0;) {
    const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(left, 32767));
    int r = 0;
    while ((2u << r) <= run) ++r;
    acBits.Put(static_cast<uint32_t>(r), 4);
    acBits.Put(run - (1u << r), r);
    left -= run;
  }
  const Bytes acData = acBits.Finish();
  for (int scan = 0; scan < acScans; ++scan) {
    Segment(&jpeg, 0xDA, {1, 1, 0x00, 1, 63, 0});
    jpeg.insert(jpeg.end(), acData.begin(), acData.end());
  }
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

}  // namespace test_jpeg
