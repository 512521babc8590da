#include "host/images/jpeg_ff_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Every start and end over short runs of the bytes nearest 0xFF in the
// word-at-a-time test (0x7F, 0xFE, 0x80, 0xEF, 0xF7, 0x00), with one or two
// 0xFF anywhere, across word boundaries and in the tail: always the first
// 0xFF at or after the start and before the end, or the end.
TEST(JpegFFScan, FindsTheFirstFFBetweenTheStartAndTheEnd) {
  const uint8_t near[] = {0x7F, 0xFE, 0x80, 0xEF, 0xF7, 0x00};
  for (size_t size = 0; size <= 26; ++size) {
    for (size_t first = 0; first <= size; ++first) {
      for (const size_t gap : {size_t{1}, size_t{7}, size_t{9}, size}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = near[(i * 5 + first) % 6];
        if (first < size) bytes[first] = 0xFF;  // first == size: none at all
        if (first + gap < size) bytes[first + gap] = 0xFF;
        for (size_t at = 0; at <= size + 1; ++at) {
          for (size_t end = 0; end <= size; ++end) {
            const size_t expected =
                at >= end ? end : static_cast<size_t>(std::find(bytes.begin() + at, bytes.begin() + end, 0xFF) - bytes.begin());
            ASSERT_EQ(NextJpegFF(bytes.data(), at, end), expected)
                << size << " bytes, 0xFF at " << first << " and " << first + gap << ", from " << at << " to " << end;
          }
        }
      }
    }
  }
}

}  // namespace
