// The --files-from parser over any bytes, against a plain reading of its
// rules written out here: lines end at LF, a CR before it goes, a UTF-8
// byte-order mark at the start goes, blank lines are skipped; a NUL byte,
// bytes that are not UTF-8 (decoded here by code point: no overlong form,
// no surrogate, nothing past U+10FFFF, no cut character) or a line longer
// than kMaxNameUnits UTF-16 units refuse the list, naming the first such
// line.
//
// Input layout: the whole input is the list's text.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "host/run/input_list.h"

namespace {

// Whether `line` is UTF-8 text, and its length in UTF-16 units.
bool ReferenceUtf8(const std::string& line, size_t* units) {
  *units = 0;
  for (size_t at = 0; at < line.size();) {
    const unsigned char lead = static_cast<unsigned char>(line[at]);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || at + length > line.size()) return false;
    uint32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
      const unsigned char next = static_cast<unsigned char>(line[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    *units += code > 0xFFFF ? 2 : 1;
    at += length;
  }
  return true;
}

// The reference: the inputs, or the number of the first line refused.
bool ReferenceParse(std::string text, std::vector<std::string>* inputs, size_t* badLine) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t units = 0;
    if (line.find('\0') != std::string::npos || !ReferenceUtf8(line, &units) || units > kMaxNameUnits) {
      *badLine = i + 1;
      return false;
    }
    if (!line.empty()) inputs->push_back(line);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> inputs, expected;
  std::string why;
  size_t badLine = 0;
  const bool parsed = ParseInputList(text, &inputs, &why);
  const bool referenceParsed = ReferenceParse(text, &expected, &badLine);
  FUZZ_CHECK(parsed == referenceParsed);
  if (parsed) {
    FUZZ_CHECK(inputs == expected);
    FUZZ_CHECK(why.empty());
  } else {
    FUZZ_CHECK(why.rfind("line " + std::to_string(badLine) + " ", 0) == 0);
  }
  return 0;
}
