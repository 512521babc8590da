// The search for the next 0xFF in a JPEG's bytes, which every walk over
// entropy-coded data makes once for each stuffed byte and marker: inline,
// sixteen bytes at a time where the processor compares them at once (SSE2,
// every x86-64), eight at a time in a word otherwise, rather than a library
// call for each (under some C runtimes a byte at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first 0xFF at or after `at` and before `end`, or `end` (also when
// `at` is past it).
inline size_t NextJpegFF(const uint8_t* data, size_t at, size_t end) {
#if defined(__SSE2__)
  const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; at < end && end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ff)));
    if (found != 0) return at + static_cast<size_t>(__builtin_ctz(found));
  }
#endif
  // A byte's low seven bits plus one carry into its high bit (never into
  // the next byte) exactly where they are all ones.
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
