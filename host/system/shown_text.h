// Messages as the terminal shows them: a file's name may hold any
// character, and may be as long as a list line allows.
#pragma once

#include <cstddef>
#include <string>

// The longest line shown whole, in characters.
constexpr size_t kMaxShownLine = 1000;

// `utf8` with every control character but the line ends (CR, ESC, DEL, the
// C1 controls) written as <CR>, <ESC> or <U+XXXX>, so that no name moves
// the cursor, rewrites a line or sends the terminal a command; and each line
// longer than kMaxShownLine characters cut in its middle, its start and end
// kept, with how much was left out.
std::string ShownText(const std::string& utf8);
