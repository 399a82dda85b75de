/*
 * Checks the game's text tables by filling a Texts for a language code and comparing chosen
 * entries, byte for byte, with the expected strings. Most tests go through one helper that
 * supplies fixed boost percentages, since filling also writes those numbers into the boost
 * descriptions. The remaining checks cover the choice of language, the fallback to English, which
 * table slots must be filled or empty, and the JSON dump.
 */
#include "core/text_tables.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace pr {
namespace {

// Indexed by boost level: the description row 100 + k quotes entry k, so row 103 reads 200%. No
// expectation here quotes entry 0.
const double kBoostLevels[6] = {0, 50, 100, 200, 250, 500};

Texts filled(std::string_view language) {
  Texts t;
  t.fill(language, kBoostLevels);
  return t;
}

// The match is exact and case-sensitive: a region suffix or capitals, as in "ru_RU" or "RU", give
// English.
TEST(TextTables, LanguageChoice) {
  const struct {
    const char* device;
    const char* language;
  } cases[] = {{"ru", "ru"}, {"en", "en"}, {"de", "en"}, {"", "en"}, {"RU", "en"}, {"ru_RU", "en"}};
  for (const auto& c : cases) EXPECT_EQ(choose_language(c.device), c.language) << c.device;
}

TEST(TextTables, TellingTextsInBothLanguages) {
  const Texts en = filled("en");
  EXPECT_EQ(en.l_n_shop, "    Shop    ");
  EXPECT_EQ(en.l_persec, "  per sec.");
  EXPECT_EQ(en.l_st_currency, "\xD0\xA1urrencies: ");  // U+0421, not the Latin C
  EXPECT_EQ(en.l_sharing_fb_stats, "I just played Pebblerage and it's awesome!#");
  EXPECT_EQ(en.l_upgr[16][3], "lifter");
  EXPECT_EQ(en.l_upgr[117][3], "Merged Dual Doubleclick x2");

  const Texts ru = filled("ru");
  EXPECT_EQ(ru.l_n_shop, "Магазин");
  EXPECT_EQ(ru.l_persec, "  в сек.");
  EXPECT_EQ(ru.l_no_boost, "Видео в данный момент#недоступно!");
  EXPECT_EQ(ru.l_sharing_fb_stats, "I just played Pebblerage and it's awesome!");
  EXPECT_EQ(ru.l_upgr[1][0], "Кирка");
  EXPECT_EQ(ru.l_upgr[1][2], "Техника безопасности");
  EXPECT_EQ(ru.l_upgr[13][4], "Мифриловые кромки");
  // The trailing space belongs to the expected text; trimming it breaks the match.
  EXPECT_EQ(ru.l_upgr[16][3], "Лифтёр ");
  EXPECT_EQ(ru.l_upgr[50][0], "Эпический апгрейд");
  // The literal is split before the 2 because a hex escape takes in every hex digit that follows,
  // so \x852 would be read as one value.
  EXPECT_EQ(ru.l_upgr[117][3], "Спаренный Удвоенный Двойной Клик \xD1\x85" "2");  // U+0445
  EXPECT_EQ(ru.l_upgr_descr[106][0], "Скорость роста множителя руды x2!");  // Latin x
}

TEST(TextTables, AnyOtherLanguageGivesEnglish) {
  const Texts en = filled("en");
  // Comparing whole dumps covers every dumped text without listing them.
  nlohmann::json want, got;
  en.dump(want);
  filled("de").dump(got);
  EXPECT_EQ(got, want);
}

TEST(TextTables, BoostDescriptionsQuoteTheLevelPercents) {
  const Texts en = filled("en");
  EXPECT_EQ(en.l_upgr_descr[103][2],
            "Did you know that your gnomes can work EVEN FASTER? 200% ore during the boost!");
  EXPECT_EQ(en.l_upgr_descr[101][0], "Activate the boost to make gnomes get 50% more ore!");
  EXPECT_EQ(filled("ru").l_upgr_descr[105][4],
            "Боги шахтерского ремесла! На 500% больше руды во время буста.");

  // A fractional percentage is written with two decimals, 12.5 as 12.50, while whole ones such as
  // 50 have none.
  Texts odd;
  const double levels[6] = {0, 12.5, 100, 200, 250, 500};
  odd.fill("en", levels);
  EXPECT_EQ(odd.l_upgr_descr[101][0], "Activate the boost to make gnomes get 12.50% more ore!");
}

TEST(TextTables, EveryItemAndUpgradeIsNamed) {
  for (const char* language : {"en", "ru"}) {
    const Texts t = filled(language);
    for (int n = 1; n <= 50; ++n) EXPECT_FALSE(t.l_upgr[n][0].empty()) << language << " " << n;
    for (int n = 1; n <= 49; ++n) {
      for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(t.l_upgr[n][i].empty()) << language << " " << n << "/" << i;
      }
    }
    // Item 50 has a name but no upgrades, which is why the loop above stops at 49.
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(t.l_upgr[50][i].empty()) << language << " 50/" << i;
    // miner skills is found under both of its indices; the double clicks have no descriptions
    EXPECT_EQ(t.l_upgr[114][1], t.l_upgr[114][2]);
    EXPECT_FALSE(t.l_upgr_descr[114][2].empty());
    EXPECT_TRUE(t.l_upgr_descr[115][1].empty());
    EXPECT_FALSE(t.l_upgr[115][1].empty());
  }
}

TEST(TextTables, DumpHoldsKeysAndTables) {
  const Texts ru = filled("ru");
  // Starts with an unrelated key to prove that dump adds to the object instead of replacing it.
  nlohmann::json out = {{"other", 1}};
  ru.dump(out);
  EXPECT_EQ(out["other"], 1);
  EXPECT_EQ(out["l_n_shop"], "Магазин");
  EXPECT_EQ(out["l_ore_name_8"], "Алмазы");
  // Rows 0 to 117 are all written, the blank row 0 included, so a JSON index equals the table
  // index.
  ASSERT_EQ(out["l_upgr"].size(), 118u);
  ASSERT_EQ(out["l_upgr"][1].size(), 5u);
  EXPECT_EQ(out["l_upgr"][16][3], "Лифтёр ");
  EXPECT_EQ(out["l_upgr"][0][0], "");
  EXPECT_EQ(out["l_upgr_descr"].size(), 118u);
  EXPECT_EQ(out["l_upgr_descr"][114][1], "Базовый доход за тап x3!");
}

}  // namespace
}  // namespace pr
