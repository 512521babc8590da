// qrlhost's GIF output, read back by the system's decoder: a picture of few
// colours exact pixel for pixel, transparency kept as on/off, more colours
// quantised with a note, sizes a GIF cannot hold refused.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "host/images/gif_writer.h"
#include "host_support.h"
#include "plugin/grid.h"
#include "settings/settings.h"
#include "tests/support/image_bgra.h"

namespace {

// A logo-like picture of 43 colours: bands of colour and a white disc.
uint32_t Logo(int x, int y) {
  // The squared distance is compared with 150, so the disc round (30, 20) has a radius of about 12
  // pixels and no square root is needed.
  const int dx = x - 30, dy = y - 20;
  if (dx * dx + dy * dy < 150) return 0xFFFFFFFFu;
  // Integer division keeps a band over 3 pixels across and 4 down. At 61 x 43 the sum runs from 0
  // to 20 + 10 = 30, so the modulus only starts to wrap on a larger picture.
  const uint32_t band = static_cast<uint32_t>((x / 3 + y / 4) % 42);
  // The value is alpha, red, green, blue from the top byte down. With band at most 41, red reaches
  // 246 and green falls to 45, so neither spills into its neighbour, and the differing red keeps
  // two bands from sharing a colour.
  return 0xFF000000u | (band * 6) << 16 | (250 - band * 5) << 8 | (band * 37 % 256);
}

Image AsImage(const Picture& picture) { return ImageFromBgra(picture.width, picture.height, picture.bgra); }

// The grid of 10 × 7 cells in red that the tests ask for.
constexpr FilterSettings kRedGrid = {255, 0, 0, 10, 7, 0};
// These flags must say the same as kRedGrid: the host draws from the flags, while the checks ask
// IsGridPixel with the settings.
const std::vector<std::wstring> kRedGridFlags = {L"--cell", L"10x7", L"--colour", L"255,0,0"};

// Runs the host with the red grid, the extra flags last. A caller that writes to an output name a
// second time adds -y itself.
HostRun Apply(const std::wstring& in, const std::wstring& out, const HostTestFolder& folder,
              std::vector<std::wstring> extra = {}) {
  std::vector<std::wstring> arguments = {L"apply", in, L"-o", out, L"--dir", folder.path()};
  arguments.insert(arguments.end(), kRedGridFlags.begin(), kRedGridFlags.end());
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunHost(arguments);
}

// What the output must show at (x, y): red on the grid, else the input's
// colour, opaque where the input's alpha is 128 or more, transparent (alpha
// 0) elsewhere.
void ExpectGridOnOffAlpha(const Picture& in, const Picture& out) {
  // A failed ASSERT leaves this function but not the calling test. The sizes must agree before the
  // loops, which index both pictures by the input's width and height.
  ASSERT_TRUE(out.ok);
  ASSERT_EQ(out.width, in.width);
  ASSERT_EQ(out.height, in.height);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      const uint8_t* was = in.At(x, y);
      const uint8_t* now = out.At(x, y);
      // This comes before the grid test, so a transparent pixel stays transparent even where a
      // line crosses it. Its colour is not compared, as a GIF's transparent pixel has none of its
      // own.
      if (was[3] < 128) {
        ASSERT_EQ(now[3], 0) << "(" << x << ", " << y << ") stays transparent";
        continue;
      }
      ASSERT_EQ(now[3], 255) << "(" << x << ", " << y << ") is opaque";
      const bool grid = IsGridPixel(x, y, kRedGrid);
      // Channels lie in the order blue, green, red, so the red line is 0, 0, 255 here.
      const uint8_t want[3] = {grid ? uint8_t(0) : was[0], grid ? uint8_t(0) : was[1], grid ? uint8_t(255) : was[2]};
      for (int c = 0; c < 3; ++c) ASSERT_EQ(now[c], want[c]) << "channel " << c << " of (" << x << ", " << y << ")";
    }
  }
}

