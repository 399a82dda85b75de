#include "achievements/ready_list.h"

#include "core/number_format.h"

namespace pr {

std::string ready_entry(int number, int level, double reward) {
  return std::to_string(number) + " " + std::to_string(level) + "-" + plain_number(reward);
}

bool queue_ready_entry(IniStore& ini, std::vector<std::string>& list, const std::string& entry) {
  constexpr const char* kSection = "achiev_ready_list";
  // The file knows which keys are taken, also those of entries the memory list
  // has not read back yet.
  int highest = 0, waiting = 0;
  for (int k = 1; k <= kReadyKeys; ++k) {
    if (ini.key_exists(kSection, std::to_string(k))) {
      highest = k;
      ++waiting;
    }
  }
  list.push_back(entry);
  bool stored = highest < kReadyKeys;
  if (stored) {
    ini.write_string(kSection, std::to_string(highest + 1), entry);
    ++waiting;
  }
  // Counted from the keys, so entries the memory list has not read back yet count too.
  ini.write_real(kSection, "0", waiting);
  return stored;
}

}  // namespace pr
