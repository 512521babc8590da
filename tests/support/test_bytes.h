// Byte builders for the tests that make their own files: numbers in either
// byte order, CRC-32 and Adler-32, stored (uncompressed) zlib streams and PNG
// chunks; and a RIFF's chunk names read back. Portable and header-only, for
// the native tests and the Windows test programs alike; written out here
// rather than taken from the code under test, so that a fault there cannot
// hide in the fixtures.
//
// Bytes are held in std::string (a chunk's type and text read as they are
// written); AsBytes turns them into the vectors the host's functions take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_bytes {

inline std::string Be16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

inline std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string Le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

inline std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// CRC-32 as PNG and zlib use it (reflected polynomial 0xEDB88320).
inline uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    crc ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

inline uint32_t Adler32(const std::string& bytes) {
  uint32_t a = 1;
  uint32_t b = 0;
  for (const char c : bytes) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// A zlib stream of `raw` in stored deflate blocks of at most 65535 bytes (one
// empty block for no bytes), as zlib's level 0 writes it.
inline std::string StoredZlib(const std::string& raw) {
  std::string zlib = "\x78\x01";
  size_t at = 0;
  do {
    const size_t block = raw.size() - at < 65535 ? raw.size() - at : 65535;
    zlib += static_cast<char>(at + block == raw.size() ? 1 : 0);
    zlib += Le16(static_cast<uint32_t>(block));
    zlib += Le16(static_cast<uint32_t>(~block & 0xFFFF));
    zlib += raw.substr(at, block);
    at += block;
  } while (at < raw.size());
  return zlib + Be32(Adler32(raw));
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// One PNG chunk: length, type, data and the CRC of type and data.
inline std::string PngChunk(const std::string& type, const std::string& data) {
  return Be32(static_cast<uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

// A colour profile as far as its header goes: `size` bytes (at least the
// header's 128), the first four giving that size, the rest `fill`.
inline std::string IccProfile(size_t size, char fill) {
  return Be32(static_cast<uint32_t>(size)) + std::string(size - 4, fill);
}

inline std::vector<uint8_t> AsBytes(const std::string& bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }

// The names of a RIFF's chunks, in order, read back from a file.
inline std::vector<std::string> RiffChunkNames(const std::vector<uint8_t>& file) {
  std::vector<std::string> names;
  for (size_t at = 12; at + 8 <= file.size();) {
    names.emplace_back(reinterpret_cast<const char*>(&file[at]), 4);
    const size_t length = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | static_cast<size_t>(file[at + 7]) << 24;
    at += 8 + length + (length & 1);
  }
  return names;
}

}  // namespace test_bytes
