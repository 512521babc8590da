// Any name found in a folder, read by the parser that decides which files
// and folders the start-up sweep may remove.
//
// Input layout:
//   byte 0     bit 0: 0 a temporary output's name (".NAME.qrlhost-...tmp"),
//              1 a private settings folder's ("qrlhost-...")
//   the rest   the name, at most 300 bytes, any bytes
//
// What must hold: the parser takes exactly the names a plain reference
// takes (a regular expression over the whole name, and for an output the
// extension of NAME looked up in a list of its own), with the same run and
// count; and every name it takes is the one the name's maker gives for that
// run and count: nothing else is ever a candidate for removal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "fuzz_input.h"
#include "host/images/format_table.h"
#include "host/system/leftovers.h"

namespace {

constexpr size_t kMaxName = 300;

// The output extensions, listed here on their own: any case.
bool HasOutputExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find_first_of("\\/:", dot) != std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* known : {"png", "jpg", "jpeg", "bmp", "tif", "tiff", "gif", "webp"}) {
    if (extension == known) return true;
  }
  return false;
}

// The tag as the reference reads it, and for an output its NAME.
std::optional<LeftoverTag> Reference(const std::string& name, bool folder, std::string* output) {
  static const std::regex kFolder("qrlhost-([0-9a-f]{16})-([1-9a-f][0-9a-f]{0,7})");
  static const std::regex kOutput("\\.([\\s\\S]+)\\.qrlhost-([0-9a-f]{16})-([1-9a-f][0-9a-f]{0,7})\\.tmp");
  std::smatch match;
  if (!std::regex_match(name, match, folder ? kFolder : kOutput)) return std::nullopt;
  const size_t first = folder ? 1 : 2;
  if (!folder && !HasOutputExtension(match[1].str())) return std::nullopt;
  if (!folder) *output = match[1].str();
  return LeftoverTag{std::strtoull(match[first].str().c_str(), nullptr, 16),
                     static_cast<uint32_t>(std::strtoul(match[first + 1].str().c_str(), nullptr, 16))};
}

void Check(bool holds, const char* what, const std::string& name) {
  if (holds) return;
  fprintf(stderr, "check failed at %s for a name of %zu bytes\n", what, name.size());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const bool folder = (TakeByte(&in) & 1) != 0;
  const std::string name(reinterpret_cast<const char*>(RestData(in)), RestSize(in, kMaxName));
  const std::optional<LeftoverTag> tag = folder ? PrivateFolderTag(name) : TemporaryOutputTag(name, IsOutputFileName);
  std::string output;
  const std::optional<LeftoverTag> expected = Reference(name, folder, &output);
  Check(tag.has_value() == expected.has_value(), "taken as the reference takes it", name);
  if (!tag) return 0;
  Check(*tag == *expected, "the same run and count", name);
  const std::string made = folder ? PrivateFolderName(tag->run, tag->n) : TemporaryOutputName(output, tag->run, tag->n);
  Check(made == name, "the maker gives the name", name);
  return 0;
}
