#pragma once
// The stand-in ad networks of the window and the page. There is no ad service on the desktop or
// in the browser, so a "video" or an
// interstitial is a house advertisement for the game itself, shown over the whole window for a
// few seconds while the game's frames run on beneath it. A video replies when it closes.
#include <optional>

#include "engine/canvas.h"
#include "engine/world.h"
#include "platform/headless/headless.h"
#include "platform/system/settings_file.h"

namespace pr {

// Both ad networks of a window or a page. Availability, status and the reply to a video follow the
// simulated networks' settings (the settings file's [house_ads], a script's "ads" commands);
// the calls are recorded as the simulated networks record them.
class HouseAds : public VideoAds, public InterstitialAds {
 public:
  static constexpr int kShownFrames = 150;  // five seconds at 30 frames a second

  HouseAds(SimulatedAds& simulated, Recorder& recorder) : sim_(simulated), rec_(recorder) {}

  void init(std::string_view app, std::string_view zone, std::string_view rewarded_zone) override {
    sim_.init(app, zone, rewarded_zone);
  }
  bool video_available() override { return sim_.video_available(); }
  bool rewarded_available(std::string_view zone) override { return sim_.rewarded_available(zone); }
  void show(std::string_view zone) override;

  void init(std::string_view unit) override { sim_.init(unit); }
  void load() override { sim_.load(); }
  std::string status() override { return sim_.status(); }
  void show() override;

  bool showing() const { return frames_left_ > 0; }
  // After a game frame: counts the advertisement down, closes it (a video then replies) and
  // adds its drawing over the frame's.
  void frame(Canvas& canvas, const View& view);
  // While the advertisement is shown it takes the pointer, the fingers and the keys: the
  // backend keeps them from the game.
  bool takes_input() const { return showing(); }
  // A restart: the advertisement goes without replying.
  void reset() { frames_left_ = 0; }

 private:
  void open(std::optional<int> reply);
  SimulatedAds& sim_;
  Recorder& rec_;
  int frames_left_ = 0;
  std::optional<int> reply_;
};

// Takes the [house_ads] answers of the settings file into the simulated networks' settings;
// a value that is none of those documented is one log line and leaves its setting alone.
void apply_house_ad_settings(const SettingsFile& file, AdSettings& ads, Log& log);

}  // namespace pr
