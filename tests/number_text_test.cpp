// The number texts of every build against this machine's own std::to_chars and std::from_chars,
// which GCC's library has for doubles: not a digit of a save or a number form may differ.
#include "engine/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Limits = std::numeric_limits<double>;

std::string native(double v) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string native(double v, std::chars_format format) {
  char buffer[1100];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, format);
  return std::string(buffer, r.ptr);
}

std::string native(double v, std::chars_format format, int precision) {
  char buffer[1100];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, format, precision);
  return std::string(buffer, r.ptr);
}

// Every neighbour within `steps` doubles of v, v included.
void add_around(std::vector<double>& out, double v, int steps) {
  double down = v, up = v;
  out.push_back(v);
  for (int k = 0; k < steps; ++k) {
    down = std::nextafter(down, -Limits::infinity());
    up = std::nextafter(up, Limits::infinity());
    out.push_back(down);
    out.push_back(up);
  }
}

// The doubles compared: random bit patterns, random decimals, the neighbourhoods of powers of
// ten and two (where the shortest digits and the fixed-or-scientific choice change), subnormals,
// the game's own kind of amounts, and the named edges.
std::vector<double> corpus() {
  std::vector<double> out;
  std::mt19937_64 rng(20240611);
  for (int k = 0; k < 200000; ++k) out.push_back(std::bit_cast<double>(rng()));
  std::uniform_int_distribution<int> digit_count(1, 17), power(-330, 310);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int k = 0; k < 100000; ++k) {
    std::string text = std::to_string(1 + digit(rng) % 9) + ".";
    for (int n = digit_count(rng); n > 0; --n) text += static_cast<char>('0' + digit(rng));
    text += "e" + std::to_string(power(rng));
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    out.push_back(k % 2 ? v : -v);
  }
  for (int e = -325; e <= 309; ++e) add_around(out, std::pow(10.0, e), 20);
  for (int e = -1074; e <= 1023; ++e) add_around(out, std::ldexp(1.0, e), 3);
  for (double v : {9007199254740992.0, 18014398509481984.0, 1e16, 1e17, 1e21, 1e22, 1e23})
    add_around(out, v, 300);
  for (int k = 0; k < 50000; ++k) {
    out.push_back(std::bit_cast<double>(rng() & ((std::uint64_t{1} << 52) - 1)));  // subnormal
    out.push_back(static_cast<double>(k));
    out.push_back(k / 100.0);
    out.push_back(k * 0.37 / 30);
  }
  for (double v : {0.0, -0.0, Limits::max(), -Limits::max(), Limits::min(), Limits::denorm_min(),
                   22000000.0, 1e23, 5e-324, 0.001, 1e-7, 2.5e34, 0.1, 1.0 / 3, Limits::infinity(),
                   -Limits::infinity(), Limits::quiet_NaN(), -Limits::quiet_NaN()})
    out.push_back(v);
  return out;
}

TEST(NumberText, WritesWhatToCharsWritesForEveryDoubleOfTheCorpus) {
  const std::vector<double> doubles = corpus();
  ASSERT_GT(doubles.size(), 500000u);
  int shortest_wrong = 0, scientific_wrong = 0;
  for (double v : doubles) {
    std::string expected = native(v), got = pr::shortest_text(v);
    if (got != expected && ++shortest_wrong <= 10)
      ADD_FAILURE() << "shortest of " << native(v, std::chars_format::hex) << ": " << got
                    << " instead of " << expected;
    expected = native(v, std::chars_format::scientific);
    got = pr::shortest_scientific(v);
    if (got != expected && ++scientific_wrong <= 10)
      ADD_FAILURE() << "scientific of " << native(v, std::chars_format::hex) << ": " << got
                    << " instead of " << expected;
  }
  EXPECT_EQ(shortest_wrong, 0);
  EXPECT_EQ(scientific_wrong, 0);
}

