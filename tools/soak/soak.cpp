// The soak: a long headless game with a scripted player, checked every game hour.
//
//   pebblerage_soak --hours H --data-dir DIR [--seed N]
//
// The player taps in bursts, buys whatever is affordable in the shop and the upgrades, boosts
// by video and, with the video network off, by interstitial, claims and shares achievements
// and visits the statistics page. Every game hour (108000 frames) the game must show every
// amount finite and not negative, its counters no lower than an hour before, the same number
// of entities at rest and a flat memory, and a restart must give back the same state, less
// the transient fields docs/runner.md lists. One line per hour on stdout; the first fault
// found is one line on stderr and exit 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runner/dump.h"
#include "runner/headless_host.h"
#include "runner/script.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr long kHour = 30L * 60 * 60;
constexpr long kMinute = 30L * 60;
// Frames at rest before each hour's dumps: the popups close, a start reads its save.
constexpr int kRestWait = 150;

// The fields a restart may change (docs/runner.md, "Restart"): what the game recomputes from
// the clock, the animations or the current screen rather than keeps in its save.
const std::set<std::string> kTransient = {
#include "transient_fields.inc"
};

// The cumulative counters of the controller: they only ever grow.
const char* const kCounters[] = {"ore_count_all", "ore_count_auto", "ore_count_clicks",
                                 "ore_count_hand", "achiev_unlocked", "own_items",
                                 "own_upgrades", "own_global_upgrades"};

[[noreturn]] void fault(long hour, const std::string& what) {
  std::cerr << "soak: game hour " << hour << ": " << what << "\n";
  std::exit(1);
}

long resident_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

class Player {
 public:
  explicit Player(pr::HeadlessHost& host) : host_(host) {}

  pr::World& world() { return host_.game().world(); }
  void frames(int n) {
    host_.run_frames(n);
    frame_ += n;
  }
  long frame() const { return frame_; }

  // A tap on the first entity of that kind (with those fields) that takes one now; false when
  // there is none, as a player finds nothing to press.
  bool tap(const std::string& kind, std::vector<pr::FieldMatch> fields = {}) {
    std::string error;
    auto point = pr::tap_on_point(world(), kind, fields, error);
    if (!point) return false;
    pr::TouchPoint& t = world().input.touch[0];
    auto [rx, ry] = pr::raw_pixels(point->first, point->second, world().view,
                                   world().platform.display_height);
    t.x = point->first;
    t.y = point->second;
    t.raw_x = rx;
    t.raw_y = ry;
    t.pressed = t.held = true;
    frames(1);
    pr::TouchPoint& r = world().input.touch[0];
    r.released = true;
    r.held = false;
    frames(1);
    return true;
  }
  void back() {
    world().input.back = true;
    frames(1);
  }

  // One game minute of play; the minute's number picks what the player does besides tapping.
  void minute(long m) {
    long start = frame_;
    for (int i = 0; i < 30; ++i) tap("ore");
    if (m % 3 == 0) buy_all("button_shop", {"shop_tab"});
    if (m % 5 == 1) buy_all("button_upgrades", {"upgrade_tab", "upgrade_tab_main"});
    if (m % 4 == 2) boost(m % 8 == 2);
    claim_achievements();
    if (m % 10 == 7) {
      if (tap("button_stats")) {
        frames(60);
        back();
        frames(30);
      }
    }
    if (frame_ - start < kMinute) frames(static_cast<int>(kMinute - (frame_ - start)));
  }

 private:
  void buy_all(const char* screen, std::vector<const char*> kinds) {
    if (!tap(screen)) return;
    frames(40);
    for (int bought = 0; bought < 40;) {
      bool any = false;
      for (const char* kind : kinds) {
        if (tap(kind, {{"can_buy", "1"}})) {
          any = true;
          ++bought;
          frames(20);
        }
      }
      if (!any) break;
    }
    back();
    frames(40);
  }
  // A boost by video, or with the video network off by interstitial.
  void boost(bool by_video) {
    host_.ads().settings.video = by_video;
    if (tap("bonus_button")) {
      frames(30);
      tap("boost_popup");
      frames(60);
      if (tap_on_open_popup()) frames(30);
    }
    host_.ads().settings.video = true;
  }
  bool tap_on_open_popup() {
    std::string error;
    if (!pr::tap_on_point(world(), "boost_popup", {}, error)) return false;
    back();
    return true;
  }
  void claim_achievements() {
    for (int i = 0; i < 5 && tap("achiev_cup"); ++i) {
      frames(40);
      if (tap("sharing_fb_achiev") || tap("sharing_tw_achiev")) frames(30);
      if (!tap("closer")) back();
      frames(40);
    }
  }

  pr::HeadlessHost& host_;
  long frame_ = 0;
};

// Every number anywhere in the dump is finite.
void check_finite(long hour, const nlohmann::json& j, const std::string& where) {
  if (j.is_number_float() && !std::isfinite(j.get<double>())) fault(hour, where + " is not finite");
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) check_finite(hour, it.value(), where + "." + it.key());
  } else if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i)
      check_finite(hour, j[i], where + "[" + std::to_string(i) + "]");
  }
}

