/*
 * Turns the text of a command-line value into a cell size or a colour. Both public parsers return
 * a bool, hand the result back through a pointer and fill *error when they fail. A size is cut at
 * its first separator, and each part goes through the same strict number reader that the colour
 * channels use. A colour is looked up by name first, then read as # digits, then as three
 * comma-separated channels. The name lookup is a binary search, so the table has to stay sorted,
 * which is checked at compile time.
 */
#include "host/cli/grid_options.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// A decimal number of at most 9 digits and nothing else; false otherwise.
bool ReadNumber(const std::string& text, int32_t* value) {
  // Nine digits reach 999999999 at most, which fits an int32_t, so the sum below cannot overflow.
  // The limit is on the length of the text, so leading zeros count towards it. On failure *value
  // keeps what it had.
  if (text.empty() || text.size() > 9) return false;
  int32_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

// Reads one side of a size. The syntax message quotes the whole argument, because the part alone
// may be empty, as the height in "16x" is; the range message names just the part that is out of
// range.
bool ReadSpacing(const std::string& text, const std::string& whole, int32_t* value, std::string* error) {
  if (!ReadNumber(text, value)) {
    *error = "'" + whole + "' is not W or WxH (numbers of pixels)";
    return false;
  }
  // By now *value already holds the number, even if it is about to be refused.
  if (*value < kMinSpacing || *value > kMaxSpacing) {
    *error = "cell spacing " + text + " is outside " + std::to_string(kMinSpacing) + " to " +
             std::to_string(kMaxSpacing);
    return false;
  }
  return true;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Gives 0 to 15, or -1 for a character that is not a hexadecimal digit, so callers test for a
// negative result.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The named colours of CSS (Color Module Level 4), in alphabetical order,
// as 0xRRGGBB. White and black are among them.
struct NamedColourEntry {
  const char* name;
  uint32_t rgb;
};
constexpr NamedColourEntry kNamedColours[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xADFF2F}, {"grey", 0x808080},
    {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080}, {"oldlace", 0xFDF5E6},
    {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500}, {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F},
    {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6}, {"purple", 0x800080},
    {"rebeccapurple", 0x663399}, {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C}, {"teal", 0x008080},
    {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
};

// Orders as strcmp does, but can run at compile time. A name that is the start of another comes
// first: "blue" is before "blueviolet" because its ending '\0' is less than 'v'. Equal names give
// false, so InOrder refuses duplicates too.
constexpr bool Before(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

constexpr bool InOrder() {
  for (size_t i = 1; i < std::size(kNamedColours); ++i) {
    if (!Before(kNamedColours[i - 1].name, kNamedColours[i].name)) return false;
  }
  return true;
}
// A name added in the wrong place stops the build here; otherwise the binary search could miss
// entries.
static_assert(InOrder(), "NamedColour searches the names in alphabetical order");
static_assert(std::size(kNamedColours) == 148, "CSS names 148 colours, grey and gray spelt both ways");

// Expects a name already in lower case, as the table is. The search finds the first entry not less
// than the name, which need not be equal: "reddish" lands on "rosybrown" and gives nullopt. A name
// after "yellowgreen" lands on the end, which must be ruled out before the entry is read.
std::optional<uint32_t> NamedColour(const std::string& lowerName) {
  const auto* end = std::end(kNamedColours);
  const auto* found = std::lower_bound(std::begin(kNamedColours), end, lowerName,
                                       [](const NamedColourEntry& entry, const std::string& name) {
                                         return name.compare(entry.name) > 0;
                                       });
  if (found == end || lowerName != found->name) return std::nullopt;
  return found->rgb;
}

// Each cast keeps the low 8 bits, so 0xFF8000 gives 0xFF, 0x80 and 0x00, that is 255, 128, 0.
Rgb RgbOf(uint32_t packed) {
  return {static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
}

}  // namespace

bool ParseCellSize(const std::string& text, CellSize* cell, std::string* error) {
  // These are the two UTF-8 bytes of the sign, so the split has to skip two characters instead of
  // one.
  static const std::string kTimes = "\xC3\x97";  // ×, as people also write it
  size_t split = std::string::npos;
  size_t splitLength = 1;
  // Just the first x splits. Any later one stays in the height and fails as a non-digit:
  // "16x16x16" leaves "16x16". "0x16" is no hexadecimal number here but a width of 0, which is out
  // of range.
  if (const size_t x = text.find_first_of("xX"); x != std::string::npos) {
    split = x;
  } else if (const size_t times = text.find(kTimes); times != std::string::npos) {
    split = times;
    splitLength = kTimes.size();
  }
  if (split == std::string::npos) {
    if (!ReadSpacing(text, text, &cell->width, error)) return false;
    cell->height = cell->width;
    return true;
  }
  // The && stops at the first bad side, so *error describes the width if both are wrong. With
  // "16x300" the width is already stored when the height fails, so *cell is meaningful only after
  // true.
  return ReadSpacing(text.substr(0, split), text, &cell->width, error) &&
         ReadSpacing(text.substr(split + splitLength), text, &cell->height, error);
}

bool ParseColour(const std::string& text, Rgb* colour, std::string* error) {
  // The lower-case copy serves the lookup alone; messages below quote the text as it was typed.
  if (const std::optional<uint32_t> named = NamedColour(Lower(text))) {
    *colour = RgbOf(*named);
    return true;
  }
  // The sizes include the '#'. Text of another length goes on to the comma test and, without two
  // commas, to the general message at the end.
  if (!text.empty() && text[0] == '#' && (text.size() == 4 || text.size() == 7)) {
    // #RGB stands for #RRGGBB with each digit doubled.
    const size_t digits = text.size() - 1;
    uint32_t packed = 0;
    for (size_t i = 1; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      // Leaves the loop with *colour untouched and ends at the general message.
      if (digit < 0) break;
      // Multiplying by 17 doubles a hexadecimal digit: 8 becomes 0x88, or 136. "#F80" thus grows
      // through 0xFF and 0xFF88 to 0xFF8800, while the long form shifts in one digit at a time.
      packed = packed << (digits == 3 ? 8 : 4) | static_cast<uint32_t>(digits == 3 ? digit * 17 : digit);
      if (i == digits) {
        *colour = RgbOf(packed);
        return true;
      }
    }
  } else if (std::count(text.begin(), text.end(), ',') == 2) {
    // Exactly two commas were counted, so both searches succeed. Parts can still be empty, as in
    // "1,,2", and ReadNumber refuses those.
    const size_t first = text.find(',');
    const size_t second = text.find(',', first + 1);
    const std::string parts[3] = {text.substr(0, first), text.substr(first + 1, second - first - 1),
                                  text.substr(second + 1)};
    int32_t values[3];
    bool ok = true;
    // The order matters: values[i] is compared only after ReadNumber has set it. No lower bound is
    // needed, since a minus sign is not a digit.
    for (int i = 0; i < 3; ++i) ok = ok && ReadNumber(parts[i], &values[i]) && values[i] <= 255;
    if (ok) {
      *colour = {static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2])};
      return true;
    }
    *error = "'" + text + "' is not R,G,B with each channel 0 to 255";
    return false;
  }
  *error = "'" + text + "' is not a colour: use " + std::string(kColourForms);
  return false;
}
