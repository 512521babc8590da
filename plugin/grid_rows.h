// The dense rows of the grid at each vector width: every pixel of a row
// (FillRow...) and every other pixel (BlendAlternate...). Only the row painter
// (grid.cpp) calls these; it picks the width. Each function changes bytes
// [0, n) of the row it is given and nothing outside them, and needs n to be
// at least one vector (16 bytes for SSE2, 32 for AVX2).
#pragma once

#include <cstddef>
#include <cstdint>

// The line colour repeated: byte i is colour[i % 3]. Three vectors of the
// widest path and a run more, so that every vector of a period can be loaded
// from it starting at any place in the colour's own 3-byte period.
constexpr size_t kWidestVectorBytes = 32;
constexpr size_t kColourTableBytes = 3 * kWidestVectorBytes + 24;

// colour: blue, green, red.
void MakeColourTable(const uint8_t (&colour)[3], uint8_t (&table)[kColourTableBytes]);

// Every pixel of the row takes the colour. n >= 16.
void FillRowSse2(uint8_t* row, size_t n, const uint8_t (&table)[kColourTableBytes]);
// The pixels x with (x & 1) == phase take the colour, the others keep their
// bytes. n >= 16.
void BlendAlternateSse2(uint8_t* row, size_t n, uint32_t phase, const uint8_t (&table)[kColourTableBytes]);

// The same with 32-byte vectors, n >= 32; only where GridPathAvailable says
// AVX2 is there.
void FillRowAvx2(uint8_t* row, size_t n, const uint8_t (&table)[kColourTableBytes]);
void BlendAlternateAvx2(uint8_t* row, size_t n, uint32_t phase, const uint8_t (&table)[kColourTableBytes]);
