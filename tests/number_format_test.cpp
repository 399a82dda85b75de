/*
 * Pins the texts that the game's number forms produce, by running tables of values through each
 * form and comparing strings exactly. Plain forms go through one shared helper and forms that
 * split off a power of ten through another, while item income, whose head can differ from its
 * text, has its own loop. Later tests cover NaN and infinities, and values a rounding error away
 * from a whole number. The expected strings include their spaces, so a change of padding or
 * grouping fails here as surely as a wrong digit.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace pr {
namespace {

// One input and the text a form must give for it.
struct TextCase {
  double value;
  std::string text;
};

// One input and the text and exponent a power-of-ten form must give for it.
struct PoweredCase {
  double value;
  std::string text;
  // Zero means that the text already holds the whole amount and no power of ten applies.
  int exponent;
};

// Takes the form as any callable, so a function or a lambda with a bound argument both fit.
// Expectations do not stop the loop: one run reports every wrong row, each with its value.
template <typename Form>
void expect_texts(const std::vector<TextCase>& cases, Form form) {
  for (const auto& c : cases) {
    EXPECT_EQ(form(c.value), c.text) << "value " << c.value;
  }
}

template <typename Form>
void expect_powered(const std::vector<PoweredCase>& cases, Form form) {
  for (const auto& c : cases) {
    const Powered p = form(c.value);
    EXPECT_EQ(p.text, c.text) << "value " << c.value;
    EXPECT_EQ(p.exponent, c.exponent) << "value " << c.value;
    // Forms checked here add nothing after the power, so head and text must agree, trailing spaces
    // included.
    EXPECT_EQ(p.head, p.text) << "value " << c.value;
  }
}

TEST(NumberFormat, PlainNumber) {
  expect_texts(
      {
          {0, "0"},
          {3, "3"},
          {0.5, "0.50"},
          {2.5, "2.50"},
          {10.999, "11.00"},
          {1e20, "100000000000000000000"},
          // above 2^53: the shortest digits that read back, at most fifteen, padded with zeros
          {2.5e34, "25" + std::string(33, '0')},
          {1e23, "1" + std::string(23, '0')},
          {9007199254740992.0, "9007199254740992"},
          {9007199254740994.0, "9007199254740990"},
          {9.582666666666668e20, "958266666666667000000"},
          {4.4000000000000005e21, "4400000000000000000000"},
          {9.999999999999997e22, "1" + std::string(23, '0')},
          {-9007199254740994.0, "-9007199254740990"},
          // ties round half away from zero on the decimal form
          {0.125, "0.13"},
          {1.005, "1.01"},
          {0.004, "0.00"},
          {1e-300, "0.00"},
          {-3, "-3"},
          {-1.5, "-1.50"},
          {-0.125, "-0.13"},
          {-0.001, "0.00"},
          {-0.0, "0"},
      },
      plain_number);
}

TEST(NumberFormat, PlainNumberOfLargestDoubleHasFifteenDigitsThenZeros) {
  const std::string t = plain_number(std::numeric_limits<double>::max());
  // The largest double is about 1.8e308, which takes 308 + 1 digits before the decimal point.
  EXPECT_EQ(t.size(), 309u);
  // Rounding up would pass the largest double, so its fifteenth digit is cut instead.
  EXPECT_EQ(t.substr(0, 15), "179769313486231");
  // The search starts just after the fifteen digits, so finding nothing proves that the rest is
  // all zeros.
  EXPECT_EQ(t.find_first_not_of('0', 15), std::string::npos);
}

// Here up to seventeen significant digits survive, against fifteen in the plain form:
// 9007199254740994 keeps its final 4 instead of ending in 990. The largest double is 17 digits and
// 292 zeros, 309 in all.
TEST(NumberFormat, StoredTextsKeepEveryDigitAbove2To53) {
  struct Case {
    double value;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {9007199254740994.0, "9007199254740994"},
           {9.582666666666668e20, "958266666666666800000"},
           {std::numeric_limits<double>::max(), "17976931348623157" + std::string(292, '0')},
       })
    EXPECT_EQ(exact_plain_number(c.value), c.text) << c.value;
}

// The result is a double again, compared exactly and not within a tolerance. The fraction 12.5 and
// 2^53 itself come back unchanged; the next double above 2^53 is already cut to fifteen digits.
TEST(NumberFormat, ShownDigitsRoundOnlyWholeValuesAbove2To53) {
  struct Case {
    double value, shown;
  };
  for (const Case& c : std::vector<Case>{
           {12.5, 12.5},
           {9007199254740992.0, 9007199254740992.0},
           {9007199254740994.0, 9007199254740990.0},
           {9.582666666666668e20, 9.58266666666667e20},
           {-4.4000000000000005e21, -4.4e21},
           {std::numeric_limits<double>::max(), 1.79769313486231e308},
           {2.5e34, 2.5e34},
       })
    EXPECT_EQ(shown_digits(c.value), c.shown) << c.value;
}

TEST(NumberFormat, PlainNumberReadsBackToTwoDecimals) {
  for (double v : {0.01, 0.1, 1.23, 45.67, 1234.5, 99999.99, 123456.78}) {
    // Compares within a few units in the last place.
    EXPECT_DOUBLE_EQ(std::stod(plain_number(v)), v) << v;
  }
}

// Rounds to the nearest tenth with ties away from zero, so 0.05 gives 0.1 and -2.25 gives -2.3.
TEST(NumberFormat, OneDecimal) {
  expect_texts(
      {
          {5, "5.0"},
          {0.1, "0.1"},
          {0, "0.0"},
          {0.05, "0.1"},
          {0.04, "0.0"},
          {9.96, "10.0"},
          {1234.56, "1234.6"},
          {-2.25, "-2.3"},
      },
      one_decimal);
}

// The fraction is cut, yet only after rounding to hundredths, as the rows show: 999.99 stays 999,
// while 999999.999 becomes 1000000.00 and so shows as 1 000 000.
TEST(NumberFormat, GroupedWhole) {
  // The second argument caps the separators, counted from the right. Sixteen digits would need
  // five, so with four the front group keeps four digits: 1234 567 890 123 456.
  const auto four = [](double v) { return grouped_whole(v, 4); };
  expect_texts(
      {
          {0, "0"},
          {999.99, "999"},
          {1000, "1 000"},
          {999999.999, "1 000 000"},
          {1234.56, "1 234"},
          {1234567890123456.0, "1234 567 890 123 456"},
          // digits beyond the last space stay together
          {8901234567890123.0, "8901 234 567 890 123"},
          // above 2^53 the sixteenth digit on shows as zero
          {12345678901234568.0, "12345 678 901 234 600"},
          {-1234, "-1 234"},
      },
      four);
  const auto three = [](double v) { return grouped_whole(v, 3); };
  expect_texts({{1234567890, "1 234 567 890"}, {12345678901234.0, "12345 678 901 234"}}, three);
}

TEST(NumberFormat, OreHeader) {
  expect_texts(
      {
          {0, "0"},
          {1234567, "1 234 567"},
          // 22 digits need seven separators; only six are made
          {1e21, "1000 000 000 000 000 000 000"},
      },
      ore_header);
}

TEST(NumberFormat, TapAmount) {
  expect_texts(
      {
          {0.1, "0.1"},
          {0.5, "0.5"},
          {1.0, "1"},
          {1.05, "1"},
          {1.1, "1.1"},
          {2.1, "2.1"},
          {8.05, "8"},
          {8.09, "8"},
          {9, "9"},
          {9.09, "9"},
          {9.2, "9.2"},
          {10, "10"},
          {12345.6, "12 345"},
          {12345678901234.0, "12 345 678 901 234"},
      },
      tap_amount);
}

// The tenth is cut here, so 1234.56 ends in .5 where the one-decimal form rounds it to .6.
TEST(NumberFormat, PerSecondHeader) {
  expect_texts(
      {
          {0, "0.0"},
          {3, "3.0"},
          {1234.56, "1 234.5"},
          {1234567.89, "1 234 567.8"},
      },
      per_second_header);
}

// The text keeps the ten leading digits and the exponent counts those dropped: 2.5e34 has 35
// digits, so the exponent is 25.
TEST(NumberFormat, PowerOfTen) {
  expect_powered(
      {
          {1e10, "1 000 000 000*10", 1},
          {12345678901, "1 234 567 890*10", 1},
          {1e12, "1 000 000 000*10", 3},
          // the dropped digits are not rounded
          {19999999999.99, "1 999 999 999*10", 1},
          {2.5e34, "2 500 000 000*10", 25},
      },
      power_of_ten);
}

// The switch to a power of ten comes at 1e10, the first value with eleven digits; 9999999999 is
// still written in full.
TEST(NumberFormat, TabPrice) {
  expect_powered(
      {
          {9.5, "9.5", 0},
          {0.1, "0.1", 0},
          {10, "10", 0},
          {1234567, "1 234 567", 0},
          {9999999999, "9 999 999 999", 0},
          {1e10, "1 000 000 000*10", 1},
      },
      tab_price);
}

// With a power, the head stops right after "*10" and the text goes on with two spaces and the
// suffix. The suffix brings two spaces of its own, which makes four in the expected text. Without
// a power, head and text are the same.
TEST(NumberFormat, ItemIncome) {
  const std::string persec = "  per sec.";
  struct Case {
    double value;
    std::string text, head;
    int exponent;
  };
  const std::vector<Case> cases = {
      {0.1, "+0.1  per sec.", "+0.1  per sec.", 0},
      {5400, "+5 400  per sec.", "+5 400  per sec.", 0},
      {9999999999, "+9 999 999 999  per sec.", "+9 999 999 999  per sec.", 0},
      {1e10, "+1 000 000 000*10    per sec.", "+1 000 000 000*10", 1},
      {1e12, "+1 000 000 000*10    per sec.", "+1 000 000 000*10", 3},
  };
  for (const auto& c : cases) {
    const Powered p = item_income(c.value, persec);
    EXPECT_EQ(p.text, c.text) << c.value;
    EXPECT_EQ(p.head, c.head) << c.value;
    EXPECT_EQ(p.exponent, c.exponent) << c.value;
  }
}

// Two spaces always lead the amount, and its fraction is dropped.
TEST(NumberFormat, RewardAmount) {
  expect_texts({{1234.5, "  1 234"}, {1, "  1"}, {1e6, "  1 000 000"}}, reward_amount);
}

// Above 1e10 nine leading digits remain, ungrouped, so an eleven-digit value has exponent 2:
// 12345678901 becomes 123456789 times 10^2. Two spaces follow the "*10".
TEST(NumberFormat, StatisticsValue) {
  expect_powered(
      {
          {7, "7", 0},
          {1234.5, "1234", 0},
          // exactly 10^10 is shown whole
          {1e10, "10000000000", 0},
          {2e10, "200000000*10  ", 2},
          {12345678901, "123456789*10  ", 2},
      },
      statistics_value);
}

// Each form keeps its own shape of zero, with or without a decimal, and still adds its sign,
// padding or suffix.
TEST(NumberFormat, NonFiniteValuesShowAsZero) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (double v : bad) {
    EXPECT_EQ(plain_number(v), "0");
    EXPECT_EQ(one_decimal(v), "0.0");
    EXPECT_EQ(ore_header(v), "0");
    EXPECT_EQ(tap_amount(v), "0.0");
    EXPECT_EQ(per_second_header(v), "0.0");
    EXPECT_EQ(tab_price(v).text, "0.0");
    EXPECT_EQ(item_income(v, " x").text, "+0.0 x");
    EXPECT_EQ(reward_amount(v), "  0");
    EXPECT_EQ(statistics_value(v).text, "0");
  }
}

// The shown form snaps a value to a whole number only when the gap is tiny: 35.00000000000015
// gives 35, but 1.00000001 is too far off and gives 1.00. The stored form does not snap, so the
// same 35.00000000000015 keeps its decimals as 35.00.
TEST(NumberFormat, NearlyWholeValuesShowWholeButStoredTextsStayExact) {
  const std::vector<TextCase> shown = {
      {35.00000000000015, "35"}, {34.99999999999996, "35"}, {-35.00000000000015, "-35"},
      {10.999, "11.00"},         {1.00000001, "1.00"},       {1e-12, "0.00"}};
  expect_texts(shown, plain_number);
  const std::vector<TextCase> stored = {
      {35.00000000000015, "35.00"}, {34.99999999999996, "35.00"}, {35, "35"}, {10.999, "11.00"}};
  expect_texts(stored, exact_plain_number);
}

}  // namespace
}  // namespace pr