TEST(HostGif, APictureOfFewColoursComesBackExactFromGifAndPng) {
  HostTestFolder folder;
  const Picture logo = MakePicture(61, 43, Logo);
  // The input GIF comes from the host's own writer, as the system's encoder
  // would change its colours; the system's decoder must read it exactly.
  std::vector<uint8_t> gif;
  std::string why;
  ASSERT_TRUE(EncodeGif(AsImage(logo), {"made by the test"}, &gif, &why)) << why;
  const std::wstring inGif = folder / L"logo.gif";
  ASSERT_TRUE(WriteBytes(inGif, gif));
  const Picture readBack = ReadPicture(inGif);
  ASSERT_TRUE(readBack.ok);
  ASSERT_EQ(readBack.bgra, logo.bgra) << "the system's decoder reads the host's GIF exactly";
  const std::wstring inPng = folder / L"logo.png";
  ASSERT_TRUE(WriteBytes(inPng, EncodePicture(logo, ImageKind::kPng, false)));

  // The order matters: both rounds write out.gif, and the check after the loop expects the bytes
  // that came from the PNG, which carries no comment. The second round needs -y because the first
  // left its output there.
  for (const std::wstring& in : {inGif, inPng}) {
    const std::wstring out = folder / L"out.gif";
    const HostRun run = Apply(in, out, folder, {L"-y"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.err.find("note"), std::string::npos) << "44 colours need no word: " << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    ExpectGridOnOffAlpha(logo, ReadPicture(out));
  }
  // The GIF's comment reaches a GIF output.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadBytes(folder / L"out.gif", &bytes));
  EXPECT_FALSE(Contains(bytes, "made by the test")) << "the last output came from the PNG";
  ASSERT_EQ(Apply(inGif, folder / L"again.gif", folder).exitCode, 0u);
  ASSERT_TRUE(ReadBytes(folder / L"again.gif", &bytes));
  EXPECT_TRUE(Contains(bytes, "made by the test"));
}

TEST(HostGif, AnRgbaPngKeepsItsTransparentPixels) {
  HostTestFolder folder;
  const auto translucent = [](int x, int y) -> uint32_t {
    // The first match wins: (4, 1) gets 100, as 1 + 1 is no multiple of 3 but 4 + 1 is one of 5,
    // and (6, 1) gets 200. Alphas 0 and 100 fall below the threshold of 128, 200 and 255 above it.
    const uint32_t alpha = (x / 4 + y) % 3 == 0 ? 0u : (x + y) % 5 == 0 ? 100u : (x + y) % 7 == 0 ? 200u : 255u;
    // Six reds times four greens make 24 colours, few enough for the palette to hold them exactly
    // beside the grid's red.
    return alpha << 24 | static_cast<uint32_t>(x % 6) * 40u << 16 | static_cast<uint32_t>(y % 4) * 60u << 8 | 0x20u;
  };
  const Picture picture = MakePicture(40, 30, translucent);
  const std::wstring in = folder / L"rgba.png";
  ASSERT_TRUE(WriteBytes(in, EncodePicture(picture, ImageKind::kPng, true)));
  const std::wstring out = folder / L"rgba.gif";
  const HostRun run = Apply(in, out, folder);
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(run.err.find("keeps no transparency"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("note: " + Utf8(out) + ": transparency reduced to on/off"), std::string::npos) << run.err;
  ExpectGridOnOffAlpha(picture, ReadPicture(out));

  // --background still lays it over a colour first: nothing transparent.
  const std::wstring flat = folder / L"flat.gif";
  ASSERT_EQ(Apply(in, flat, folder, {L"--background", L"white"}).exitCode, 0u);
  const Picture flattened = ReadPicture(flat);
  ASSERT_TRUE(flattened.ok);
  // Starts at 3 and steps by 4 to visit the alpha bytes, so i / 4 in the message is the pixel's
  // index.
  for (size_t i = 3; i < flattened.bgra.size(); i += 4) ASSERT_EQ(flattened.bgra[i], 255) << i / 4;
}

TEST(HostGif, MoreThan256ColoursAreQuantisedWithANoteAndTheLinesExact) {
  HostTestFolder folder;
  // No two pixels share both red and green, which gives 120 x 90 = 10800 colours. The largest
  // channel value is 238, so nothing runs over its byte.
  const Picture photo = MakePicture(120, 90, [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(x * 2) << 16 | static_cast<uint32_t>(y * 2) << 8 |
           static_cast<uint32_t>(x + y);
  });
  const std::wstring in = folder / L"photo.png";
  ASSERT_TRUE(WriteBytes(in, EncodePicture(photo, ImageKind::kPng, false)));
  const std::wstring out = folder / L"photo.gif";
  const HostRun run = Apply(in, out, folder);
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_NE(run.err.find("GIF keeps 256: quantised (median cut, nearest colour, no dithering)"), std::string::npos)
      << run.err;
  const Picture gif = ReadPicture(out);
  ASSERT_TRUE(gif.ok);
  std::set<uint32_t> colours;
  double total = 0;
  for (int y = 0; y < gif.height; ++y) {
    for (int x = 0; x < gif.width; ++x) {
      const uint8_t* p = gif.At(x, y);
      // Packs the three colour bytes into one key and leaves alpha out, so the set counts colours
      // alone.
      colours.insert(p[0] | p[1] << 8 | p[2] << 16);
      if (IsGridPixel(x, y, kRedGrid)) {
        // A line pixel must be pure red even after quantising; a near red from an averaged palette
        // entry would fail here.
        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 255) << "line pixel (" << x << ", " << y << ")";
      } else {
        // Line pixels add nothing to the total, being exact, yet they count in the divisor below.
        for (int c = 0; c < 3; ++c) total += std::abs(p[c] - photo.At(x, y)[c]);
      }
    }
  }
  EXPECT_LE(colours.size(), 256u);
  // Measured: 2.2 levels off on average.
  EXPECT_LE(total / (3.0 * gif.width * gif.height), 3.0) << "near the picture on average";
}

TEST(HostGif, ASideOf65536PixelsIsRefusedAndNothingIsWritten) {
  HostTestFolder folder;
  // 65536 is one more than the 16-bit size fields of a GIF can hold, tried across and then down,
  // so that a check of one side alone would fail.
  for (const auto& size : {std::pair<uint32_t, uint32_t>{65536, 1}, {1, 65536}}) {
    std::vector<std::vector<uint8_t>> rows(size.second, std::vector<uint8_t>(3 * size.first, 0x40));
    const std::wstring in = folder / L"long.png";
    ASSERT_TRUE(WriteBytes(in, HandmadePng(size.first, size.second, 2, 8, rows, {})));
    const std::wstring out = folder / L"long.gif";
    const HostRun run = Apply(in, out, folder);
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    EXPECT_NE(run.err.find("cannot write " + Utf8(out) + ": a GIF file holds at most 65535 pixels across and down"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << "no output, not even an empty one";
    // The same picture fits a PNG.
    EXPECT_EQ(Apply(in, folder / L"long.png.png", folder, {L"-y"}).exitCode, 0u);
  }
}

}  // namespace
