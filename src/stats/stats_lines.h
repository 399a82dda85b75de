#pragma once
// The lines of the statistics screen: which counter each shows, in which form,
// and where it stands on the page.
#include <array>
#include <string>

namespace pr {

class Controller;

// The number of statistics lines, and of the achievements there are.
inline constexpr int kStatLines = 12;
inline constexpr double kAchievMax = 84;

// One line's value as drawn: the whole text, literal included, and the raised
// exponent of a value in the power-of-ten form (0 when it has none).
struct StatValue {
  std::string text;
  int exponent = 0;
};

// The place k of each line on the page (4 and 9 stay empty), in the order of
// zn1 to zn12.
inline constexpr std::array<int, kStatLines> kStatPlace = {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13};
// Where the achievements line stands, between the places of the lines.
inline constexpr double kAchievPlace = 14.5;

// The twelve value texts built from the counters as they stand now.
std::array<StatValue, kStatLines> stats_values(const Controller& c);

// The achievements line: the label, the number unlocked and how many there are.
std::string achievements_line(const Controller& c);

}  // namespace pr
