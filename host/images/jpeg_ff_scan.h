// The search for the next 0xFF in a JPEG's bytes, which every walk over
// entropy-coded data makes once for each stuffed byte and marker: a word at
// a time, inline, rather than a library call for each (under some C
// runtimes a byte at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The first 0xFF at or after `at` and before `end`, or `end` (also when
// `at` is past it): eight bytes at a time, a byte's low seven bits plus one
// carrying into its high bit (never into the next byte) exactly where they
// are all ones.
inline size_t NextJpegFF(const uint8_t* data, size_t at, size_t end) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kLows = 0x7F7F7F7F7F7F7F7Fu, kHighs = 0x8080808080808080u;
  for (; at < end && end - at >= 8; at += 8) {
    uint64_t word;
    memcpy(&word, data + at, 8);
    if ((((word & kLows) + kOnes) & word & kHighs) == 0) continue;
    for (size_t k = 0; k < 8; ++k) {
      if (data[at + k] == 0xFF) return at + k;
    }
  }
  while (at < end && data[at] != 0xFF) ++at;
  return at < end ? at : end;
}
