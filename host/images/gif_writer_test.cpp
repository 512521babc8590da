#include "host/images/gif_writer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/images/container.h"
#include "tests/support/gif_read_for_tests.h"
#include "tests/support/image_bgra.h"

namespace {

using Bytes = std::vector<uint8_t>;

using gif_read_for_tests::DecodeLzw;
using gif_read_for_tests::Read;
using gif_read_for_tests::ReadGif;

Image Picture(int width, int height, uint32_t (*pixel)(int x, int y)) {  // pixel: 0xAARRGGBB
  Image image;
  ResizeImage(&image, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t v = pixel(x, y);
      PutPixel(&image, x, y, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
               static_cast<uint8_t>(v >> 24));
    }
  }
  return image;
}

uint32_t At(const Image& image, int x, int y) {
  const size_t at = static_cast<size_t>(y) * image.width + x;
  const uint8_t* p = &image.bgr[3 * at];
  return static_cast<uint32_t>(image.AlphaAt(at)) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

// Every pixel as the GIF must show it: opaque pixels exactly, pixels of
// alpha below 128 transparent.
void ExpectExact(const Image& image, const ReadGif& gif) {
  ASSERT_TRUE(gif.ok) << gif.problem;
  ASSERT_EQ(gif.width, image.width);
  ASSERT_EQ(gif.height, image.height);
  int wrong = 0;
  for (int y = 0; y < image.height && wrong < 5; ++y) {
    for (int x = 0; x < image.width && wrong < 5; ++x) {
      const uint32_t stored = At(image, x, y);
      const uint32_t expected = (stored >> 24) < 128 ? 0 : (stored | 0xFF000000u);
      if (gif.Bgra(x, y) != expected) {
        ++wrong;
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << gif.Bgra(x, y) << " instead of " << expected;
      }
    }
  }
}

Bytes Encode(const Image& image, const std::vector<std::string>& comments = {}) {
  Bytes gif;
  std::string why;
  EXPECT_TRUE(EncodeGif(image, comments, &gif, &why)) << why;
  return gif;
}

uint32_t Hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
  return h;
}

// A logo-like picture of 43 colours: bands, a disc, a grid of black lines.
uint32_t Logo(int x, int y) {
  if (x % 16 == 0 || y % 16 == 0) return 0xFF000000u;
  const int dx = x - 40, dy = y - 30;
  if (dx * dx + dy * dy < 400) return 0xFFFFFFFFu;
  const uint32_t band = static_cast<uint32_t>((x / 3 + y / 5) % 41);
  return 0xFF000000u | (band * 6) << 16 | (255 - band * 5) << 8 | (band * 37 % 256);
}

TEST(GifWriter, APaletteImageComesBackPixelForPixelWithItsOwnColours) {
  const Image logo = Picture(97, 61, Logo);
  const GifColours colours = CountGifColours(logo);
  EXPECT_EQ(colours.opaque, 43u);
  EXPECT_FALSE(colours.Quantised());
  EXPECT_TRUE(GifNotes(colours, "logo.gif").empty());
  const ReadGif gif = Read(Encode(logo));
  ExpectExact(logo, gif);
  EXPECT_EQ(gif.palette.size(), 64u) << "the smallest table that holds 43 colours";
  EXPECT_EQ(gif.transparent, -1);
}

