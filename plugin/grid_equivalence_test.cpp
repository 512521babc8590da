// The row painter against the per-pixel rule: for every case the painted row
// must be byte for byte what painting each pixel that IsGridPixel selects
// gives, and no byte outside the row may change. Every case runs on each
// path of the dense rows: the SSE2 baseline always, the others where this
// processor has them (skipped, and saying so, where it has not).
#include "plugin/grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Test names and messages show a path by its name. (At global scope, where
// GoogleTest's printer finds it beside the enum.)
static void PrintTo(GridPath path, std::ostream* os) { *os << GridPathName(path); }

namespace {

// Guard bytes before the row and after it (the row buffer's 100 spare bytes
// and more).
constexpr size_t kFront = 17;
constexpr size_t kBack = 140;
// Where a row starts by default, past a 64-byte boundary: an odd place, as
// nothing in the painter may rely on alignment.
constexpr size_t kOddStart = 17;

// Colour bytes below 0x80 and background bytes at 0x80 or above: every
// painted byte differs from what was there, so any pixel painted wrongly or
// with a misplaced byte shows up in the comparison.
constexpr uint8_t BackgroundByte(size_t i) { return static_cast<uint8_t>(0x80 | ((i * 37 + 11) & 0x7F)); }

class RowPair {
 public:
  // A row `width` pixels wide that starts `start` bytes (0..63) past a
  // 64-byte boundary, with its guard bytes.
  RowPair(int32_t width, size_t start = kOddStart)
      : width_(width),
        size_(kFront + 3 * static_cast<size_t>(width) + kBack),
        background_(size_),
        referenceStorage_(size_ + 64),
        paintedStorage_(size_ + 64),
        reference_(Place(&referenceStorage_, start)),
        painted_(Place(&paintedStorage_, start)) {
    for (size_t i = 0; i < size_; ++i) background_[i] = BackgroundByte(i);
  }

  // Paints row y both ways over the same background, the painter's way on
  // the given path. Returns the first byte offset (from the start of the
  // row) where the two differ, or -1.
  int64_t FirstDifference(GridPath path, int32_t y, const FilterSettings& s) {
    memcpy(reference_, background_.data(), size_);
    memcpy(painted_, background_.data(), size_);
    uint8_t* row = reference_ + kFront;
    for (int32_t x = 0; x < width_; ++x) {
      if (!IsGridPixel(x, y, s)) continue;
      row[3 * x] = static_cast<uint8_t>(s.blue);
      row[3 * x + 1] = static_cast<uint8_t>(s.green);
      row[3 * x + 2] = static_cast<uint8_t>(s.red);
    }
    PaintGridRowOn(path, painted_ + kFront, width_, y, s);
    if (memcmp(reference_, painted_, size_) == 0) return -1;
    for (size_t i = 0; i < size_; ++i) {
      if (reference_[i] != painted_[i]) return static_cast<int64_t>(i) - static_cast<int64_t>(kFront);
    }
    return -1;
  }

  // The pixel at a byte offset, for messages (negative: before the row).
  static int64_t PixelOf(int64_t offset) { return offset < 0 ? -1 : offset / 3; }

 private:
  // The guard bytes' start in `storage`, such that the row starts `start`
  // bytes past a 64-byte boundary.
  static uint8_t* Place(std::vector<uint8_t>* storage, size_t start) {
    const uintptr_t row = reinterpret_cast<uintptr_t>(storage->data()) + kFront;
    return storage->data() + (start + 64 - row % 64) % 64;
  }

