#pragma once
// Text from outside the game (a settings value, a script line, a file name) as it may be shown on
// a terminal: a control character there could retitle the terminal, clear it or fake a line.
#include <string>
#include <string_view>

namespace pr {

// The text with every control character shown as \xHH: the C0 controls (line feed and tab
// included) and DEL, the C1 controls U+0080 to U+009F (each of their two bytes), and every byte
// that is not part of valid UTF-8. Anything else is kept as it is.
std::string terminal_text(std::string_view text);

// The same for text of several lines: the line feeds between them stay.
std::string terminal_lines(std::string_view text);

}  // namespace pr
