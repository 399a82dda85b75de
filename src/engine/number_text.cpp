#include "engine/number_text.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include <fast_float/fast_float.h>
#include <fmt/format.h>

namespace pr {
namespace {

// A finite double's shortest round-trip decimal digits, without leading or trailing zeros, and
// the power of ten of the first digit.
struct Digits {
  bool negative = false;
  std::string digits;  // "0" for zero
  int exponent = 0;
};

// {fmt}'s "{}" gives the shortest round-trip digits (Dragonbox), though in a fixed or scientific
// layout of its own choosing; only the digits and where the point stands are taken from it.
Digits shortest_digits(double value) {
  char buffer[64];
  auto written = fmt::format_to_n(buffer, sizeof buffer, "{}", value);
  std::string_view text(buffer, static_cast<std::size_t>(written.out - buffer));
  Digits d;
  int before_point = 0;
  bool point = false;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      point = true;
    } else if (c == 'e') {
      int e = 0;
      std::from_chars(text.data() + i + 1 + (text[i + 1] == '+'), text.data() + text.size(), e);
      d.exponent += e;
      break;
    } else {
      d.digits += c;
      if (!point) ++before_point;
    }
  }
  d.exponent += before_point - 1;
  std::size_t lead = d.digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    return Digits{d.negative, std::string(1, '0'), 0};
  }
  d.digits.erase(0, lead);
  d.exponent -= static_cast<int>(lead);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

// The exact decimal value of a double that is a whole number: past 2^53 its shortest digits
// padded with zeros would name another number than the one stored, and to_chars writes this one.
std::string exact_whole(double magnitude) {
  int exponent = 0;
  double fraction = std::frexp(magnitude, &exponent);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int shift = exponent - 53;
  if (shift <= 0) return std::to_string(mantissa >> -shift);
  std::string digits = std::to_string(mantissa);  // doubled shift times, least digit last
  for (int k = 0; k < shift; ++k) {
    int carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
      int twice = (*it - '0') * 2 + carry;
      *it = static_cast<char>('0' + twice % 10);
      carry = twice / 10;
    }
    if (carry) digits.insert(digits.begin(), '1');
  }
  return digits;
}

std::string scientific(const Digits& d) {
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  out += d.exponent < 0 ? "e-" : "e+";
  int e = std::abs(d.exponent);
  if (e < 10) out += '0';
  out += std::to_string(e);
  return out;
}

// The text of a NaN or an infinity as to_chars writes it, or empty for a finite value.
std::string special_text(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return {};
}

}  // namespace

std::string shortest_text(double value) {
  if (!std::isfinite(value)) return special_text(value);
  Digits d = shortest_digits(value);
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  // Lengths without the sign, which both forms share.
  const int scientific_length = n + (n > 1 ? 1 : 0) + 2 + (std::abs(e) >= 100 ? 3 : 2);
  const int fixed_length = e >= n - 1 ? e + 1 : e >= 0 ? n + 1 : n + 1 - e;
  if (scientific_length < fixed_length) return scientific(d);
  std::string out = d.negative ? "-" : "";
  if (e >= n - 1) {
    out += exact_whole(std::fabs(value));
  } else if (e >= 0) {
    out.append(d.digits, 0, static_cast<std::size_t>(e + 1));
    out += '.';
    out.append(d.digits, static_cast<std::size_t>(e + 1));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out += d.digits;
  }
  return out;
}

std::string shortest_scientific(double value) {
  if (!std::isfinite(value)) return special_text(value);
  return scientific(shortest_digits(value));
}

std::from_chars_result read_double(const char* first, const char* last, double& value) {
  double parsed = 0;
  auto result = fast_float::from_chars(first, last, parsed);
  if (result.ec != std::errc()) return {result.ptr, result.ec};
  // fast_float rounds a number beyond the range to an infinity or to zero; from_chars calls that
  // out of range and leaves the value as it was.
  bool out_of_range = false;
  if (std::isinf(parsed)) {
    const char* p = first + (*first == '-');
    out_of_range = *p != 'i' && *p != 'I';
  } else if (parsed == 0) {
    for (const char* p = first; p != result.ptr && *p != 'e' && *p != 'E'; ++p) {
      if (*p >= '1' && *p <= '9') out_of_range = true;
    }
  }
  if (out_of_range) return {result.ptr, std::errc::result_out_of_range};
  value = parsed;
  return {result.ptr, std::errc()};
}

double leading_double(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
    text.remove_prefix(1);
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  double value = 0;
  if (text.empty()) return value;
  // fast_float's own rounding beyond the range is strtod's.
  fast_float::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace pr