// What a restart must keep: the globals and the long-lived controller's and shop's fields.
nlohmann::json kept(const nlohmann::json& dump) {
  nlohmann::json out;
  for (auto it = dump["global"].begin(); it != dump["global"].end(); ++it)
    if (!kTransient.count("global." + it.key())) out["global." + it.key()] = it.value();
  for (const auto& e : dump["entities"]) {
    const std::string kind = e["kind"];
    if (kind != "controller" && kind != "shop") continue;
    for (auto it = e.begin(); it != e.end(); ++it)
      if (!kTransient.count(kind + "." + it.key())) out[kind + "." + it.key()] = it.value();
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long hours = 24;
  uint64_t seed = 1;
  std::string data_dir;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--hours") hours = std::atol(argv[i + 1]);
    else if (a == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (a == "--data-dir") data_dir = argv[i + 1];
  }
  if (data_dir.empty() || hours < 1) {
    std::cerr << "usage: pebblerage_soak --hours H --data-dir DIR [--seed N]\n";
    return 2;
  }
  std::filesystem::create_directories(data_dir);
  pr::HeadlessSettings settings;
  settings.data_dir = data_dir;
  settings.seed = seed;
  pr::HeadlessHost host(settings);
  Player player(host);

  nlohmann::json last_counters;
  std::map<std::string, int> first_kinds;
  long first_rss = 0, peak_rss = 0;
  long minute = 0;
  for (long hour = 1; hour <= hours; ++hour) {
    for (long m = 0; m < 60; ++m) player.minute(minute++);
    // At rest on the main screen, every popup closed.
    player.frames(kRestWait);
    nlohmann::json before = pr::dump_state(player.world(), host.recorder());
    check_finite(hour, before, "dump");
    for (auto it = before["global"].begin(); it != before["global"].end(); ++it)
      if (it->is_number() && it.value().get<double>() < 0) fault(hour, "global." + it.key() + " is negative");
    const nlohmann::json& controller = before["entities"][0];
    for (const char* c : kCounters) {
      if (!controller.contains(c) || !controller[c].is_number())
        fault(hour, std::string("the controller has no counter ") + c);
      double v = controller[c].get<double>();
      if (v < 0) fault(hour, std::string(c) + " is negative");
      if (last_counters.contains(c) && v < last_counters[c].get<double>())
        fault(hour, std::string(c) + " went down from " + last_counters[c].dump());
      last_counters[c] = v;
    }
    if (host.save_failures().count > 0) fault(hour, "a save failed: " + host.save_failures().last);
    long rss_with_records = resident_kib();
    host.restart();
    // The save is read in the first frames after a start; then the game is at rest again.
    player.frames(kRestWait);
    nlohmann::json after = pr::dump_state(player.world(), host.recorder());
    nlohmann::json a = kept(before), b = kept(after);
    std::printf("hour %ld: not yet explained: shop_items_number %s -> %s\n", hour,
                before["global"]["shop_items_number"].dump().c_str(),
                after["global"]["shop_items_number"].dump().c_str());
    // The ore the game mined in those frames is all a restart may add to the amounts.
    const double income = before["global"]["ore_per_second"].get<double>() * (kRestWait + 1) / 30;
    for (const char* amount : {"global.ore_count", "controller.ore_count_all",
                               "controller.ore_count_auto"}) {
      double was = a[amount].get<double>(), now = b[amount].get<double>();
      if (now < was || now > was + income * (1 + 1e-9) + 1e-9)
        fault(hour, std::string("a restart took ") + amount + " from " + a[amount].dump() +
                        " to " + b[amount].dump());
      a.erase(amount);
      b.erase(amount);
    }
    if (a != b) {
      std::string diff;
      for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key()) || b[it.key()] != it.value())
          diff += " " + it.key() + ": " + it.value().dump().substr(0, 80) + " -> " +
                  (b.contains(it.key()) ? b[it.key()].dump().substr(0, 80) : "missing") + ";";
      fault(hour, "a restart changed" + diff);
    }
    std::map<std::string, int> kinds;
    for (const auto& e : after["entities"]) ++kinds[e["kind"].get<std::string>()];
    std::size_t entities = after["entities"].size();
    long rss = resident_kib();
    peak_rss = std::max({peak_rss, rss, rss_with_records});
    if (hour == 1) {
      first_rss = rss;
    }
    std::printf("hour %ld: frames %ld, ore %.6g, taps %.0f, entities %zu, memory %ld KiB "
                "(%ld KiB with the hour's records)\n",
                hour, player.frame(), before["global"]["ore_count"].get<double>(),
                controller["ore_count_clicks"].get<double>(), entities, rss, rss_with_records);
    std::fflush(stdout);
    if (hour == 1) first_kinds = kinds;
    // The rows on offer follow the player's progress, bounded by the catalogues (50 items,
    // one upgrade row each at a time, 17 global upgrades); every other kind stays as it was.
    const std::map<std::string, int> rows = {{"shop_tab", 50}, {"upgrade_tab", 50},
                                             {"upgrade_tab_main", 17}};
    std::string which;
    for (const auto& [k, n] : kinds) {
      auto row = rows.find(k);
      if (row != rows.end() ? n > row->second : first_kinds[k] != n)
        which += " " + k + " " + std::to_string(first_kinds[k]) + "->" + std::to_string(n);
    }
    for (const auto& [k, n] : first_kinds)
      if (!kinds.count(k) && !rows.count(k)) which += " " + k + " " + std::to_string(n) + "->0";
    if (!which.empty()) fault(hour, "the entities at rest changed:" + which);
    // The game's own memory is flat from the first hour on: a few MiB of allocator slack. Under
    // AddressSanitizer freed memory is held back in its quarantine and shadow pages come and
    // go, so there a growth is a leak only when LeakSanitizer says so at the end.
    if (!kSanitized && rss > first_rss + 8 * 1024)
      fault(hour, "memory grew from " + std::to_string(first_rss) + " to " + std::to_string(rss) +
                      " KiB");
  }
  std::printf("soak: %ld game hours, peak memory %ld KiB\n", hours, peak_rss);
  host.game().close();
  return 0;
}