  int32_t width_;
  size_t size_;
  std::vector<uint8_t> background_;
  std::vector<uint8_t> referenceStorage_;
  std::vector<uint8_t> paintedStorage_;
  uint8_t* reference_;
  uint8_t* painted_;
};

FilterSettings Settings(int32_t cellWidth, int32_t cellHeight, int32_t dotted) {
  return {0x31, 0x52, 0x73, cellWidth, cellHeight, dotted};
}

std::string PathName(GridPath path) { return GridPathName(path); }

// Called from a fixture's SetUp: skips the test, saying why, where this
// processor lacks the path.
void SkipUnlessAvailable(GridPath path) {
  if (!GridPathAvailable(path)) {
    GTEST_SKIP() << "this processor has no " << PathName(path) << "; that path cannot run here";
  }
}

// Every width from 0 to 70 (the widest vectors come three to 32 pixels, so
// this covers one whole period with every remainder after it, and two), every
// row of an image up to 40 rows high (a row depends only on its own y, so
// rows 0..39 cover every height up to 40), and both spacings from -5 to 40, 0
// included. One test per path and cellWidth, so that the cases run in
// parallel.
constexpr int32_t kFirstSpacing = -5;
constexpr int32_t kLastSpacing = 40;
constexpr int32_t kMaxWidth = 70;
constexpr int32_t kRows = 40;

class GridEquivalence : public ::testing::TestWithParam<std::tuple<GridPath, int32_t>> {
 protected:
  void SetUp() override { SkipUnlessAvailable(path()); }
  GridPath path() const { return std::get<0>(GetParam()); }
  int32_t cellWidth() const { return std::get<1>(GetParam()); }
};

void CheckAllSmallCases(GridPath path, int32_t cellWidth, const int32_t* dottedValues, size_t dottedCount) {
  int failures = 0;
  for (int32_t width = 0; width <= kMaxWidth; ++width) {
    RowPair pair(width);
    for (size_t d = 0; d < dottedCount; ++d) {
      for (int32_t cellHeight = kFirstSpacing; cellHeight <= kLastSpacing; ++cellHeight) {
        const FilterSettings s = Settings(cellWidth, cellHeight, dottedValues[d]);
        for (int32_t y = 0; y < kRows; ++y) {
          const int64_t at = pair.FirstDifference(path, y, s);
          if (at < 0) continue;
          ADD_FAILURE() << PathName(path) << ", width " << width << ", row " << y << ", cellWidth " << cellWidth
                        << ", cellHeight " << cellHeight << ", dotted " << dottedValues[d] << ": byte " << at
                        << " (pixel " << RowPair::PixelOf(at) << ") differs from the per-pixel rule";
          if (++failures >= 10) return;
        }
      }
    }
  }
}

TEST_P(GridEquivalence, SolidAndDottedMatchThePerPixelRule) {
  const int32_t dotted[] = {0, 1};
  CheckAllSmallCases(path(), cellWidth(), dotted, 2);
}

TEST_P(GridEquivalence, AnyNonzeroDottedValueMatchesThePerPixelRule) {
  const int32_t dotted[] = {7, -1};
  CheckAllSmallCases(path(), cellWidth(), dotted, 2);
}

constexpr GridPath kPaths[] = {GridPath::kSse2, GridPath::kAvx2};

INSTANTIATE_TEST_SUITE_P(PathsAndCellWidths, GridEquivalence,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::Range(kFirstSpacing, kLastSpacing + 1)),
                         [](const ::testing::TestParamInfo<std::tuple<GridPath, int32_t>>& info) {
                           const int32_t v = std::get<1>(info.param);
                           return PathName(std::get<0>(info.param)) + "_" + (v < 0 ? "minus" : "") +
                                  std::to_string(v < 0 ? -v : v);
                         });

class GridEquivalenceLarge : public ::testing::TestWithParam<GridPath> {
 protected:
  void SetUp() override { SkipUnlessAvailable(GetParam()); }
};

// Spacings a file may hold, beyond what the dialog writes.
constexpr int32_t kEdgeSpacings[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, -2, -1, 0, 1, 2,
                                     3, 16, 256, 65536, 1 << 30};

