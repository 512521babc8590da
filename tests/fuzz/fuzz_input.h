// Reading a fuzzer's input as a fixed sequence of fields.
//
// Each target lays its fields out in a documented order, so that a seed file
// can be written by hand (see make_seeds.py). A field that runs past the end
// of the input reads as zero bytes; whatever is left after the fields is the
// target's free-form tail (file bytes, edit text, row pixels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct FuzzInput {
  const uint8_t* data;
  size_t size;
  size_t at;
};

inline FuzzInput MakeFuzzInput(const uint8_t* data, size_t size) { return {data, size, 0}; }

inline uint8_t TakeByte(FuzzInput* in) {
  if (in->at >= in->size) return 0;
  return in->data[in->at++];
}

// Four bytes, little-endian, as a signed 32-bit integer (any of the 2^32 values).
inline int32_t TakeInt32(FuzzInput* in) {
  uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i) v |= static_cast<uint32_t>(TakeByte(in)) << (8 * i);
  return static_cast<int32_t>(v);
}

// What is left of the input, at most `limit` bytes; the caller copies it.
inline size_t RestSize(const FuzzInput& in, size_t limit) {
  const size_t rest = in.at < in.size ? in.size - in.at : 0;
  return rest < limit ? rest : limit;
}
inline const uint8_t* RestData(const FuzzInput& in) { return in.data + (in.at < in.size ? in.at : in.size); }

// A small deterministic generator for bulk content (the host's pixels, a
// surface line's previous bytes) derived from one seed field.
inline uint32_t NextNoise(uint32_t* state) {
  uint32_t x = *state ? *state : 0x9E3779B9u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// Stops the run with a report that libFuzzer treats as a crash.
#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) {                                                              \
      fprintf(stderr, "check failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                       \
    }                                                                                \
  } while (0)
