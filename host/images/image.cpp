/*
 * Holds the pixel work on an Image: sizing, the alpha plane, row copies and two message texts.
 * Colour lives in one packed plane and alpha in a second that may be empty, and the functions
 * agree that an empty one reads as 255 everywhere. Row copies in BGR go through ClipRow and never
 * touch alpha, while the BGRA pair takes a whole row unclipped and can create the plane.
 * ResizeImage has to come first, since the row functions write into storage that is already there.
 */
#include "host/images/image.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "host/images/strip_workers.h"

namespace {

// The pixels of row `row`, columns first..last clipped to the image; false
// when nothing of the request lies inside it. `skipped` is how many
// requested columns lie left of the image.
bool ClipRow(const Image& image, int32_t row, int32_t* first, int32_t* last, int32_t* skipped) {
  // After these tests at least one column survives the clipping, so last - first + 1 is 1 or more
  // for the callers' memcpy. Columns -2 to 5 of an image 4 wide become 0 to 3 with 2 skipped.
  if (row < 0 || row >= image.height || *last < 0 || *first >= image.width || *first > *last) return false;
  *skipped = *first < 0 ? -*first : 0;
  if (*first < 0) *first = 0;
  if (*last >= image.width) *last = image.width - 1;
  return true;
}

uint8_t Blend(uint8_t colour, uint8_t background, uint8_t alpha) {
  // Adding 127, half the divisor, rounds to nearest: colour 1 over 0 at alpha 128 gives (128 +
  // 127) / 255 = 1, where plain division would give 0.
  return static_cast<uint8_t>((colour * alpha + background * (255 - alpha) + 127) / 255);
}

// Zeros into `size` bytes, in parts of at least 16 MiB on up to 8 threads
// (the calling one included): the first touch of fresh pages is what costs,
// and it goes faster on several processors.
void FillWithZeros(uint8_t* bytes, size_t size) {
  if (size == 0) return;
  constexpr size_t kLeastPart = size_t{16} << 20;
  StripPlan plan;
  // hardware_concurrency may return 0 when the number is not known, hence the floor of 1. Below 16
  // MiB the last term is 1, so a small picture is one part.
  plan.parts = std::min<size_t>({8, std::max(1u, std::thread::hardware_concurrency()), size / kLeastPart + 1});
  plan.threads = static_cast<unsigned>(plan.parts);
  const size_t part = size / plan.parts;
  plan.work = [&](size_t k, unsigned, std::string*) {
    // The last part also takes the remainder of the division: 100 bytes in 3 parts are 33, 33 and
    // 34.
    memset(bytes + k * part, 0, k + 1 == plan.parts ? size - k * part : part);
    return true;
  };
  std::string why;
  RunStrips(plan, &why);  // a memset does not fail
}

}  // namespace

void ResizeImage(Image* image, int32_t width, int32_t height) {
  image->alpha.clear();
  image->alpha.shrink_to_fit();
  image->bgr.clear();
  image->bgr.shrink_to_fit();  // the old picture goes before the new one is made
  // Each side is widened before multiplying, because 3 × 40000 × 40000 already exceeds 32 bits.
  // The allocator leaves the new bytes unset, so the fill that follows is what makes them zero.
  image->bgr.resize(3 * static_cast<size_t>(width) * static_cast<size_t>(height));
  FillWithZeros(image->bgr.data(), image->bgr.size());
  image->width = width;
  image->height = height;
}

void AddAlphaPlane(Image* image) {
  if (image->alpha.empty()) image->alpha.assign(image->Pixels(), 255);
}

bool HasTransparency(const Image& image) {
  return std::any_of(image.alpha.begin(), image.alpha.end(), [](uint8_t a) { return a != 255; });
}

void CompositeOnto(Image* image, Rgb background) {
  const size_t pixels = image->alpha.empty() ? 0 : image->Pixels();
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t* p = &image->bgr[3 * i];
    const uint8_t alpha = image->alpha[i];
    // Blend would return the same colour at alpha 255, so this saves work without changing the
    // result.
    if (alpha == 255) continue;
    p[0] = Blend(p[0], background.blue, alpha);
    p[1] = Blend(p[1], background.green, alpha);
    p[2] = Blend(p[2], background.red, alpha);
  }
  // The colours now include the background, so keeping the plane would let a second call blend
  // them again.
  image->alpha.clear();
  image->alpha.shrink_to_fit();
}

void CopyRowToBgr(const Image& image, int32_t row, int32_t first, int32_t last, uint8_t* bgr) {
  int32_t skipped = 0;
  if (!ClipRow(image, row, &first, &last, &skipped)) return;
  // The caller's buffer starts at the requested first column, even one left of the image. Clipped
  // columns keep their place in it and their bytes are not written.
  memcpy(bgr + 3 * static_cast<size_t>(skipped), image.Row(row) + 3 * static_cast<size_t>(first),
         3 * static_cast<size_t>(last - first + 1));
}

void CopyRowFromBgr(Image* image, int32_t row, int32_t first, int32_t last, const uint8_t* bgr) {
  int32_t skipped = 0;
  if (!ClipRow(*image, row, &first, &last, &skipped)) return;
  memcpy(image->Row(row) + 3 * static_cast<size_t>(first), bgr + 3 * static_cast<size_t>(skipped),
         3 * static_cast<size_t>(last - first + 1));
}

void RowToBgra(const Image& image, int32_t row, uint8_t* bgra) {
  const uint8_t* from = image.Row(row);
  const size_t width = static_cast<size_t>(image.width);
  // The row is not clipped here: it must lie in 0 to height - 1.
  const uint8_t* alpha = image.alpha.empty() ? nullptr : &image.alpha[static_cast<size_t>(row) * width];
  for (size_t x = 0; x < width; ++x, from += 3, bgra += 4) {
    bgra[0] = from[0], bgra[1] = from[1], bgra[2] = from[2];
    bgra[3] = alpha ? alpha[x] : 255;
  }
}

void RowFromBgra(Image* image, int32_t row, const uint8_t* bgra) {
  const size_t width = static_cast<size_t>(image->width);
  uint8_t* to = image->Row(row);
  bool opaque = true;
  for (size_t x = 0; x < width; ++x, to += 3) {
    const uint8_t* p = bgra + 4 * x;
    to[0] = p[0], to[1] = p[1], to[2] = p[2];
    opaque &= p[3] == 255;
  }
  // A picture that already has a plane goes on even for an opaque row, or the row's earlier alpha
  // values would stay.
  if (opaque && image->alpha.empty()) return;
  AddAlphaPlane(image);
  uint8_t* alpha = &image->alpha[static_cast<size_t>(row) * width];
  for (size_t x = 0; x < width; ++x) alpha[x] = bgra[4 * x + 3];
}

std::string SizeText(int64_t width, int64_t height) {
  return std::to_string(width) + " \xC3\x97 " + std::to_string(height);
}

std::string SideLimitText(const char* title, int64_t most, int64_t width, int64_t height) {
  return std::string("a ") + title + " file holds at most " + std::to_string(most) +
         " pixels across and down, and this image is " + SizeText(width, height);
}

Image GradientPicture() {
  Image image;
  ResizeImage(&image, 320, 240);
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* p = image.Row(y);
    for (int32_t x = 0; x < image.width; ++x, p += 3) {
      // Dividing by width - 1 lets the last column reach the end of the range: blue runs from 255
      // at x = 0 to 0 at x = 319, and red the other way.
      p[0] = static_cast<uint8_t>(255 - x * 255 / (image.width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (image.height - 1));
      p[2] = static_cast<uint8_t>(x * 255 / (image.width - 1));
    }
  }
  return image;
}