TEST_P(GridEquivalenceLarge, RandomRowsMatchThePerPixelRule) {
  const GridPath path = GetParam();
  std::mt19937 random(20240611u);
  std::uniform_int_distribution<int32_t> anyInt(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> smallSpacing(-40, 300);
  std::uniform_int_distribution<int32_t> edgeIndex(0, static_cast<int32_t>(std::size(kEdgeSpacings)) - 1);
  std::uniform_int_distribution<int32_t> kind(0, 9);
  std::uniform_int_distribution<int32_t> widthChoice(0, 5);
  std::uniform_int_distribution<int32_t> smallY(0, 5000);
  std::uniform_int_distribution<size_t> anyStart(0, 63);

  auto spacing = [&]() {
    const int32_t k = kind(random);
    if (k < 6) return smallSpacing(random);
    if (k < 9) return kEdgeSpacings[edgeIndex(random)];
    return anyInt(random);
  };
  auto width = [&]() {
    switch (widthChoice(random)) {
      case 0: return 1;
      case 1: return 2 * std::uniform_int_distribution<int32_t>(0, 2000)(random) + 1;  // odd
      case 2: return 16 * std::uniform_int_distribution<int32_t>(1, 300)(random) + widthChoice(random) - 2;
      case 3: return 1920;
      default: return std::uniform_int_distribution<int32_t>(1, 9000)(random);
    }
  };
  const int32_t dottedValues[] = {0, 0, 0, 1, 1, 1, 7, -1, INT32_MIN, INT32_MAX};
  std::uniform_int_distribution<int32_t> dottedIndex(0, static_cast<int32_t>(std::size(dottedValues)) - 1);

  int failures = 0;
  for (int i = 0; i < 3000 && failures < 10; ++i) {
    FilterSettings s = {anyInt(random), anyInt(random), anyInt(random), spacing(), spacing(),
                        dottedValues[dottedIndex(random)]};
    const int32_t w = width();
    // Mostly rows of real images, some near the top of the range (odd and
    // even), where x + y no longer fits in a signed 32-bit integer.
    const int32_t y = kind(random) < 8 ? smallY(random) : INT32_MAX - smallY(random);
    const size_t start = anyStart(random);
    RowPair pair(w, start);
    const int64_t at = pair.FirstDifference(path, y, s);
    if (at < 0) continue;
    ++failures;
    ADD_FAILURE() << PathName(path) << ", width " << w << " starting " << start << " bytes past a boundary, row " << y
                  << ", cellWidth " << s.cellWidth << ", cellHeight " << s.cellHeight << ", dotted " << s.dotted
                  << ": byte " << at << " (pixel " << RowPair::PixelOf(at) << ") differs from the per-pixel rule";
  }
}

// The dense rows (every pixel, every other pixel of either parity) are
// painted with vectors, the first unaligned and the rest from a vector
// boundary on: every width up to 70 starting at every place relative to a
// 32-byte boundary.
TEST_P(GridEquivalenceLarge, DenseRowsAtEveryStart) {
  const GridPath path = GetParam();
  struct Case {
    const char* name;
    FilterSettings settings;
    int32_t y;
  } const cases[] = {
      {"every pixel", Settings(16, 16, 0), 0},
      {"odd pixels, a dotted line row", Settings(16, 16, 1), 0},
      {"even pixels, a dotted line row", Settings(1, 1, 1), 1},
      {"even pixels, solid columns two apart", Settings(2, 3, 0), 1},
  };
  int failures = 0;
  for (size_t start = 0; start < 32; ++start) {
    for (int32_t width = 0; width <= kMaxWidth; ++width) {
      RowPair pair(width, start);
      for (const auto& c : cases) {
        const int64_t at = pair.FirstDifference(path, c.y, c.settings);
        if (at < 0) continue;
        ADD_FAILURE() << PathName(path) << ", " << c.name << ", width " << width << " starting " << start
                      << " bytes past a boundary: byte " << at << " (pixel " << RowPair::PixelOf(at)
                      << ") differs from the per-pixel rule";
        if (++failures >= 10) return;
      }
    }
  }
}

// Named large cases: the extreme spacings on long rows in both modes, with
// rows on and off the horizontal lines.
TEST_P(GridEquivalenceLarge, ExtremeSpacingsOnLongRows) {
  const GridPath path = GetParam();
  struct Case {
    int32_t width;
    int32_t cellWidth;
    int32_t cellHeight;
  } const cases[] = {
      {1, INT32_MIN, INT32_MIN}, {1, INT32_MAX, 3},       {2047, INT32_MIN, 5},   {2047, INT32_MAX, 5},
      {4099, INT32_MIN + 1, 7},  {4099, 1, INT32_MAX},    {4099, -1, INT32_MIN},  {8192, 2, 2},
      {8191, 16, 16},            {8193, -16, -16},        {8193, 3, 0},           {8192, 0, 0},
      {1920, 7, 2},              {1919, 2, 16},           {33, 16, 16},           {4096, 4, 4},
  };
  const int32_t dotted[] = {0, 1};
  const int32_t rows[] = {0, 1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 31, 32, 33, 4096, INT32_MAX - 1, INT32_MAX};
  for (const auto& c : cases) {
    RowPair pair(c.width);
    for (int32_t d : dotted) {
      for (int32_t y : rows) {
        const FilterSettings s = Settings(c.cellWidth, c.cellHeight, d);
        const int64_t at = pair.FirstDifference(path, y, s);
        EXPECT_LT(at, 0) << PathName(path) << ", width " << c.width << ", row " << y << ", cellWidth " << c.cellWidth
                         << ", cellHeight " << c.cellHeight << ", dotted " << d << ": byte " << at << " (pixel "
                         << RowPair::PixelOf(at) << ") differs from the per-pixel rule";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, GridEquivalenceLarge, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<GridPath>& info) { return PathName(info.param); });

}  // namespace