// Sizes and colour counts that take the codes through each width change,
// the largest table and its clears.
TEST(GifWriter, EverySizeAndColourCountDecodesExactly) {
  struct Case {
    int width, height, colours;
    uint32_t (*pixel)(int x, int y);
    int widest;       // the widest code the data must reach
    bool clears;      // whether the table must fill and start over
  };
  static const Case cases[] = {
      {1, 1, 1, [](int, int) { return 0xFF123456u; }, 3, false},
      {1, 1, 2, [](int, int) { return 0xFF000000u; }, 3, false},
      {2, 1, 2, [](int x, int) { return x ? 0xFFFFFFFFu : 0xFF000000u; }, 3, false},
      {3, 1, 4, [](int x, int) { return 0xFF000000u | static_cast<uint32_t>(x * 80); }, 3, false},
      {7, 3, 2, [](int x, int y) { return (x * y) % 3 ? 0xFFFFFFFFu : 0xFF000000u; }, 4, false},  // 3 to 4 bits
      {64, 1, 2, [](int x, int) { return Hash(x, 0) & 1 ? 0xFFFFFFFFu : 0xFF000000u; }, 5, false},
      {300, 2, 16, [](int x, int y) { return 0xFF000000u | (Hash(x, y) & 15); }, 9, false},
      {255, 1, 256, [](int x, int) { return 0xFF000000u | static_cast<uint32_t>(x); }, 9, false},
      {400, 400, 256, [](int x, int y) { return 0xFF000000u | (Hash(x, y) & 255); }, 12, true},
      {1000, 1000, 2, [](int x, int y) { return Hash(x, y) & 1 ? 0xFFFFFFFFu : 0xFF000000u; }, 12, true},
      {5000, 1, 256, [](int x, int) { return 0xFF000000u | (Hash(x, 1) & 255); }, 12, true},
      {1, 3000, 3, [](int, int y) { return 0xFF000000u | static_cast<uint32_t>(Hash(0, y) % 3); }, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.colours));
    const Image image = Picture(c.width, c.height, c.pixel);
    ASSERT_LE(CountGifColours(image).opaque, static_cast<uint32_t>(c.colours));
    const ReadGif gif = Read(Encode(image));
    ExpectExact(image, gif);
    EXPECT_GE(gif.widestCode, c.widest);
    EXPECT_LE(gif.widestCode, 12);
    if (c.clears) {
      EXPECT_GT(gif.clears, 0);
    }
  }
}

// The code stream alone, for index strings that end just where the reader
// widens its codes: the end code must be read at the new width.
TEST(GifWriter, TheEndCodeHasTheWidthTheReaderExpects) {
  for (int count = 1; count < 600; ++count) {
    std::vector<uint8_t> indices(count);
    for (int i = 0; i < count; ++i) indices[i] = static_cast<uint8_t>(Hash(i, count) & 3);
    ReadGif gif;
    ASSERT_TRUE(DecodeLzw(GifLzw(indices.data(), indices.size(), 2), 2, &gif)) << count << ": " << gif.problem;
    ASSERT_EQ(gif.indices, indices) << count;
  }
}

TEST(GifWriter, TransparentPixelsKeepTheirPlaceAndPartialAlphaIsRounded) {
  // Alpha 0 and 127 become transparent; 128, 200 and 255 stay opaque with
  // their own colour.
  const Image image = Picture(50, 20, [](int x, int y) -> uint32_t {
    static const uint32_t alphas[] = {0, 127, 128, 200, 255};
    const uint32_t alpha = alphas[(x + y) % 5];
    return alpha << 24 | ((x % 16 == 0) ? 0xFF00FFu : 0x102030u + static_cast<uint32_t>(y));
  });
  const GifColours colours = CountGifColours(image);
  EXPECT_TRUE(colours.transparent);
  EXPECT_TRUE(colours.partialAlpha);
  // The writer says what it found, for the notes, without a second count.
  GifColours heard;
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(EncodeGif(image, {}, &bytes, &why, &heard)) << why;
  EXPECT_EQ(heard.opaque, colours.opaque);
  EXPECT_TRUE(heard.transparent);
  EXPECT_TRUE(heard.partialAlpha);
  const ReadGif gif = Read(Encode(image));
  ExpectExact(image, gif);
  EXPECT_GE(gif.transparent, 0);
  const std::vector<std::string> notes = GifNotes(colours, "out.gif");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("out.gif: transparency reduced to on/off"), std::string::npos) << notes[0];

  // Only 0 and 255: transparency kept as it is, without a note.
  const Image cut = Picture(20, 20, [](int x, int y) { return (x + y) % 3 ? 0xFF336699u : 0x00FFFFFFu; });
  ExpectExact(cut, Read(Encode(cut)));
  EXPECT_TRUE(GifNotes(CountGifColours(cut), "out.gif").empty());

  // Nothing opaque at all.
  const Image clear = Picture(5, 4, [](int, int) { return 0x00000000u; });
  ExpectExact(clear, Read(Encode(clear)));
}

