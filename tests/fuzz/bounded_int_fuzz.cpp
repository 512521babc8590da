// Any text typed into a spacing edit, read for any bounds.
//
// Input layout (fields shorter than the input read as zeros):
//   bytes 0..3  one bound, bytes 4..7 the other (any int32 each); the smaller
//               is min, the larger max
//   the rest    the edit's text, its first 64 bytes at most (zero bytes
//               included: the reading stops at the first)
//
// What must hold: the result lies within min..max, both for those bounds and
// for the dialog's own 2..256; where the counted text (its first 29 bytes, up
// to a zero) is a number -- white space, an optional sign, at least one digit --
// the result equals strtoll's reading of it clamped to the 32-bit range and
// then to the bounds; anything else gives min. With the bounds handed over
// the wrong way round a number gives the one passed as max (the last clamp
// wins) and anything else still the one passed as min. ASan sees every byte
// read: the text sits in a heap buffer exactly as long as it is, terminated,
// and a text of 29 bytes or more is also handed over with no terminator.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "options_dialog/bounded_int.h"

namespace {

constexpr size_t kMaxText = 64;

bool ScanSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Whether the counted text is a number: white space, an optional sign, a digit.
bool HoldsNumber(const std::vector<char>& counted) {
  size_t i = 0;
  while (i < counted.size() && ScanSpace(static_cast<unsigned char>(counted[i]))) ++i;
  if (i < counted.size() && (counted[i] == '+' || counted[i] == '-')) ++i;
  return i < counted.size() && counted[i] >= '0' && counted[i] <= '9';
}

// An independent reading of the counted text through the C library.
int32_t Reference(const std::vector<char>& counted, int32_t max, int32_t min) {
  if (!HoldsNumber(counted)) return min;
  std::string text(counted.begin(), counted.end());
  long long n = strtoll(text.c_str(), nullptr, 10);  // saturates at the long long range
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  if (n < min) n = min;
  if (n > max) n = max;
  return static_cast<int32_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const int32_t a = TakeInt32(&in);
  const int32_t b = TakeInt32(&in);
  const int32_t min = a < b ? a : b;
  const int32_t max = a < b ? b : a;
  const size_t length = RestSize(in, kMaxText);
  const char* rest = reinterpret_cast<const char*>(RestData(in));

  // The text as GetWindowTextA leaves it: terminated, in a buffer of its size.
  std::vector<char> terminated(rest, rest + length);
  terminated.push_back('\0');

  // What the reading may look at: up to the first zero, at most 29 bytes.
  std::vector<char> counted;
  for (size_t i = 0; i < length && i < static_cast<size_t>(kBoundedIntTextLength) && rest[i] != '\0'; ++i) {
    counted.push_back(rest[i]);
  }

  const int32_t n = ParseBoundedInt(terminated.data(), max, min);
  FUZZ_CHECK(n >= min && n <= max);
  FUZZ_CHECK(n == Reference(counted, max, min));

  const int32_t spacing = ParseBoundedInt(terminated.data(), 256, 2);
  FUZZ_CHECK(spacing >= 2 && spacing <= 256);
  FUZZ_CHECK(spacing == Reference(counted, 256, 2));

  // Bounds the wrong way round: a number clamps to the one passed as max (the
  // last clamp wins), text without one still gives the one passed as min.
  FUZZ_CHECK(ParseBoundedInt(terminated.data(), min, max) == (HoldsNumber(counted) ? min : max));

  if (length >= static_cast<size_t>(kBoundedIntTextLength)) {
    std::vector<char> unterminated(rest, rest + kBoundedIntTextLength);
    FUZZ_CHECK(ParseBoundedInt(unterminated.data(), max, min) == n);
  }
  return 0;
}
