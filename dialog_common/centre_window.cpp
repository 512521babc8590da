// Centre a window on the screen (see centre_window.h).
#include "dialog_common/centre_window.h"

namespace {

// The header's formula for one axis; low and high are the window's two edges on it.
int32_t CentredCoordinate(int32_t screen, int32_t low, int32_t high) {
  // Screen is widened before adding: 2000000000 + 2000000000 overflows 32 bits, though less
  // 2100000000 and halved it is 950000000.
  const int64_t n =
      (static_cast<int64_t>(screen) + low - static_cast<int64_t>(high)) / 2;
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

}  // namespace

void CentredOrigin(int32_t screenWidth, int32_t screenHeight, int32_t left,
                   int32_t top, int32_t right, int32_t bottom, int32_t* x,
                   int32_t* y) {
  *x = CentredCoordinate(screenWidth, left, right);
  *y = CentredCoordinate(screenHeight, top, bottom);
}
