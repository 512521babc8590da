/*
 * Writes and reads back the names of a run's leftovers, and decides which of them may go. Tagged
 * builds the tag that both kinds of name share, and TagAt accepts it only in that exact spelling.
 * MayRemoveLeftover judges facts its caller has gathered and does not touch the disk itself.
 */
#include "host/system/leftovers.h"

#include <cinttypes>
#include <cstdio>


namespace {

constexpr char kTag[] = "qrlhost-";
constexpr size_t kTagLength = sizeof kTag - 1;
constexpr size_t kRunDigits = 16;
constexpr size_t kMaxCountDigits = 8;
constexpr char kTemporaryEnd[] = ".tmp";
constexpr size_t kTemporaryEndLength = sizeof kTemporaryEnd - 1;

int LowerHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Lower-case hexadecimal digits of `text` from `at`, exactly `digits` of
// them for the run, and 1 to 8 without a leading zero for the count.
std::optional<uint64_t> HexField(const std::string& text, size_t at, size_t length) {
  uint64_t value = 0;
  for (size_t i = at; i < at + length; ++i) {
    const int digit = LowerHexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}

// "qrlhost-<16 digits>-<count>" exactly, from `at` to the end of `text`.
std::optional<LeftoverTag> TagAt(const std::string& text, size_t at) {
  // With `at` 0 the count begins at 8 + 16 + 1 = 25, so "qrlhost-5f3a9c01d2e4b6a7-2", 26 long, has
  // one count digit. The size test below comes first and keeps the indexing in range.
  const size_t countAt = at + kTagLength + kRunDigits + 1;
  if (text.size() <= countAt || text.compare(at, kTagLength, kTag) != 0 || text[countAt - 1] != '-') {
    return std::nullopt;
  }
  const size_t countLength = text.size() - countAt;
  // This refuses the count 0 as well, so a run must count from 1 for its names to be read back.
  // Eight digits are the most a uint32_t holds.
  if (countLength > kMaxCountDigits || text[countAt] == '0') return std::nullopt;
  const std::optional<uint64_t> run = HexField(text, at + kTagLength, kRunDigits);
  const std::optional<uint64_t> n = HexField(text, countAt, countLength);
  if (!run || !n) return std::nullopt;
  return LeftoverTag{*run, static_cast<uint32_t>(*n)};
}

std::string Tagged(uint64_t run, uint32_t n) {
  // The longest tag takes 8 + 16 + 1 + 8 = 33 characters and a null.
  char text[48];
  snprintf(text, sizeof text, "%s%016" PRIx64 "-%" PRIx32, kTag, run, n);
  return text;
}

}  // namespace

std::string PrivateFolderName(uint64_t run, uint32_t n) { return Tagged(run, n); }

std::string TemporaryOutputName(const std::string& outputName, uint64_t run, uint32_t n) {
  return "." + outputName + "." + Tagged(run, n) + kTemporaryEnd;
}

std::optional<LeftoverTag> PrivateFolderTag(const std::string& name) { return TagAt(name, 0); }

std::optional<LeftoverTag> TemporaryOutputTag(const std::string& name, WrittenNameTest written) {
  // "." NAME "." TAG ".tmp", NAME an output's name.
  if (name.size() < 2 + kTemporaryEndLength || name[0] != '.' ||
      name.compare(name.size() - kTemporaryEndLength, kTemporaryEndLength, kTemporaryEnd) != 0) {
    return std::nullopt;
  }
  const std::string stem = name.substr(0, name.size() - kTemporaryEndLength);
  // A tag holds no dot, so the last one stands before it, however many the output's name has. In
  // ".photo.png.qrlhost-5f3a9c01d2e4b6a7-3" it is at 10, and the name is the 9 characters from 1.
  const size_t dot = stem.rfind('.');
  // A dot at 1 would leave the output's name empty.
  if (dot == std::string::npos || dot < 2) return std::nullopt;
  const std::optional<LeftoverTag> tag = TagAt(stem, dot + 1);
  if (!tag || !written(stem.substr(1, dot - 1))) return std::nullopt;
  return tag;
}

bool MayRemoveLeftover(const LeftoverFacts& facts) {
  // Facts left at their defaults give false, so a check not made keeps the file.
  return facts.plainFile && facts.ownPath && facts.lease == LeaseProbe::kTaken;
}