// 256 opaque colours fit; with one transparent pixel as well they do not.
TEST(GifWriter, TheTransparentColourCountsAsOneOfTheTwoHundredAndFiftySix) {
  const Image full = Picture(16, 16, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(16 * y + x); });
  EXPECT_FALSE(CountGifColours(full).Quantised());
  ExpectExact(full, Read(Encode(full)));
  Image holed = full;
  PutPixel(&holed, 0, 0, holed.bgr[0], holed.bgr[1], holed.bgr[2], 0);
  const GifColours colours = CountGifColours(holed);
  EXPECT_EQ(colours.opaque, 255u);
  EXPECT_FALSE(colours.Quantised()) << "255 colours and the transparent one";
  ExpectExact(holed, Read(Encode(holed)));
  Image more = Picture(17, 16, [](int x, int y) { return x == 16 ? 0x00000000u : 0xFF000000u | (16u * y + x); });
  EXPECT_TRUE(CountGifColours(more).Quantised());
}

// Over 256 colours and transparency: 255 quantised colours and the
// transparent one fill the 256 entries the header declares, and the file
// reads back with every transparent pixel in place and every other one at
// its nearest entry.
TEST(GifWriter, OverTwoHundredAndFiftySixColoursWithTransparencyReadBack) {
  const Image image = Picture(40, 30, [](int x, int y) {
    return x % 7 == 3 ? 0x00000000u : 0xFF000000u | (Hash(x, y) & 0xFFFFFF);
  });
  ASSERT_TRUE(CountGifColours(image).Quantised());
  ASSERT_TRUE(CountGifColours(image).transparent);
  const ReadGif gif = Read(Encode(image));
  ASSERT_TRUE(gif.ok) << gif.problem;
  ASSERT_EQ(gif.palette.size(), 256u);
  ASSERT_EQ(gif.transparent, 255);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t stored = At(image, x, y);
      const uint8_t index = gif.indices[static_cast<size_t>(y) * image.width + x];
      if (stored >> 24 == 0) {
        EXPECT_EQ(index, 255) << x << "," << y;
        continue;
      }
      ASSERT_LT(index, 255) << x << "," << y << ": an opaque pixel is not transparent";
      const auto distance = [&](uint32_t entry) {
        int sum = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const int d = static_cast<int>((entry >> shift) & 255) - static_cast<int>((stored >> shift) & 255);
          sum += d * d;
        }
        return sum;
      };
      for (int other = 0; other < 255; ++other) {
        ASSERT_LE(distance(gif.palette[index]), distance(gif.palette[other])) << x << "," << y << ": entry " << other;
      }
    }
  }
}

// The grid's colour sharing its histogram cell with a patch of the
// picture's own colours, a little off it (the cell's mean is not the
// line's colour): the lines, most of the cell's pixels, stay exact.
TEST(GifWriter, ALineColourAmongThePicturesOwnColoursStaysExact) {
  constexpr uint32_t kLine = 0xFF606028u, kPatch = 0xFF66622Cu;  // (96, 96, 40) and (102, 98, 44): one cell
  const auto scene = [](int x, int y) -> uint32_t {
    if (x % 8 == 0 || y % 8 == 0) return kLine;
    if (x >= 20 && x < 36 && y >= 20 && y < 36) return kPatch;
    return 0xFF0000C8u | static_cast<uint32_t>(4 * x) << 16 | static_cast<uint32_t>(4 * y) << 8;
  };
  const Image image = Picture(64, 64, scene);
  ASSERT_TRUE(CountGifColours(image).Quantised());
  const ReadGif gif = Read(Encode(image));
  ASSERT_TRUE(gif.ok) << gif.problem;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (x % 8 == 0 || y % 8 == 0) ASSERT_EQ(gif.Bgra(x, y), kLine) << "line pixel " << x << "," << y;
    }
  }
}

