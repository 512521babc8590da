/*
 * Splits a list into lines and checks each one character by character before taking it as an
 * input. Utf8Length judges one character; ParseInputList adds its UTF-16 size to the line's and
 * stops at the first bad line. Inputs are appended as they are found and stay there on failure, so
 * the list is complete only when true is returned.
 */
#include "host/run/input_list.h"

namespace {

// The length of the well-formed UTF-8 character at `text[at]`, or 0.
size_t Utf8Length(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // C0 and C1 are no valid leads: they could encode just what already fits in one byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // The length is tested first, so that no byte past the end is read.
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

bool ParseInputList(const std::string& text, std::vector<std::string>* inputs, std::string* why) {
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (size_t number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Without a last LF this lands past the end, which ends the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t units = 0;  // UTF-16 units
    for (size_t at = 0; at < line.size();) {
      // Tested here because Utf8Length takes NUL as a plain one-byte character.
      if (line[at] == '\0') {
        *why = "line " + std::to_string(number) +
               " holds a NUL byte (names ended by NUL, as find -print0 writes them, are not read: one name a line)";
        return false;
      }
      const size_t length = Utf8Length(line, at);
      if (length == 0) {
        *why = "line " + std::to_string(number) + " is not UTF-8 text";
        return false;
      }
      at += length;
      // Four bytes mean a character past U+FFFF, a surrogate pair in UTF-16.
      units += length == 4 ? 2 : 1;
    }
    if (units > kMaxNameUnits) {
      *why = "line " + std::to_string(number) + " is " + std::to_string(units) +
             " characters long, longer than any name Windows takes (" + std::to_string(kMaxNameUnits) + ")";
      return false;
    }
    if (!line.empty()) inputs->push_back(line);
  }
  return true;
}
