#include "host/system/leftovers.h"

#include <cstdio>

namespace {

constexpr char kTag[] = "qrlhost-";
constexpr size_t kTagLength = sizeof kTag - 1;

bool SameLetters(const std::string& text, size_t at, const char* lower) {
  for (size_t i = 0; lower[i] != '\0'; ++i) {
    if (at + i >= text.size()) return false;
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// A hexadecimal number of 1 to 8 digits from `*at`, up to `end`; `*at`
// moves past it.
std::optional<uint32_t> Hex(const std::string& text, size_t* at, size_t end) {
  uint32_t value = 0;
  const size_t start = *at;
  for (; *at < end; ++*at) {
    const char c = text[*at];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    if (*at - start == 8) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  if (*at == start) return std::nullopt;
  return value;
}

// "qrlhost-<hex>-<hex>" exactly from `at` to `end`: the first number.
std::optional<uint32_t> TaggedProcess(const std::string& text, size_t at, size_t end) {
  if (end < at + kTagLength || !SameLetters(text, at, kTag)) return std::nullopt;
  at += kTagLength;
  const std::optional<uint32_t> process = Hex(text, &at, end);
  if (!process || at >= end || text[at] != '-') return std::nullopt;
  ++at;
  if (!Hex(text, &at, end) || at != end) return std::nullopt;
  return process;
}

std::string Tagged(uint32_t process, uint32_t n) {
  char text[32];
  snprintf(text, sizeof text, "%s%x-%x", kTag, process, n);
  return text;
}

}  // namespace

std::string PrivateFolderName(uint32_t process, uint32_t n) { return Tagged(process, n); }

std::string TemporaryOutputName(const std::string& outputName, uint32_t process, uint32_t n) {
  return "." + outputName + "." + Tagged(process, n) + ".tmp";
}

std::optional<uint32_t> PrivateFolderProcess(const std::string& name) { return TaggedProcess(name, 0, name.size()); }

std::optional<uint32_t> TemporaryOutputProcess(const std::string& name) {
  // "." NAME "." TAG ".tmp", NAME not empty.
  if (name.size() < 1 + 1 + 1 + kTagLength + 4 || name[0] != '.' || !SameLetters(name, name.size() - 4, ".tmp")) {
    return std::nullopt;
  }
  const size_t end = name.size() - 4;
  const size_t dot = name.rfind('.', end - 1);
  if (dot == std::string::npos || dot < 2) return std::nullopt;
  return TaggedProcess(name, dot + 1, end);
}
