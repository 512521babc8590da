// Integers in files: big-endian (PNG, JPEG, big-endian TIFF) and
// little-endian (GIF, BMP, RIFF, little-endian TIFF), read from bytes and
// written into them.
#pragma once

#include <cstdint>
#include <vector>

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// `value` as four big-endian bytes at `at`, or after the end of `out`.
inline void PutBe32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}
inline void AppendBe32(uint32_t value, std::vector<uint8_t>* out) {
  uint8_t bytes[4];
  PutBe32(bytes, value);
  out->insert(out->end(), bytes, bytes + 4);
}
