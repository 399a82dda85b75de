#pragma once
// Doubles as text and back, the same in every build: the browser's standard library writes and
// reads no doubles with std::to_chars and std::from_chars, so the saves and the number forms go
// through these instead, which give exactly what those functions give where they exist.
#include <charconv>
#include <string>
#include <string_view>

namespace pr {

// The shortest text that reads back as the same double, as std::to_chars(first, last, value)
// writes it: fixed or scientific, whichever is shorter, fixed on a tie ("2.2e+07", "0.001", "-0").
std::string shortest_text(double value);

// The same shortest digits always in scientific form, as std::to_chars with
// std::chars_format::scientific writes them ("1e-03", "2.2e+07", "-0e+00").
std::string shortest_scientific(double value);

// Reads a double as std::from_chars(first, last, value) does: the same texts taken, the same
// result, and result_out_of_range (value untouched) for a number beyond the range of a double.
std::from_chars_result read_double(const char* first, const char* last, double& value);

// The number a text starts with, read as std::strtod reads a decimal one: after blanks and an
// optional plus, whatever follows ignored, 0 when there is none, a number beyond the range of a
// double rounded to the infinity or the zero it nears. Hexadecimal numbers read as their "0".
double leading_double(std::string_view text);

}  // namespace pr