// A photograph-like gradient of thousands of colours under a one-pixel grid:
// at most 256 colours, the grid's colour exact, the rest near.
TEST(GifWriter, MoreColoursAreQuantisedWithTheLinesKeptExact) {
  const auto scene = [](int x, int y) -> uint32_t {
    if (x % 12 == 0 || y % 12 == 0) return 0xFFFF00FFu;
    const uint32_t r = static_cast<uint32_t>(x * 255 / 299), g = static_cast<uint32_t>(y * 255 / 199);
    const uint32_t b = static_cast<uint32_t>((x + y) * 255 / 498);
    return 0xFF000000u | r << 16 | g << 8 | b;
  };
  const Image image = Picture(300, 200, scene);
  const GifColours colours = CountGifColours(image);
  ASSERT_GT(colours.opaque, 256u);
  ASSERT_TRUE(colours.Quantised());
  const std::vector<std::string> notes = GifNotes(colours, "photo.gif");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "photo.gif: the image has " + std::to_string(colours.opaque) +
                          " colours; GIF keeps 256: quantised (median cut, nearest colour, no dithering)");
  const ReadGif gif = Read(Encode(image));
  ASSERT_TRUE(gif.ok) << gif.problem;
  EXPECT_EQ(gif.palette.size(), 256u);
  std::set<uint32_t> used;
  int worst = 0;
  double total = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t shown = gif.Bgra(x, y), stored = At(image, x, y);
      used.insert(shown);
      if (x % 12 == 0 || y % 12 == 0) {
        ASSERT_EQ(shown, stored) << "line pixel " << x << "," << y;
        continue;
      }
      for (int shift = 0; shift < 24; shift += 8) {
        const int error = std::abs(static_cast<int>((shown >> shift) & 255) - static_cast<int>((stored >> shift) & 255));
        worst = std::max(worst, error);
        total += error;
      }
    }
  }
  EXPECT_LE(used.size(), 256u);
  // Measured: at most 14 levels off in a channel, 3.0 on average.
  EXPECT_LE(worst, 16);
  EXPECT_LE(total / (3.0 * image.width * image.height), 4.0);
}

TEST(GifWriter, MedianCutGivesAsManyColoursAsAskedAndNoMore) {
  const Image image = Picture(64, 64, [](int x, int y) { return 0xFF000000u | (Hash(x, y) & 0xFFFFFF); });
  for (size_t count : {1u, 2u, 7u, 255u, 256u}) {
    const std::vector<uint32_t> palette = MedianCutPalette(image, count);
    EXPECT_LE(palette.size(), count);
    EXPECT_GE(palette.size(), count * 9 / 10) << "random colours fill every box";
  }
  // Colours in fewer cells than asked: one entry for each, exact.
  const Image few = Picture(10, 10, [](int x, int) { return x < 5 ? 0xFF000000u : 0xFFFFFFFFu; });
  EXPECT_EQ(MedianCutPalette(few, 256), (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
}

TEST(GifWriter, CommentsAreWrittenAsCommentExtensionsAndEmptyOnesLeftOut) {
  const Image image = Picture(4, 4, Logo);
  const std::string longOne(700, 'c');
  const Bytes bytes = Encode(image, {"first", "", longOne, "\xE5\x86\x99\xE7\x9C\x9F"});
  const ReadGif gif = Read(bytes);
  ExpectExact(image, gif);
  EXPECT_EQ(gif.comments, (std::vector<std::string>{"first", longOne, "\xE5\x86\x99\xE7\x9C\x9F"}));
  // The host's own scan finds the file whole and the comments in it.
  const ContainerInfo info = ScanContainer(bytes.data(), bytes.size());
  EXPECT_EQ(info.container, Container::kGif);
  EXPECT_EQ(info.soundness, Soundness::kWhole) << info.problem;
  EXPECT_EQ(info.metadata.comments, gif.comments);
  EXPECT_TRUE(info.metadata.kinds & kText);
  // Bounded: comments beyond the limit are left out whole.
  const std::vector<std::string> many(3, std::string(kGifCommentBytes / 2, 'x'));
  EXPECT_EQ(Read(Encode(image, many)).comments.size(), 2u);
}

TEST(GifWriter, ASideOfSixtyFiveThousandFiveHundredAndThirtySixIsRefused) {
  for (const auto& size : {std::pair<int, int>{65536, 1}, {1, 65536}}) {
    Image image;
    ResizeImage(&image, size.first, size.second);
    Bytes gif;
    std::string why;
    EXPECT_FALSE(EncodeGif(image, {}, &gif, &why));
    EXPECT_NE(why.find("at most 65535 pixels across and down"), std::string::npos) << why;
  }
  Image widest;
  ResizeImage(&widest, 65535, 1);
  const ReadGif gif = Read(Encode(widest));
  EXPECT_TRUE(gif.ok) << gif.problem;
  EXPECT_EQ(gif.width, 65535);
}

}  // namespace
