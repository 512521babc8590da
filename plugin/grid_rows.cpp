#include "plugin/grid_rows.h"

#include <cstdint>
#include <cstring>

// One body serves every vector width. GCC's vector extensions give `&`, `|`
// and `~` on a vector of bytes of any size, and the body is always inlined
// into one small function per width; the AVX2 functions carry a target
// attribute of their own, so that only they are compiled for AVX2 and the
// rest of the plug-in stays baseline x86-64.
//
// A period of three vectors is a whole number of pixels (3 bytes) and of
// pixel pairs (6 bytes), so vector j of every period has the same colour
// bytes and the same keep mask: they are loaded once per row and stay in
// registers.
//
// The row is painted from its right end to its left. The host's reader has
// just copied it into the buffer from left to right, through a first-level
// cache smaller than the row and its source together (32 KiB here, 48 KiB of
// traffic for an 8192-pixel row), so what is still there is the buffer's
// right end. Starting there uses those lines before they go, and leaves the
// left end, where the host's writer starts reading, the most recently used.
// Measured under Wine on this machine, both orders side by side in one
// process, right to left saved several per cent of the whole filter's time
// on a 16 x 16 grid (docs/performance.md).
//
// The buffer need not start on a vector boundary (under Wine it is 16 bytes
// off one), and a 32-byte access that crosses a cache line costs two, so the
// last vector of the row is done unaligned and everything before it from the
// last vector boundary down; the first bytes are covered by one vector that
// starts exactly at the start of the row. Filling or blending a byte twice
// gives what doing it once gives, so the overlaps at both ends are harmless;
// nothing outside the row is read or written, and no byte-by-byte head or
// tail is needed.

namespace {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint8_t Bytes32 __attribute__((vector_size(32)));

// The same vectors at any address. Loads and stores through these stay in
// vector registers; through memcpy GCC moved some SSE2 vectors as pairs of
// 8-byte words, five stores where three do.
template <typename Vector>
struct Unaligned;
template <>
struct Unaligned<Bytes16> {
  typedef uint8_t Type __attribute__((vector_size(16), aligned(1), may_alias));
};
template <>
struct Unaligned<Bytes32> {
  typedef uint8_t Type __attribute__((vector_size(32), aligned(1), may_alias));
};

static_assert(kColourTableBytes % 24 == 0, "the colour table is made of 24-byte runs");
static_assert(kColourTableBytes >= 3 * kWidestVectorBytes + 2, "a period must fit in the colour table at any start");

// 0x00 on the bytes of even pixels, 0xFF on those of odd ones: the keep mask
// of a blend that paints the even pixels. Read from byte 3 on, it is the mask
// of one that paints the odd pixels.
struct KeepTable {
  // A period of the widest vectors, read from as far in as 3 (the odd
  // pixels' mask) + 5 (a place in the 6-byte period).
  uint8_t bytes[3 * kWidestVectorBytes + 3 + 5];
};

constexpr KeepTable MakeKeepTable() {
  KeepTable table = {};
  for (size_t i = 0; i < sizeof table.bytes; ++i) table.bytes[i] = (i / 3) % 2 == 0 ? 0x00 : 0xFF;
  return table;
}

constexpr KeepTable kKeepTable = MakeKeepTable();

template <typename Vector>
__attribute__((always_inline)) inline void LoadVector(Vector* v, const uint8_t* p) {
  *v = *reinterpret_cast<const typename Unaligned<Vector>::Type*>(p);
}

template <typename Vector>
__attribute__((always_inline)) inline void StoreVector(uint8_t* p, const Vector& v) {
  *reinterpret_cast<typename Unaligned<Vector>::Type*>(p) = v;
}

// One vector of the row at p: the colour where `keep` is 0x00, the row's own
// bytes where it is 0xFF (a fill has no keep mask and reads nothing). `paint`
// is already zero where the row keeps its bytes.
template <typename Vector, bool kBlend>
__attribute__((always_inline)) inline void PaintVector(uint8_t* p, const Vector& paint, const Vector& keep) {
  Vector v = paint;
  if (kBlend) {
    Vector old;
    LoadVector(&old, p);
    v = (old & keep) | paint;
  }
  StoreVector(p, v);
}

// The vector at byte `at` of the row, the colour and mask taken from their
// tables at that byte's place in their periods (3 and 6 bytes).
template <typename Vector, bool kBlend>
__attribute__((always_inline)) inline void PaintVectorAt(uint8_t* row, size_t at, const uint8_t* colour,
                                                         const uint8_t* keep) {
  Vector paint, mask = {};
  LoadVector(&paint, colour + at % 3);
  if (kBlend) {
    LoadVector(&mask, keep + at % 6);
    paint &= ~mask;
  }
  PaintVector<Vector, kBlend>(row + at, paint, mask);
}

// Bytes [0, n) of the row, n >= sizeof(Vector), right to left. `keep` is
// the keep mask for byte 0 of the row (unused by a fill).
template <typename Vector, bool kBlend>
__attribute__((always_inline)) inline void PaintDenseRow(uint8_t* row, size_t n, const uint8_t* colour,
                                                          const uint8_t* keep) {
  constexpr size_t kVector = sizeof(Vector);
  constexpr size_t kPeriod = 3 * kVector;
  const size_t end = n - (reinterpret_cast<uintptr_t>(row) + n) % kVector;  // the last boundary
  if (end != n) PaintVectorAt<Vector, kBlend>(row, n - kVector, colour, keep);
  // Vector j of a period that ends at `end` starts at end - kPeriod +
  // j * kVector, and end - kPeriod has the same place in the colour's and
  // the mask's periods as `end`.
  Vector paint[3];
  Vector mask[3] = {};
  for (size_t j = 0; j < 3; ++j) {
    LoadVector(&paint[j], colour + end % 3 + j * kVector);
    if (kBlend) {
      LoadVector(&mask[j], keep + end % 6 + j * kVector);
      paint[j] &= ~mask[j];
    }
  }
  size_t i = end;  // everything from i on is painted
  for (; i >= kPeriod; i -= kPeriod) {
    PaintVector<Vector, kBlend>(row + i - kVector, paint[2], mask[2]);
    PaintVector<Vector, kBlend>(row + i - 2 * kVector, paint[1], mask[1]);
    PaintVector<Vector, kBlend>(row + i - 3 * kVector, paint[0], mask[0]);
  }
  for (size_t j = 2; i >= kVector; i -= kVector, --j) {
    PaintVector<Vector, kBlend>(row + i - kVector, paint[j], mask[j]);
  }
  if (i > 0) PaintVectorAt<Vector, kBlend>(row, 0, colour, keep);
}

const uint8_t* KeepMask(uint32_t phase) { return kKeepTable.bytes + 3 * phase; }

}  // namespace

