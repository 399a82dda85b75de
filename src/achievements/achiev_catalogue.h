#pragma once
// The catalogue of the 84 achievements as plain data: the numbers in use, their
// grid slots, how their names, descriptions and pictures are formed, and how
// each level is shown and stored.
#include <string>

#include "engine/assets.h"

namespace pr {

class Controller;
struct Texts;

// A group of single-level achievements: numbers base + 1 to base + levels, level n
// reached when its measured quantity reaches element n of the threshold table.
struct AchievGroup {
  int base, levels;
  SpriteId sheet;                     // one frame per level
  std::string Texts::*name;           // followed by the level's Roman numeral
  std::string Texts::*verb;           // "Get", "Perform", "Buy"
  std::string Texts::*unit;           // after the threshold
  bool space_before_unit;             // the combo's unit follows the number directly
  const double* (*thresholds)(const Controller&);  // counted from 1
};

inline constexpr int kAchievements = 84;  // numbers in use among 1..100
inline constexpr int kFirstItemAchievement = 51;

// How a level is shown and stored: level 0 for the single-level achievements,
// 1 for an item cell not yet unlocked, 2 to 5 for the owned counts 10, 20, 50, 100.
struct AchievLevel {
  const char* suffix;              // after the name ("I" .. "IV"), empty for level 0
  std::string Texts::*postfix;     // after the description, null for level 0
  int badge;                       // frame of sp_achiev_upgrade_nums
  int stored;                      // the state written to "achievs" once claimed
};

// What a cell and a popup show of an achievement, without level suffix and postfix.
struct AchievRecord {
  SpriteId sprite = -1;
  int image = 0;
  std::string name, description;
  std::string preff;  // "I" for item achievements
};

// The group of a single-level achievement number, or null.
const AchievGroup* achievement_group(int num);
// True for the 84 achievement numbers in use.
bool achievement_in_use(int num);
// The grid slot (1..84) of an achievement number in use.
int achievement_slot(int num);
// The record of an achievement number in use, in the texts chosen at start.
AchievRecord achievement_record(const Controller& c, int num);
// The look of a level; levels outside 0..5 read as the nearest.
const AchievLevel& achievement_level(double level);
// The level's description postfix text, empty for level 0.
std::string level_postfix(const Texts& t, double level);

}  // namespace pr
