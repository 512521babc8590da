// Reading a spacing typed into one of the settings dialog's edits.
//
// ReadBoundedInt(dialog, id, max, min) reads the edit's text into a 30-byte
// buffer and hands it to ParseBoundedInt. The text is read the way a "%d"
// scan reads it: leading white space (space, \t, \n, \v, \f, \r) skipped, an
// optional + or -, then decimal digits up to the first other character, so
// "12abc" reads 12. Bytes of 0x80 and above (code page 932 lead bytes, such as
// those of full-width digits) are neither digits nor white space.
#pragma once

#include <cstdint>

// Only this many characters of the text count: the most that GetWindowTextA
// puts into a 30-byte buffer before its terminating zero.
constexpr int32_t kBoundedIntTextLength = 29;

// Returns the number in text, clamped: below min becomes min, then above max
// becomes max (in that order, so bounds with min > max give max). Text that is
// empty, or that holds no digit directly after its white space and optional
// sign, gives min. A number beyond the 32-bit range counts as the nearest
// 32-bit integer of its sign before the clamping; digits are accumulated with
// saturation, so no length of text can overflow. A null text counts as empty.
// Reading stops at the first zero byte or after kBoundedIntTextLength bytes.
int32_t ParseBoundedInt(const char* text, int32_t max, int32_t min);
