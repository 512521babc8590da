/*
 * Turns a message into its shown form line by line: ShownText splits at LF, Pieces cuts a line
 * into characters with the help of Decode, and ShownLine joins them again. A piece is one
 * character or the escape that replaces it, so the length limit counts characters, not bytes, and
 * a cut falls between pieces.
 */
#include "host/system/shown_text.h"

#include <cstdio>
#include <vector>

namespace {

// The code point at `text[at]` and its length in bytes; a byte that starts
// no well-formed character is taken alone, as U+FFFD.
char32_t Decode(const std::string& text, size_t at, size_t* length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  *length = 1;
  if (lead < 0x80) return lead;
  const size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (size == 0 || at + size > text.size()) return 0xFFFD;
  // The mask keeps the lead's own bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C3 A9 gives 3 << 6
  // | 0x29 = 0xE9.
  char32_t code = lead & (0x7F >> size);
  for (size_t i = 1; i < size; ++i) {
    // *length is still 1 here, so the caller resumes at the very next byte.
    if ((byte(at + i) & 0xC0) != 0x80) return 0xFFFD;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  *length = size;
  return code;
}

std::string Escaped(char32_t code) {
  switch (code) {
    case '\r': return "<CR>";
    case '\t': return "<TAB>";
    case 0x1B: return "<ESC>";
  }
  char text[16];
  std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(code));
  return text;
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// One line (no LF), escaped, its characters as shown pieces.
std::vector<std::string> Pieces(const std::string& line) {
  std::vector<std::string> pieces;
  for (size_t at = 0, length = 0; at < line.size(); at += length) {
    const char32_t code = Decode(line, at, &length);
    pieces.push_back(IsControl(code) ? Escaped(code) : line.substr(at, length));
  }
  return pieces;
}

std::string ShownLine(const std::string& line) {
  const std::vector<std::string> pieces = Pieces(line);
  std::string shown;
  if (pieces.size() <= kMaxShownLine) {
    for (const std::string& piece : pieces) shown += piece;
    return shown;
  }
  // 480 pieces stay at each end: a line of 2000 loses 1040, one of 1001 loses 41.
  const size_t kept = kMaxShownLine / 2 - 20;
  for (size_t i = 0; i < kept; ++i) shown += pieces[i];
  shown += " \xE2\x80\xA6 (" + std::to_string(pieces.size() - 2 * kept) + " characters left out) \xE2\x80\xA6 ";
  for (size_t i = pieces.size() - kept; i < pieces.size(); ++i) shown += pieces[i];
  return shown;
}

}  // namespace

std::string ShownText(const std::string& utf8) {
  std::string shown;
  // With <=, a text that is empty or ends in LF gets a last turn with an empty line, which adds
  // nothing and breaks.
  for (size_t start = 0; start <= utf8.size();) {
    const size_t end = utf8.find('\n', start);
    shown += ShownLine(utf8.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    shown += '\n';
    start = end + 1;
  }
  return shown;
}
