#include "upgrades/boost_popup.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "achievements/achiev_popups.h"
#include "core/controller.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "engine/world.h"

namespace pr {

namespace {
constexpr const char* kReady = "Ready";
}  // namespace

void BoostPopup::on_create() {
  World& w = world();
  const Controller& c = *w.first<Controller>();
  // In front of everything it covers.
  depth = -50;
  sprite = spr("sp_boost_button");
  plash_x = w.view.left + w.view.width / 2;
  plash_y = w.view.top + w.view.height / 2 + 129;
  x = plash_x;
  y = plash_y;
  boost_time = std::round(c.boost_time_max / 30 / 2);

  // Whether an advertisement can be had; the popup holds the game; a fresh interstitial.
  ads_ready = w.platform.video_ads->video_available() || interstitial_ready() ? 1 : 0;
  // BonusButton ignores taps while this is set.
  global.popup_open = 1;
  fading = 0;
  alpha = 0;
  preparing = 0;
  trys = trys2 = 0;
  // ads_ready was read before this load and only picks the caption in on_draw; a tap asks the
  // services again, so an interstitial that arrives later can still be shown.
  w.platform.interstitial_ads->load();
}

bool BoostPopup::interstitial_ready() { return world().platform.interstitial_ads->status() == kReady; }

// An interstitial has no reply: the boost comes 30 frames after it was shown.
void BoostPopup::show_interstitial() {
  world().platform.interstitial_ads->show();
  arm(0, 30);
}

void BoostPopup::on_frame() {
  // The button's press.
  if (press == 1) {
    xscale -= mmin;
    if (xscale <= 0.98) press = 2;
  } else if (press == 2) {
    xscale += mmin;
    // The clamp removes any overshoot, and press returns to 0, so the bounce runs once for each
    // grant.
    if (xscale >= 1) {
      xscale = 1;
      press = 0;
    }
  }
  // Fading in, or out and gone.
  if (fading == 0) {
    alpha += 0.05;
    if (alpha >= 0.75) {
      alpha = 0.75;
      fading = 1;
    }
  } else if (fading == 2) {
    // From 0.75 this takes 8 frames; a popup closed during its fade-in starts from the alpha it
    // had reached.
    alpha -= 0.1;
    if (alpha <= 0) {
      // An achievement popup opened meanwhile keeps the game blocked.
      if (!achievement_popup_open(world())) global.popup_open = 0;
      destroy();
      // Leaves at once, so the touch test below does not run for a destroyed popup.
      return;
    }
  }
  // A touch outside the panel closes it.
  const TouchPoint& t = world().input.touch[0];
  // Only the height is tested: a touch beside the panel counts as inside.
  if (t.pressed && (t.y < plash_y - p_sdv - 267 || t.y > plash_y + 121)) fading = 2;
}

void BoostPopup::on_tap_released() {
  // One advertisement per offer: a second tap while it is being prepared asks for no other.
  if (preparing == 1) return;
  World& w = world();
  if (w.platform.video_ads->video_available()) {
    w.platform.video_ads->show(global.ZoneId3);
    // No later step clears this, so another offer needs a new popup.
    preparing = 1;
  } else if (interstitial_ready()) {
    preparing = 1;
    show_interstitial();
  } else {
    fading = 2;
  }
}

void BoostPopup::on_ad_reply(const AsyncReply& reply) {
  auto it = reply.values.find("id");
  // A reply without an id counts as 0, which reaches the last branch and grants nothing.
  const double id = it == reply.values.end() ? 0 : it->second;
  World& w = world();
  if (id == 101 || id == 102) {
    arm(0, 2);
  } else if (id == 103) {
    // The video failed: the second zone, the first, then an interstitial.
    if (trys2 == 0) {
      // Each flag lets its zone be tried once, so the chain ends: after ZoneId3, the first 103
      // asks ZoneId2, the second ZoneId, and the third turns to the interstitial or closes the
      // popup.
      trys2 = 1;
      w.platform.video_ads->show(global.ZoneId2);
    } else if (trys == 0) {
      trys = 1;
      w.platform.video_ads->show(global.ZoneId);
    } else if (interstitial_ready()) {
      show_interstitial();
    } else {
      fading = 2;
    }
  } else if (w.platform.log) {
    w.platform.log->line("Non-101 social async action returned. Nothing awarded.");
  }
}

void BoostPopup::on_timer(int n) {
  if (n != 0) return;
  // The grant.
  World& w = world();
  fading = 2;
  press = 1;
  // The popup changes no boost counter itself; it arms the controller's timer 2.
  w.first<Controller>()->arm(2, 1, true);
  w.platform.interstitial_ads->load();
}

void BoostPopup::on_back_key() {
  fading = 2;
  if (global.sound == 1) {
    Sound& sound = *world().platform.sound;
    int voice = sound.play(snd("snd_click"), 1, false);
    sound.set_pitch(voice, world().random.uniform(0.65, 0.75));
  }
}

void BoostPopup::on_draw() {
  World& w = world();
  Canvas& cv = w.canvas;
  const Controller& c = *w.first<Controller>();
  const View& v = w.view;
  cv.rect(v.left, v.top, v.left + v.width, v.top + v.height, make_color(0, 0, 0), alpha);
  cv.sprite(spr("sp_boost_plash"), 0, plash_x, plash_y - 404);
  cv.text(fnt("font1"), c.l_boost, plash_x, plash_y - 414, HAlign::center, VAlign::middle,
          c.main_color);
  cv.text_wrapped(fnt("font9"),
                  c.l_increases + plain_number(boost_percent(c, c.boost_mode_perc_num)) + "%",
                  plash_x, plash_y - 304, HAlign::center, VAlign::middle, 56, 1020,
                  c.main_color_grey);
  cv.sprite(sprite, 0, plash_x, plash_y, xscale, 1);
  // Each label is centred in the button: the offer's in the room the video icon leaves at its
  // right, the others in the whole button, so no text touches the button's rim or the panel's.
  const double icon_left = plash_x + 448 - sprite_info(spr("sp_boost_video")).width / 2;
  const double button_left = plash_x - sprite_info(sprite).width / 2 * xscale;
  if (preparing == 1) {
    cv.text(fnt("font10"), c.l_preparing, plash_x, plash_y, HAlign::center, VAlign::middle,
            c.main_color_white);
  } else if (ads_ready == 1) {
    cv.text(fnt("font10"), c.l_boost_for + plain_number(boost_time) + c.l_minute,
            (button_left + icon_left) / 2, plash_y, HAlign::center, VAlign::middle,
            c.main_color_white);
    cv.sprite(spr("sp_boost_video"), 0, plash_x + 448, plash_y);
  } else {
    cv.text(fnt("font9"), c.l_no_boost, plash_x, plash_y, HAlign::center, VAlign::middle,
            c.main_color_white);
  }
}

void BoostPopup::dump_fields(nlohmann::json& o) const {
  o["fading"] = fading;
  o["ads_ready"] = ads_ready;
  o["preparing"] = preparing;
  o["boost_time"] = boost_time;
  o["press"] = press;
  o["mmin"] = mmin;
  o["trys"] = trys;
  o["trys2"] = trys2;
  o["plash_x"] = plash_x;
  o["plash_y"] = plash_y;
  o["p_sdv"] = p_sdv;
}

}  // namespace pr
