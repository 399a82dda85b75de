#pragma once
// Ready entries: reached achievements waiting to be claimed, in memory and in
// the "achiev_ready_list" section of the save file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services.h"

namespace pr {

inline constexpr int kReadyKeys = 234;  // the most entries a whole game produces
inline constexpr const char* kReadySection = "achiev_ready_list";

// "number level-reward", the reward as plain number text.
std::string ready_entry(int number, int level, double reward);

// The parts of a ready entry.
struct ReadyEntry {
  int number = 0;
  int level = 0;
  double reward = 0;
};
// Splits "number level-reward"; nothing when the text is not of that form or names
// no achievement in use at a level it can have (an edited save).
std::optional<ReadyEntry> parse_ready_entry(std::string_view text);

// Appends an entry to the list and stores it in the open save file under a key
// above every waiting one, so no waiting entry is overwritten; key "0" gets
// the number of waiting entries. When the highest key is taken, the waiting entries are
// first renumbered from 1 in their order. Returns false only when every key holds an entry.
bool queue_ready_entry(IniStore& ini, std::vector<std::string>& list, const std::string& entry);

// Refills the list from the entry keys of the open save file, lowest key first,
// and writes their number to key "0".
void rebuild_ready_list(IniStore& ini, std::vector<std::string>& list);

// Takes the oldest waiting entry out of the open save file and the list: the list
// is first rebuilt from the keys when key "0" disagrees with it. Nothing when no
// entry waits.
std::optional<std::string> take_oldest_ready_entry(IniStore& ini, std::vector<std::string>& list);

}  // namespace pr
