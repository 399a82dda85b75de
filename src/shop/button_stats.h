#pragma once
// The statistics button of the bottom bar, which also builds and draws the
// statistics page; the bar's shop button draws the button itself.
#include <array>
#include <string>

#include "shop/nav_button.h"
#include "stats/stats_lines.h"

namespace pr {

// The bottom button of the statistics screen and the page it opens.
class ButtonStats : public NavButton {
 public:
  static constexpr std::string_view kKind = "button_stats";
  ButtonStats() : NavButton(kKind, 3) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  double ready = 0;  // 1 once the statistics texts are built after the screen opened
  // The twelve labels, in the order of the lines.
  std::array<std::string, kStatLines> st{};
  // zn1 to zn12: the value texts as drawn; their raised exponents (kept for
  // zn1, zn2, zn3, zn6 and zn7, the values in the power-of-ten form).
  std::array<std::string, kStatLines> zn{};
  std::array<int, kStatLines> zn_st{};
  double achiev_max = kAchievMax;
  double prom = 61;     // distance between lines
  double prorr = 260;   // from the list position to the first line
  double pros = 90;     // side margin
  double pross = 764;   // a line at place k shows while the list position is above pross - prom * k
  double prosokr = 0;   // right edge of the values

 protected:
  const std::string& label() const override;

 private:
  // Builds the twelve value texts and their exponents from the counters as they stand.
  void refresh();
};

}  // namespace pr
