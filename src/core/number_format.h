#pragma once
// The number display forms: how every amount becomes text.
#include <optional>
#include <string>
#include <string_view>

namespace pr {

// A form with a raised power-of-ten exponent drawn beside the text.
struct Powered {
  std::string text;
  int exponent = 0;   // 0 when the form did not use powers of ten
  std::string head;   // the part of text after which the exponent is drawn (item income form)
};

// Which values count as whole: exactly integral ones, or also those a rounding error away from
// an integer (35.00000000000015 after 700 steps of 0.05).
enum class Whole { exact, near };
// The whole number v is shown as, or nothing when it is shown with decimals.
std::optional<double> shown_whole(double v, Whole rule);
// The whole number a whole value is drawn as: above 2^53 a double's digits past the fifteenth
// are the noise of its binary form (an income of 4.4e21 reads 4400000000000000500000), so they
// show as zeros; the value rounded to 15 significant digits. Below that, the value itself.
double shown_digits(double whole);

// Whole values (Whole::near): all integer digits, no point; others: two decimals, rounded.
std::string plain_number(double v);
// The same with only exactly integral values whole and every digit kept, even above 2^53:
// for texts that are stored and read back, not shown.
std::string exact_plain_number(double v);
// Rounded to one decimal, at least one digit before the point.
std::string one_decimal(double v);
// The integer part (after rounding to two decimals), a space before every third
// digit from the right, at most max_separators spaces.
std::string grouped_whole(double v, int max_separators);
std::string tap_amount(double v);
std::string ore_header(double v);
std::string per_second_header(double v);
Powered power_of_ten(double v);
Powered tab_price(double v);
Powered item_income(double v, std::string_view persec);
std::string reward_amount(double v);
Powered statistics_value(double v);

}  // namespace pr
