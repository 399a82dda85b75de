/*
 * Shows a house advertisement in place of a video or an interstitial, and turns settings text into
 * the simulated networks' answers. Either show calls open, which starts a countdown and stores the
 * reply owed. After each game frame, frame draws over the picture and hands that reply to the
 * simulated network when the count ends. An interstitial owes none.
 */
#include "platform/headless/house_ads.h"

#include <cmath>
#include <string>

namespace pr {

namespace {

const Color kBackdrop = make_color(24, 18, 13);
const Color kGold = make_color(254, 209, 20);
const Color kCream = make_color(242, 242, 215);
const Color kGrey = make_color(195, 178, 161);
// The ore drawn in the advertisement, at this scale.
constexpr double kOreScale = 0.8;

}  // namespace

void HouseAds::show(std::string_view zone) {
  // Recorded as the simulated network records it; the reply waits for the close.
  rec_.ad("video show", {{"zone", std::string(zone)}});
  // Not passed to sim_.show(zone), which would queue its own reply while the picture is still up.
  // The result is read here, so a setting changed meanwhile affects only a later video.
  open(sim_.settings.result);
}

void HouseAds::show() {
  sim_.show();
  open(std::nullopt);
}

void HouseAds::open(std::optional<int> reply) {
  frames_left_ = kShownFrames;
  reply_ = reply;
}

void HouseAds::frame(Canvas& canvas, const View& view) {
  // Its picture is made ready before the first advertisement shows.
  canvas.prepare(spr("sp_main_ore"), 1, kOreScale, kOreScale);
  if (frames_left_ <= 0) return;
  // A count of 150 gives 149 drawn frames: the call that takes it from 1 to 0 replies and draws
  // nothing.
  if (--frames_left_ == 0) {
    if (reply_) sim_.reply(*reply_);
    return;
  }
  const double cx = view.left + view.width / 2, top = view.top;
  canvas.rect(view.left, top, view.left + view.width, top + view.height, kBackdrop, 1);
  canvas.text(fnt("font5"), "HOUSE ADVERTISEMENT", cx, top + 160, HAlign::center, VAlign::middle,
              kGrey);
  canvas.text(fnt("main_font2"), "PEBBLERAGE", cx, top + 520, HAlign::center, VAlign::middle,
              kGold);
  canvas.sprite(spr("sp_main_ore"), 1, cx, top + 1024, kOreScale, kOreScale, 0,
                make_color(95, 197, 209), 1);
  canvas.text_wrapped(fnt("font9"),
                      "Tap the ore, hire gnomes, dig from Stone to Diamond.#"
                      "The idle mining game you are playing now.",
                      cx, top + 1500, HAlign::center, VAlign::middle, 56, view.width - 160, kCream);
  // Rounded up, so 149 frames left read as 5 and the last one drawn reads as 1.
  const int seconds = static_cast<int>(std::ceil(frames_left_ / 30.0));
  canvas.text(fnt("font1"), "Back to the mine in " + std::to_string(seconds), cx, top + 1800,
              HAlign::center, VAlign::middle, kGold);
}

void apply_house_ad_settings(const SettingsFile& file, AdSettings& ads, Log& log) {
  auto on_off = [&](const std::string& value, const char* key, bool& out) {
    if (value == "on") out = true;
    else if (value == "off") out = false;
    else if (!value.empty()) log.line(std::string("settings: house_ads ") + key + " is on or off, not \"" + value + "\"");
  };
  on_off(file.video, "video", ads.video);
  on_off(file.interstitial, "interstitial", ads.interstitial);
  const std::string& r = file.result;
  // Only these three strings reach stoi, so it cannot throw; an empty value keeps the setting.
  if (r == "101" || r == "102" || r == "103") ads.result = std::stoi(r);
  else if (r == "none") ads.result = std::nullopt;
  else if (!r.empty()) log.line("settings: house_ads result is 101, 102, 103 or none, not \"" + r + "\"");
}

}  // namespace pr
