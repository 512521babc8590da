// The settings path built from any directory bytes, settings-file bytes of
// any length laid over any record, then the grid painted with the result over
// a host image of up to 4095 pixels either way.
//
// Input layout (fields shorter than the input read as zeros):
//   bytes  0..23  the record before the load: red, green, blue, cellWidth,
//                 cellHeight, dotted, each little-endian int32
//   bytes 24..25  image width, little-endian, taken mod 4096
//   bytes 26..27  image height, likewise; then cut so that the image has no
//                 more than 8192 pixels (the widest two rows high)
//   bytes 28..31  seed of the host's pixel bytes
//   bytes 32..35  a width for the row buffer size rule (any int32)
//   bytes 36..43  a pixel (x, y) anywhere in the int32 range for the rule
//   bytes 44..45  length of the directory string, little-endian, taken mod
//                 320 (the path buffer holds 256 bytes)
//   then          that many bytes of directory (zero bytes included: the
//                 string ends at the first), as far as the input reaches
//   the rest      the settings file, its first 64 bytes at most
//
// What must hold: the path is the directory string up to its first zero with
// "wz_qrl.dat" and a zero behind it whenever that fits the buffer, and is
// refused (result 0, an empty path) otherwise, reading nothing beyond the
// string; the load replaces exactly the first min(length, 24) bytes of the
// record (low-order bytes first within a field) and nothing else; every
// painted row changes exactly the grid pixels (by IsGridPixel and by a 64-bit
// reading of the rule written out here) to the line colour and leaves every
// other byte of the 3 × width + 100 byte buffer alone; the rule itself agrees
// with the 64-bit reading at any pixel. ASan watches the buffers' edges, UBSan
// the remainders for spacings such as 0, -1 and INT32_MIN.
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "plugin/grid.h"
#include "settings/settings.h"