// The named forms the save file and the number forms rely on.
TEST(NumberText, WritesTheKnownForms) {
  struct Case {
    double value;
    const char* shortest;
    const char* scientific;
  };
  const Case cases[] = {
      {22000000, "2.2e+07", "2.2e+07"},     {1e23, "1e+23", "1e+23"},
      {0.001, "0.001", "1e-03"},            {1e-7, "1e-07", "1e-07"},
      {-0.0, "-0", "-0e+00"},               {0, "0", "0e+00"},
      {5e-324, "5e-324", "5e-324"},         {2.5e34, "2.5e+34", "2.5e+34"},
      {Limits::max(), "1.7976931348623157e+308", "1.7976931348623157e+308"},
      {1152921504606846976.0, "1152921504606846976", "1.152921504606847e+18"},
      {123.456, "123.456", "1.23456e+02"},  {-Limits::infinity(), "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pr::shortest_text(c.value), c.shortest);
    EXPECT_EQ(pr::shortest_scientific(c.value), c.scientific);
  }
}

// The outcome of one read: how far it got, the error, and the value's bits (a sentinel stays
// when the value is left untouched).
struct Outcome {
  std::ptrdiff_t used;
  std::errc ec;
  std::uint64_t bits;
  bool operator==(const Outcome&) const = default;
};

constexpr double kSentinel = -12345.678;

Outcome read_native(const std::string& s) {
  double v = kSentinel;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return {r.ptr - s.data(), r.ec, std::bit_cast<std::uint64_t>(v)};
}

Outcome read_ours(const std::string& s) {
  double v = kSentinel;
  auto r = pr::read_double(s.data(), s.data() + s.size(), v);
  return {r.ptr - s.data(), r.ec, std::bit_cast<std::uint64_t>(v)};
}

// Texts people and other programs write, the ones from_chars refuses or reads only in part.
const std::vector<std::string> kEdgeTexts = {
    "1e400", "-1e400", "1e-400", "-1e-400", "0e400", "0e-400", "0.0000e999", "1e308", "2e308",
    "1.7976931348623157e308", "1.7976931348623159e308", "2.4703282292062327e-324",
    "2.4703282292062328e-324", "4.9e-324", "3e-324", "-", "+", ".", "-.", ".5", "-.5", "5.",
    "5.e3", "1e", "1e+", "1e-", "1E5", "1e+05", "0x1p3", "0x10", "inf", "-inf", "INF", "Infinity",
    "infinit", "infx", "nan", "-nan", "NaN", "nan(123)", "nan(", "nan()", "+1", "+inf", " 1",
    "1 ", "\t1", "", "e5", "00012", "-0", "0", "1,5", "1.5.5", "1_000", "--1", "1e5e5",
    "123456789012345678901234567890", "0.000000000000000000000000000000000000001e+39",
    "1" + std::string(800, '0'), "0." + std::string(400, '0') + "1", "9007199254740993",
    "1e-7", "22000000", "1e23",
};

TEST(NumberText, ReadsWhatFromCharsReads) {
  std::vector<std::string> texts = kEdgeTexts;
  for (double v : corpus()) {
    texts.push_back(native(v));
    if (texts.size() % 4 == 0) {
      texts.push_back(native(v, std::chars_format::scientific));
      texts.push_back(native(v, std::chars_format::general, 17));
      texts.push_back(native(v, std::chars_format::scientific, 25));
    }
  }
  // Random runs of the characters a number is made of, to catch what no one thought of.
  std::mt19937_64 rng(7);
  const std::string alphabet = "0123456789.eE+-infatyINFAN() x";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 12);
  for (int k = 0; k < 100000; ++k) {
    std::string s;
    for (std::size_t n = length(rng); n > 0; --n) s += alphabet[pick(rng)];
    texts.push_back(s);
  }
  ASSERT_GT(texts.size(), 700000u);
  int wrong = 0;
  for (const std::string& s : texts) {
    Outcome expected = read_native(s), got = read_ours(s);
    if (!(got == expected) && ++wrong <= 10)
      ADD_FAILURE() << "'" << s << "': used " << got.used << " error " << int(got.ec) << " bits "
                    << got.bits << " instead of " << expected.used << ", " << int(expected.ec)
                    << ", " << expected.bits;
  }
  EXPECT_EQ(wrong, 0);
}

// The ready list's rewards are read as strtod read them; hexadecimal numbers are the one
// difference, and no reward is written in hexadecimal.
TEST(NumberText, LeadingDoubleReadsWhatStrtodReadsOfADecimalNumber) {
  std::vector<std::string> texts = kEdgeTexts;
  for (const char* s : {" 12", "\t\n 3.5abc", "+7", "+-7", "-+7", "++7", "+", " +.5", "+inf",
                        "  ", "12-5", "96 ", "1e400x", "-1e-400"})
    texts.push_back(s);
  std::mt19937_64 rng(11);
  const std::string alphabet = "0123456789.eE+- infatyINFAN()\t";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 12);
  for (int k = 0; k < 100000; ++k) {
    std::string s;
    for (std::size_t n = length(rng); n > 0; --n) s += alphabet[pick(rng)];
    texts.push_back(s);
  }
  int wrong = 0;
  for (const std::string& s : texts) {
    if (s.find_first_of("xX") != std::string::npos) continue;
    double expected = std::strtod(s.c_str(), nullptr), got = pr::leading_double(s);
    // A NaN's payload ("nan(123)") is not kept; its sign is.
    bool same = std::isnan(expected)
                    ? std::isnan(got) && std::signbit(got) == std::signbit(expected)
                    : std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(expected);
    if (!same && ++wrong <= 10)
      ADD_FAILURE() << "'" << s << "': " << got << " instead of " << expected;
  }
  EXPECT_EQ(wrong, 0);
}

// What the callers count on, stated without the native functions as the judge.
TEST(NumberText, ReadsTheKnownTexts) {
  struct Case {
    const char* text;
    std::ptrdiff_t used;
    std::errc ec;
    double value;  // kSentinel: untouched
  };
  const Case cases[] = {
      {"2.5e+34", 7, std::errc(), 2.5e34},
      {"1e400", 5, std::errc::result_out_of_range, kSentinel},
      {"1e-400", 6, std::errc::result_out_of_range, kSentinel},
      {"0e400", 5, std::errc(), 0},
      {"+1", 0, std::errc::invalid_argument, kSentinel},
      {" 1", 0, std::errc::invalid_argument, kSentinel},
      {"-", 0, std::errc::invalid_argument, kSentinel},
      {".5", 2, std::errc(), 0.5},
      {"5.", 2, std::errc(), 5},
      {"1e", 1, std::errc(), 1},
      {"0x1p3", 1, std::errc(), 0},
      {"-inf", 4, std::errc(), -Limits::infinity()},
  };
  for (const Case& c : cases) {
    double v = kSentinel;
    std::string_view s = c.text;
    auto r = pr::read_double(s.data(), s.data() + s.size(), v);
    EXPECT_EQ(r.ptr - s.data(), c.used) << c.text;
    EXPECT_EQ(r.ec, c.ec) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  double v = kSentinel;
  std::string_view nan = "nan";
  EXPECT_EQ(pr::read_double(nan.data(), nan.data() + 3, v).ec, std::errc());
  EXPECT_TRUE(std::isnan(v));
}

}  // namespace
