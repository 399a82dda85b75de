#pragma once
// What the three buttons of the bottom bar share: width from the label, place in
// the bar, the hit area, the navigation between the screens and the drawing.
#include <string>

#include "engine/color.h"
#include "engine/entity.h"

namespace pr {

class Canvas;

// A bottom-bar button leading to list screen `target` (1 shop, 2 upgrades, 3 statistics).
class NavButton : public Entity {
 public:
  NavButton(std::string_view kind, int target_screen) : Entity(kind), target(target_screen) {}

  void on_create() override;
  void on_frame() override;
  bool takes_taps() const override { return true; }

  // Places the button at ar1, the hit area following it.
  void place(double new_ar1);
  bool hit(double px, double py) const;
  // The three pieces and the label, tinted with color.
  void draw_button(Canvas& canvas) const;
  void draw_badge(Canvas& canvas) const;
  void dump_button(nlohmann::json& out) const;

  const int target;
  // The short names are the ones the dump shows.
  double ar0 = 0, ar1 = 0;  // centre x and current y
  double ar11 = 0;          // y at rest with the bar closed
  std::string ar2;          // the label
  double td = 0;            // the label's width
  Color color = kUntinted;
  double enabled_count = 0;
  double slider_pos = 0;  // the remembered scroll position of the button's screen

 protected:
  // The label of this button in the language chosen at start.
  virtual const std::string& label() const = 0;
  // After every navigation this button made.
  virtual void pressed() {}

 private:
  void navigate();
};

// The width of a bottom button for a label: the label rounded to whole eighths of
// the button image, plus four eighths.
double text_in_button_widtn(World& w, const std::string& label);
// The remembered scroll position of list screen s (1..3).
double& remembered_position(World& w, int s);
// The row count of list screen s, the bound of its scrolling.
double list_rows(World& w, int s);

}  // namespace pr