namespace {

constexpr size_t kMaxFileLength = 64;
constexpr size_t kMaxDirectoryLength = 320;
constexpr int32_t kMaxImageSide = 4096;
constexpr int32_t kMaxImagePixels = 1 << 13;

uint16_t TakeUint16(FuzzInput* in) {
  const uint16_t low = TakeByte(in);
  return static_cast<uint16_t>(low | TakeByte(in) << 8);
}

// The directory as the host hands it: a zero-terminated string, here on the
// heap with nothing after its bytes and the zero, so that ASan sees a read
// past it.
void CheckPath(const uint8_t* bytes, size_t count) {
  std::vector<char> directory(bytes, bytes + count);
  directory.push_back('\0');
  const size_t text = strlen(directory.data());
  const char name[] = "wz_qrl.dat";
  char path[kSettingsPathSize];
  memset(path, 0x5A, sizeof path);
  const int ok = BuildSettingsPath(directory.data(), path);
  if (text + strlen(name) + 1 <= sizeof path) {
    FUZZ_CHECK(ok == 1);
    FUZZ_CHECK(memcmp(path, directory.data(), text) == 0);
    FUZZ_CHECK(memcmp(path + text, name, sizeof name) == 0);
  } else {
    FUZZ_CHECK(ok == 0);
    FUZZ_CHECK(path[0] == '\0');
  }
}

FilterSettings TakeRecord(FuzzInput* in) {
  FilterSettings s;
  s.red = TakeInt32(in);
  s.green = TakeInt32(in);
  s.blue = TakeInt32(in);
  s.cellWidth = TakeInt32(in);
  s.cellHeight = TakeInt32(in);
  s.dotted = TakeInt32(in);
  return s;
}

bool SameRecord(const FilterSettings& a, const FilterSettings& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.cellWidth == b.cellWidth &&
         a.cellHeight == b.cellHeight && a.dotted == b.dotted;
}

// The grid rule in 64 bits, where no remainder is undefined.
bool OnMultiple(int64_t v, int64_t period) { return period == 0 ? v == 0 : v % period == 0; }
bool ReferenceGridPixel(int64_t x, int64_t y, const FilterSettings& s) {
  const bool onLine = OnMultiple(x, s.cellWidth) || OnMultiple(y, s.cellHeight);
  return onLine && (s.dotted == 0 || (x + y) % 2 != 0);
}

void CheckLoad(const FilterSettings& before, const uint8_t* file, size_t length, FilterSettings* loaded) {
  // LoadSettings reads at most 24 bytes of a longer file.
  const size_t count = length < kSettingsFileSize ? length : kSettingsFileSize;
  *loaded = before;
  ApplySettingsBytes(loaded, file, count);

  // Reading the file straight into the record, on this little-endian machine.
  FilterSettings expected = before;
  if (count > 0) memcpy(&expected, file, count);
  FUZZ_CHECK(SameRecord(*loaded, expected));

  // Handing over the whole file reads no more than its first 24 bytes.
  FilterSettings whole = before;
  ApplySettingsBytes(&whole, file, length);
  FUZZ_CHECK(SameRecord(whole, expected));

  // The encoded record: the file's bytes first, then the old record's.
  uint8_t encoded[kSettingsFileSize];
  EncodeSettings(*loaded, encoded);
  uint8_t previous[kSettingsFileSize];
  memcpy(previous, &before, sizeof previous);
  for (size_t i = 0; i < kSettingsFileSize; ++i) {
    FUZZ_CHECK(encoded[i] == (i < count ? file[i] : previous[i]));
  }
}

void CheckRowBufferSize(int32_t width) {
  size_t size = 12345;
  const int ok = RowBufferSize(width, &size);
  const int64_t bytes = 3 * static_cast<int64_t>(width) + 100;
  if (width >= 0 && bytes <= INT32_MAX) {
    FUZZ_CHECK(ok == 1);
    FUZZ_CHECK(size == static_cast<size_t>(bytes));
  } else {
    FUZZ_CHECK(ok == 0);
    FUZZ_CHECK(size == 0);
  }
}

void CheckGrid(const FilterSettings& s, int32_t width, int32_t height, uint32_t noise) {
  size_t size = 0;
  FUZZ_CHECK(RowBufferSize(width, &size) == 1);
  // Exactly the buffer FilterProc obtains, zero-filled, on the heap so that
  // ASan sees a write past its end.
  std::vector<uint8_t> buffer(size, 0);
  std::vector<uint8_t> host(size, 0);
  const size_t pixelBytes = 3 * static_cast<size_t>(width);
  const uint8_t colour[3] = {static_cast<uint8_t>(s.blue), static_cast<uint8_t>(s.green),
                             static_cast<uint8_t>(s.red)};
  for (int32_t y = 0; y < height; ++y) {
    // The reader fills 3 × width bytes; the rest keeps what it held.
    for (size_t i = 0; i < pixelBytes; ++i) buffer[i] = static_cast<uint8_t>(NextNoise(&noise));
    host = buffer;
    PaintGridRow(buffer.data(), width, y, s);
    for (int32_t x = 0; x < width; ++x) {
      const bool grid = IsGridPixel(x, y, s);
      FUZZ_CHECK(grid == ReferenceGridPixel(x, y, s));
      for (int c = 0; c < 3; ++c) {
        const size_t i = 3 * static_cast<size_t>(x) + c;
        FUZZ_CHECK(buffer[i] == (grid ? colour[c] : host[i]));
      }
    }
    for (size_t i = pixelBytes; i < size; ++i) FUZZ_CHECK(buffer[i] == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const FilterSettings before = TakeRecord(&in);
  const int32_t width = TakeUint16(&in) % kMaxImageSide;
  int32_t height = TakeUint16(&in) % kMaxImageSide;
  if (width > 0 && height > kMaxImagePixels / width) height = kMaxImagePixels / width;
  const uint32_t noise = static_cast<uint32_t>(TakeInt32(&in));
  const int32_t anyWidth = TakeInt32(&in);
  const int32_t anyX = TakeInt32(&in);
  const int32_t anyY = TakeInt32(&in);
  const size_t wanted = TakeUint16(&in) % kMaxDirectoryLength;
  const size_t directoryLength = RestSize(in, wanted);
  CheckPath(RestData(in), directoryLength);
  in.at += directoryLength;

  // The file on the heap, exactly as long as it is.
  const size_t length = RestSize(in, kMaxFileLength);
  std::vector<uint8_t> file(RestData(in), RestData(in) + length);

  FilterSettings loaded;
  CheckLoad(before, file.data(), length, &loaded);
  CheckRowBufferSize(anyWidth);
  FUZZ_CHECK(IsGridPixel(anyX, anyY, loaded) == ReferenceGridPixel(anyX, anyY, loaded));
  CheckGrid(loaded, width, height, noise);
  return 0;
}
