#pragma once
// Ready entries: reached achievements waiting to be claimed, in memory and in
// the "achiev_ready_list" section of the save file.
#include <string>
#include <vector>

#include "engine/services.h"

namespace pr {

inline constexpr int kReadyKeys = 234;  // the most entries a whole game produces

// "number level-reward", the reward as plain number text.
std::string ready_entry(int number, int level, double reward);

// Appends an entry to the list and stores it in the open save file under a key
// above every waiting one, so no waiting entry is overwritten; key "0" gets
// the number of waiting entries. Returns false when no key is left to take.
bool queue_ready_entry(IniStore& ini, std::vector<std::string>& list, const std::string& entry);

}  // namespace pr
