// The pattern matcher over names and patterns of any shape, against a plain
// reference written out here: a table over the characters of both, where *
// stands for any run of characters, ? for one character (a whole UTF-8
// one), and any other character for itself, ASCII letters in either case.
//
// Input layout:
//   byte 0        where the name ends and the pattern begins, taken mod the
//                 length of the rest plus one
//   the rest      one symbol a byte, the byte mod 11 picking among a, A, b,
//                 B, ., é (2 bytes), 写 (3), 📷 (4), *, ?, and Z
// Both strings are UTF-8, as every name the file system gives is.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "host/run/naming.h"

namespace {

const char* const kSymbols[] = {"a", "A", "b", "B", ".", "\xC3\xA9", "\xE5\x86\x99", "\xF0\x9F\x93\xB7", "*", "?", "Z"};
constexpr size_t kSymbolCount = sizeof kSymbols / sizeof kSymbols[0];

std::string Folded(const std::string& symbol) {
  return symbol.size() == 1 && symbol[0] >= 'A' && symbol[0] <= 'Z' ? std::string(1, static_cast<char>(symbol[0] + 32))
                                                                     : symbol;
}

bool ReferenceMatch(const std::vector<std::string>& name, const std::vector<std::string>& pattern) {
  // matches[i][j]: the first i characters of the name against the first j
  // of the pattern.
  std::vector<std::vector<bool>> matches(name.size() + 1, std::vector<bool>(pattern.size() + 1, false));
  matches[0][0] = true;
  for (size_t j = 1; j <= pattern.size(); ++j) matches[0][j] = matches[0][j - 1] && pattern[j - 1] == "*";
  for (size_t i = 1; i <= name.size(); ++i) {
    for (size_t j = 1; j <= pattern.size(); ++j) {
      const std::string& p = pattern[j - 1];
      if (p == "*") {
        matches[i][j] = matches[i][j - 1] || matches[i - 1][j];
      } else {
        matches[i][j] = matches[i - 1][j - 1] && (p == "?" || Folded(p) == Folded(name[i - 1]));
      }
    }
  }
  return matches[name.size()][pattern.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = data[0] % size;  // the rest is size - 1 symbols
  std::vector<std::string> name, pattern;
  std::string nameText, patternText;
  for (size_t i = 1; i < size; ++i) {
    const std::string symbol = kSymbols[data[i] % kSymbolCount];
    (i <= split ? name : pattern).push_back(symbol);
    (i <= split ? nameText : patternText) += symbol;
  }
  FUZZ_CHECK(MatchesPattern(nameText, patternText) == ReferenceMatch(name, pattern));
  return 0;
}
