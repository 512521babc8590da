// Reading a spacing typed into an edit (see bounded_int.h).
#include "options_dialog/bounded_int.h"

namespace {

// White space as the C locale's isspace sees it; no byte of 0x80 or above.
bool IsScanSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDecimalDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t ParseBoundedInt(const char* text, int32_t max, int32_t min) {
  if (text == nullptr) return min;
  int32_t i = 0;
  const auto at = [&](int32_t k) -> unsigned char {
    return k < kBoundedIntTextLength ? static_cast<unsigned char>(text[k]) : 0;
  };
  // at(i) is 0 both at the terminating zero and past the counted characters,
  // and the loops below never step beyond a 0.
  if (at(0) == 0) return min;
  while (IsScanSpace(at(i))) ++i;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') {
    negative = at(i) == '-';
    ++i;
  }
  if (!IsDecimalDigit(at(i))) return min;
  // One past the largest magnitude that a 32-bit integer of either sign can
  // hold is enough to decide the clamping; the accumulator stops there.
  constexpr int64_t kCap = static_cast<int64_t>(INT32_MAX) + 2;
  int64_t magnitude = 0;
  while (IsDecimalDigit(at(i))) {
    magnitude = magnitude * 10 + (at(i) - '0');
    if (magnitude > kCap) magnitude = kCap;
    ++i;
  }
  int64_t n = negative ? -magnitude : magnitude;
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  if (n < min) n = min;
  if (n > max) n = max;
  return static_cast<int32_t>(n);
}
