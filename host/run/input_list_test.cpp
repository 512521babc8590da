/*
 * Runs the list parser over texts it has to accept, comparing the inputs in order, and over texts
 * it has to refuse, comparing the reason and the line number in it.
 */
#include "host/run/input_list.h"

#include <gtest/gtest.h>

namespace {

// Takes a piece of several bytes, which std::string's constructor from a count and a single char
// cannot repeat.
std::string Repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(InputList, OneInputALineOfUtf8Text) {
  // The literal after the byte-order mark is split because a hex escape runs on through any hex
  // digits and would swallow the "a" of the name.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> inputs;
  } cases[] = {
      {"lines", "a.jpg\nphotos\nin/*.png\n", {"a.jpg", "photos", "in/*.png"}},
      {"the last line without its LF", "a.jpg\nb.jpg", {"a.jpg", "b.jpg"}},
      {"CRLF", "a.jpg\r\nb.jpg\r\n", {"a.jpg", "b.jpg"}},
      {"blank lines, also of a CR alone", "\na.jpg\n\n\r\nb.jpg\n\n", {"a.jpg", "b.jpg"}},
      {"a byte-order mark", "\xEF\xBB\xBF" "a.jpg\n", {"a.jpg"}},
      {"spaces are part of a name", " a b.jpg \n", {" a b.jpg "}},
      {"a CR inside a line stays", "a\rb.jpg\n", {"a\rb.jpg"}},
      {"names in any script", "caf\xC3\xA9.jpg\n\xE5\x86\x99\xE7\x9C\x9F.png\n\xF0\x9F\x93\xB7.gif\n",
       {"caf\xC3\xA9.jpg", "\xE5\x86\x99\xE7\x9C\x9F.png", "\xF0\x9F\x93\xB7.gif"}},
      {"nothing", "", {}},
      {"blank lines only", "\n\r\n\n", {}},
      {"the longest name Windows takes", "a\n" + std::string(kMaxNameUnits, 'x') + "\n",
       {"a", std::string(kMaxNameUnits, 'x')}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> inputs;
    std::string why;
    EXPECT_TRUE(ParseInputList(c.text, &inputs, &why)) << c.name << ": " << why;
    EXPECT_EQ(inputs, c.inputs) << c.name;
  }
}

TEST(InputList, TextThatIsNotAListOfNamesIsRefusedByItsLine) {
  // The explicit 12 keeps the NULs in the string, which would otherwise end at the first. In the
  // Latin-1 name, E9 looks like the start of three bytes, but the "." after it cannot follow; the
  // character cut short has two of its three bytes when the line ends.
  const struct {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"names ended by NUL", std::string("a.jpg\0b.jpg\0", 12), "line 1 holds a NUL byte"},
      {"Latin-1", "a.jpg\ncaf\xE9.jpg\n", "line 2 is not UTF-8 text"},
      {"a character cut short", "ok\n\xE5\x86\n", "line 2 is not UTF-8 text"},
      {"an overlong slash", "a\xC0\xAF" "b\n", "line 1 is not UTF-8 text"},
      {"a surrogate", "\xED\xA0\x80\n", "line 1 is not UTF-8 text"},
      {"past U+10FFFF", "\xF4\x90\x80\x80\n", "line 1 is not UTF-8 text"},
      {"a line longer than any name", "a\n" + std::string(kMaxNameUnits + 1, 'x') + "\nb\n",
       "line 2 is 32768 characters long, longer than any name Windows takes (32767)"},
      // A character past U+FFFF is two UTF-16 units: 16384 of them are 32768.
      {"... in UTF-16 units", Repeated("\xF0\x9F\x93\xB7", kMaxNameUnits / 2 + 1), "line 1 is 32768 characters"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> inputs;
    std::string why;
    EXPECT_FALSE(ParseInputList(c.text, &inputs, &why)) << c.name;
    // Part of the message is enough: some cases give just its beginning.
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
}

}  // namespace
