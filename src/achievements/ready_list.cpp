#include "achievements/ready_list.h"

#include <charconv>
#include <vector>

#include "achievements/achiev_catalogue.h"
#include "core/number_format.h"
#include "engine/number_text.h"

namespace pr {

// The reward is written as entries always were: only an exactly integral reward loses its
// decimals, so a file holds the same text for the same reward whatever the display rounds.
std::string ready_entry(int number, int level, double reward) {
  return std::to_string(number) + " " + std::to_string(level) + "-" + exact_plain_number(reward);
}

namespace {

// Accepts a number only when it fills the whole text: "12" gives 12, while "12a", an empty text or
// a value too large for int gives nothing.
std::optional<int> whole(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<ReadyEntry> parse_ready_entry(std::string_view text) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const size_t dash = text.find('-', space + 1);
  if (dash == std::string_view::npos) return std::nullopt;
  auto number = whole(text.substr(0, space));
  auto level = whole(text.substr(space + 1, dash - space - 1));
  if (!number || !level || !achievement_in_use(*number)) return std::nullopt;
  // Single-level achievements are queued at level 0, item achievements at 2 to 5.
  const bool item = *number >= kFirstItemAchievement;
  if (item ? (*level < 2 || *level > 5) : *level != 0) return std::nullopt;
  ReadyEntry e{*number, *level, 0};
  e.reward = leading_double(text.substr(dash + 1));
  return e;
}

bool queue_ready_entry(IniStore& ini, std::vector<std::string>& list, const std::string& entry) {
  // The file knows which keys are taken, also those of entries the memory list
  // has not read back yet.
  int highest = 0, waiting = 0;
  for (int k = 1; k <= kReadyKeys; ++k) {
    if (ini.key_exists(kReadySection, std::to_string(k))) {
      highest = k;
      ++waiting;
    }
  }
  // The top key taken while lower ones are free (entries claimed from the front): the waiting
  // entries move down to keys 1, 2, ... in their order, so the oldest keeps the lowest key and
  // the new one still finds a key above them all.
  if (highest == kReadyKeys && waiting < kReadyKeys) {
    std::vector<std::string> kept;
    for (int k = 1; k <= kReadyKeys; ++k) {
      const std::string key = std::to_string(k);
      if (!ini.key_exists(kReadySection, key)) continue;
      kept.push_back(ini.read_string(kReadySection, key, "0"));
      ini.key_delete(kReadySection, key);
    }
    for (size_t i = 0; i < kept.size(); ++i)
      ini.write_string(kReadySection, std::to_string(i + 1), kept[i]);
    highest = static_cast<int>(kept.size());
  }
  list.push_back(entry);
  bool stored = highest < kReadyKeys;
  if (stored) {
    ini.write_string(kReadySection, std::to_string(highest + 1), entry);
    ++waiting;
  }
  // Counted from the keys, so entries the memory list has not read back yet count too.
  ini.write_real(kReadySection, "0", waiting);
  return stored;
}

void rebuild_ready_list(IniStore& ini, std::vector<std::string>& list) {
  list.clear();
  for (int k = 1; k <= kReadyKeys; ++k)
    if (ini.key_exists(kReadySection, std::to_string(k)))
      list.push_back(ini.read_string(kReadySection, std::to_string(k), "0"));
  ini.write_real(kReadySection, "0", static_cast<double>(list.size()));
}

std::optional<std::string> take_oldest_ready_entry(IniStore& ini, std::vector<std::string>& list) {
  double count = ini.read_real(kReadySection, "0", 0);
  if (count != static_cast<double>(list.size())) {
    rebuild_ready_list(ini, list);
    count = static_cast<double>(list.size());
  }
  if (count == 0) return std::nullopt;
  for (int k = 1; k <= kReadyKeys; ++k) {
    const std::string key = std::to_string(k);
    if (!ini.key_exists(kReadySection, key)) continue;
    std::string entry = ini.read_string(kReadySection, key, "0");
    ini.key_delete(kReadySection, key);
    if (!list.empty()) list.erase(list.begin());
    ini.write_real(kReadySection, "0", count - 1);
    return entry;
  }
  // Reached when the count matched a filled list but no entry key exists. The 0 then disagrees
  // with the list, so the next call rebuilds it as empty.
  ini.write_real(kReadySection, "0", 0);
  return std::nullopt;
}

}  // namespace pr
