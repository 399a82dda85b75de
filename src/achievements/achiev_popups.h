#pragma once
// The stack of open achievement popups, held by the shop as `popup_list`: while
// it is not empty `global.popup_open` is 1 and the world ignores taps. And what
// the unlock and details popups share: the backdrop's fade-in, the
// achievement's picture, name, description and badge, and the press animation of
// their buttons and the cup.
#include <string>

#include "engine/assets.h"

namespace pr {

class World;

// Joins the stack: returns the popup's number, the stack's length before it joined.
double join_popup_stack(World& w);
// Leaves the stack; the game takes taps again once the last popup has left, the
// boost's popup included.
void leave_popup_stack(World& w, double popup_num);
// True while an achievement popup is shown, whether or not it has joined the stack
// yet: the boost's popup leaves the game blocked for it when it goes first.
bool achievement_popup_open(const World& w);

// The press animation of the cup and the popups' buttons: the scale falls by 0.09 a
// frame down to 0.8, then grows back to 1. Returns true in the frame it ends.
bool press_step(double& press, double& scale);

// One frame of a popup's fade-in: the backdrop darkens by 0.05 up to 0.75, and
// fading turns from 0 (fading in) to 1 (shown).
void fade_in_step(double& alpha, double& fading);

// What a popup shows of an achievement, centred at x; the suffix, postfix and
// badge only for a level above 0.
struct AchievShown {
  SpriteId sprite;
  double image;
  std::string name, description, preff, postf;
  double level, badge;
};
// Draws the black backdrop over the view, the panel picture at its corner (px, py),
// the achievement's picture, a title when there is one, and the name and
// description at the heights given, then the badge over the picture.
void draw_popup(World& w, double alpha, SpriteId panel, double px, double py,
                const AchievShown& a, const std::string& title, double name_y,
                double description_y);

}  // namespace pr
