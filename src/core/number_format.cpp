#include "core/number_format.h"

#include <cmath>
#include <optional>
#include <system_error>
#include <string>

#include "engine/number_text.h"

namespace pr {

namespace {

// NaN and the infinities have no sensible amount to show; they read as 0 so a
// broken value somewhere never crashes the drawing of a screen.
double sane(double v) { return std::isfinite(v) ? v : 0.0; }

// The shortest decimal digits that read back as the same double, written out
// without exponent notation: 2.5e34 becomes "25" and 33 zeros, 1e-3 "0.001".
// Starting from the scientific form keeps huge integers from printing the
// exact binary value's digits (1e23 would otherwise end in ...991611392).
std::string shortest_fixed(double magnitude) {
  const std::string sci = shortest_scientific(magnitude);  // "d.ddde+XX" or "de-XX"
  const auto e = sci.find('e');
  std::string digits = sci.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // drop the point after the first digit
  const int exponent = std::stoi(sci.substr(e + 1));

  const int whole_len = exponent + 1;  // digits before the point
  const int n = static_cast<int>(digits.size());
  if (whole_len >= n) return digits + std::string(static_cast<std::size_t>(whole_len - n), '0');
  if (whole_len > 0) {
    return digits.substr(0, static_cast<std::size_t>(whole_len)) + "." +
           digits.substr(static_cast<std::size_t>(whole_len));
  }
  return "0." + std::string(static_cast<std::size_t>(-whole_len), '0') + digits;
}

// Adds one to a string of decimal digits, growing it on a carry out of the
// first digit ("999" becomes "1000").
void increment_digits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The value with exactly `decimals` digits after the point. Rounding works on
// the shortest decimal form of the double, half away from zero: 0.125 gives
// "0.13" and 1.005 gives "1.01", as a player reading the number would expect,
// rather than the result of the binary value lying just below the tie.
std::string fixed_rounded(double v, int decimals) {
  v = sane(v);
  const bool negative = std::signbit(v);
  std::string s = shortest_fixed(std::fabs(v));
  const auto point = s.find('.');
  std::string whole = s.substr(0, point);
  std::string frac = point == std::string::npos ? "" : s.substr(point + 1);

  const bool round_up = frac.size() > static_cast<std::size_t>(decimals) &&
                        frac[static_cast<std::size_t>(decimals)] >= '5';
  frac.resize(static_cast<std::size_t>(decimals), '0');
  if (round_up) {
    // Round the whole and fraction digits as one number, then split again.
    std::string all = whole + frac;
    increment_digits(all);
    whole = all.substr(0, all.size() - frac.size());
    frac = all.substr(all.size() - frac.size());
  }

  std::string out = whole;
  if (decimals > 0) out += "." + frac;
  // A negative amount that rounds to zero shows as zero, not "-0.00".
  const bool all_zero = out.find_first_not_of("0.") == std::string::npos;
  if (negative && !all_zero) out.insert(out.begin(), '-');
  return out;
}

// Whether a text is drawn for the player or stored to be read back as the same value.
enum class Digits { shown, stored };
std::string plain_text(double v, Whole rule, Digits digits);

// Plain number text that always ends in a point and two decimals. Its callers cut the
// decimals, not round them, so only an exactly integral value drops its own.
std::string with_decimals(double v) {
  std::string t = plain_text(v, Whole::exact, Digits::shown);
  if (t.find('.') == std::string::npos) t += ".00";
  return t;
}

// Puts a space before every third digit of the integer part of t (which ends in
// a point and two decimals), counting from the right, making at most
// max_separators spaces. A leading minus sign is kept out of the grouping.
std::string group_digits(std::string t, int max_separators) {
  std::string sign;
  if (!t.empty() && t[0] == '-') {
    sign = "-";
    t.erase(0, 1);
  }
  const int len = static_cast<int>(t.size());
  // Separator k goes before the character at 1-based position len - 5 - 3(k-1).
  // Going from the rightmost separator leftwards keeps the positions valid.
  for (int k = 1; k <= max_separators; ++k) {
    const int threshold = 6 + 3 * (k - 1);
    if (len <= threshold) break;
    const int position = len - 5 - 3 * (k - 1);
    t.insert(static_cast<std::size_t>(position - 1), 1, ' ');
  }
  return sign + t;
}

// A powered result whose exponent, if any, is drawn after the whole text.
Powered whole_text(std::string text, int exponent = 0) {
  Powered p;
  p.text = std::move(text);
  p.exponent = exponent;
  p.head = p.text;
  return p;
}

}  // namespace

std::optional<double> shown_whole(double v, Whole rule) {
  v = sane(v);
  // Every integral double is whole; above 2^53 every double is integral, and how many of
  // such a value's digits are shown is shown_digits' to say.
  if (v == std::floor(v)) return v;
  // Sums of fractions such as 0.05 miss the integer they add up to by a few units in the
  // last place; within a billionth of it they show as that integer (10.999 does not).
  const double nearest = std::round(v);
  if (rule == Whole::near && nearest != 0 && std::fabs(v - nearest) <= 1e-9 * std::fabs(nearest))
    return nearest;
  return std::nullopt;
}

double shown_digits(double whole) {
  whole = sane(whole);
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  if (!(std::fabs(whole) > kExactLimit)) return whole;
  const std::string sci = shortest_scientific(std::fabs(whole));  // "d.ddde+XX"
  const auto e = sci.find('e');
  std::string digits = sci.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);
  constexpr std::size_t kShown = 15;
  if (digits.size() <= kShown) return whole;
  // Rounded half away from zero on the shortest digits, as the decimals are.
  const bool round_up = digits[kShown] >= '5';
  digits.resize(kShown);
  const std::string cut = digits;
  if (round_up) increment_digits(digits);
  // Fifteen digits always read back as themselves, so the text of the double read here
  // has exactly these digits and zeros after them.
  const int exponent = std::stoi(sci.substr(e + 1)) - static_cast<int>(kShown - 1);
  const auto read = [&](std::string text) {
    text += 'e';
    text += std::to_string(exponent);
    double v = 0;
    const auto r = read_double(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc{} ? std::optional<double>(v) : std::nullopt;
  };
  // Only near the largest double can rounding up leave the doubles; it is cut there instead.
  const std::optional<double> rounded = read(digits);
  return std::copysign(rounded ? *rounded : read(cut).value_or(std::fabs(whole)), whole);
}

namespace {

std::string plain_text(double v, Whole rule, Digits digits) {
  v = sane(v);
  if (auto whole = shown_whole(v, rule)) {
    if (digits == Digits::shown) whole = shown_digits(*whole);
    // Every whole value is printed without exponent; below 2^53 the shortest form
    // is the exact integer, above it the shortest digits padded with zeros.
    std::string s = shortest_fixed(std::fabs(*whole));
    return (*whole < 0 ? "-" : "") + s;
  }
  return fixed_rounded(v, 2);
}

}  // namespace

std::string plain_number(double v) { return plain_text(v, Whole::near, Digits::shown); }

std::string exact_plain_number(double v) { return plain_text(v, Whole::exact, Digits::stored); }

std::string one_decimal(double v) { return fixed_rounded(v, 1); }

std::string grouped_whole(double v, int max_separators) {
  std::string t = group_digits(with_decimals(v), max_separators);
  t.resize(t.size() - 3);
  return t;
}

std::string tap_amount(double v) {
  v = sane(v);
  if (v < 10) {
    // Amounts just above a whole number (k up to k.1) show as that whole number.
    for (int k = 1; k <= 9; ++k) {
      const double band_end = (k * 10 + 1) / 10.0;  // the double nearest to k.1
      if (v >= k && v < band_end) return plain_number(k);
    }
    return one_decimal(v);
  }
  return grouped_whole(v, 4);
}

std::string ore_header(double v) { return grouped_whole(v, 6); }

std::string per_second_header(double v) {
  std::string t = group_digits(with_decimals(v), 4);
  t.pop_back();  // keep one decimal; the second is dropped, not rounded
  return t;
}

Powered power_of_ten(double v) {
  v = sane(v);
  if (v < 1e10) return whole_text(grouped_whole(v, 3));  // too small to need the form
  const std::string t = with_decimals(v);
  const int digits = static_cast<int>(t.size()) - 3;
  const std::string lead = t.substr(0, 10);
  std::string text = lead.substr(0, 1) + " " + lead.substr(1, 3) + " " + lead.substr(4, 3) + " " +
                     lead.substr(7, 3) + "*10";
  return whole_text(std::move(text), digits - 10);
}

Powered tab_price(double v) {
  v = sane(v);
  if (v < 10) return whole_text(one_decimal(v));
  if (v < 1e10) return whole_text(grouped_whole(v, 3));
  return power_of_ten(v);
}

Powered item_income(double v, std::string_view persec) {
  v = sane(v);
  if (v < 10) return whole_text('+' + one_decimal(v) + std::string(persec));
  if (v < 1e10) return whole_text('+' + grouped_whole(v, 3) + std::string(persec));
  const Powered p = power_of_ten(v);
  Powered out;
  out.head = "+" + p.text;
  out.exponent = p.exponent;
  out.text = out.head + "  " + std::string(persec);
  return out;
}

std::string reward_amount(double v) { return "  " + grouped_whole(v, 4); }

Powered statistics_value(double v) {
  v = sane(v);
  std::string t = plain_number(v);
  if (t.find('.') != std::string::npos) t.resize(t.size() - 3);
  if (v > 1e10) {
    const int len = static_cast<int>(t.size());
    return whole_text(t.substr(0, 9) + "*10  ", len - 9);
  }
  return whole_text(std::move(t));
}

}  // namespace pr