void MakeColourTable(const uint8_t (&colour)[3], uint8_t (&table)[kColourTableBytes]) {
  // Three 8-byte words hold eight whole pixels; the table is made of such runs.
  const uint64_t c = colour[0] | static_cast<uint64_t>(colour[1]) << 8 | static_cast<uint64_t>(colour[2]) << 16;
  const uint64_t words[3] = {
      c | c << 24 | c << 48,                // b g r b g r b g
      c >> 16 | c << 8 | c << 32 | c << 56,  // r b g r b g r b
      c >> 8 | c << 16 | c << 40,            // g r b g r b g r
  };
  for (size_t i = 0; i < kColourTableBytes; i += sizeof words) memcpy(table + i, words, sizeof words);
}

void FillRowSse2(uint8_t* row, size_t n, const uint8_t (&table)[kColourTableBytes]) {
  PaintDenseRow<Bytes16, false>(row, n, table, nullptr);
}

void BlendAlternateSse2(uint8_t* row, size_t n, uint32_t phase, const uint8_t (&table)[kColourTableBytes]) {
  PaintDenseRow<Bytes16, true>(row, n, table, KeepMask(phase));
}

__attribute__((target("avx2"))) void FillRowAvx2(uint8_t* row, size_t n, const uint8_t (&table)[kColourTableBytes]) {
  PaintDenseRow<Bytes32, false>(row, n, table, nullptr);
}

__attribute__((target("avx2"))) void BlendAlternateAvx2(uint8_t* row, size_t n, uint32_t phase,
                                                        const uint8_t (&table)[kColourTableBytes]) {
  PaintDenseRow<Bytes32, true>(row, n, table, KeepMask(phase));
}
