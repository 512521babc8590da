// For tests that need real compression (compressed PNG chunks, bombs): zlib's
// own deflate, at its best level.
#pragma once

#include <zlib.h>

#include <string>

namespace test_zlib {

// `text` as one zlib stream.
inline std::string Deflate(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 9);
  out.resize(size);
  return out;
}

}  // namespace test_zlib
