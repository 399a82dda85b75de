#pragma once
// The recording backend: service implementations that keep a record of what the
// game asked of the device (sounds, addresses, feed posts, ad calls, log lines),
// and a simulation of the two ad networks. The headless runner uses them alone;
// the desktop wraps its real sound and browser in them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/services.h"

namespace pr {

// A sound that started: pitch and gain as they stood at the end of its first frame.
struct SoundRecord {
  std::string name;
  double pitch = 1, gain = 1;
  int64_t frame = 0;
};

// A feed dialog the game opened.
struct PostRecord {
  std::string picture, link, name, caption, description;
  int64_t frame = 0;
};

// One call to either ad network: its name, its arguments, what it returned.
struct AdRecord {
  std::string call;
  std::vector<std::pair<std::string, std::string>> args;
  nlohmann::json result;  // null when the call returns nothing
  int64_t frame = 0;
};

// The records of one start of the game, shared by the recording services.
struct Recorder {
  std::vector<SoundRecord> sounds;
  std::vector<std::string> urls;
  std::vector<PostRecord> posts;
  std::vector<AdRecord> ads;
  std::vector<std::string> log;

  // The number of the frame being run (World::frame); null reads as 0.
  const int64_t* frame_source = nullptr;
  int64_t frame() const { return frame_source ? *frame_source : 0; }

  // Records an ad call. A query (an availability or status question) is recorded only
  // when its answer differs from the last answer to the same question.
  void ad(std::string call, std::vector<std::pair<std::string, std::string>> args,
          nlohmann::json result = nullptr, bool query = false);

  // Empties every list (a restart).
  void clear();

 private:
  std::map<std::string, nlohmann::json> last_answer_;
};

// Sound that records every start and, when given one, plays through a real backend.
// Without one, a sound counts as playing for ceil(duration × 30) frames from the frame it
// started in (that frame included); a looped one until stop_all.
class RecordingSound : public Sound {
 public:
  explicit RecordingSound(Recorder& recorder, Sound* inner = nullptr)
      : rec_(recorder), inner_(inner) {}
  int play(SoundId sound, int priority, bool loop) override;
  bool is_playing(SoundId sound) const override;
  void set_pitch(int voice, double pitch) override;
  void set_gain(int voice, double gain) override;
  void stop_all() override;
  // Forgets every voice (a restart); the inner backend is stopped too.
  void reset();

 private:
  // What a voice handle given out by play refers to.
  struct Voice {
    size_t record;  // index into Recorder::sounds
    int64_t frame;  // the frame it started in
    int inner;      // the inner backend's handle, or -1
  };
  SoundRecord* first_frame_record(int voice);
  Recorder& rec_;
  Sound* inner_;
  std::vector<Voice> voices_;
  std::map<SoundId, int64_t> last_start_;  // latest start of each cue
  std::map<SoundId, int> looping_;         // looped voices of each cue still running
};

// How the simulated ad networks answer.
struct AdSettings {
  bool video = true;         // the video network has a video to show
  bool interstitial = true;  // an interstitial is loaded: status "Ready"
  std::optional<int> result = 101;  // the reply id of every shown video; none: no reply
};

// Both ad networks, simulated: availability and status follow the settings, and a shown
// video replies {"id": result} at the start of the third frame after the frame of the call.
class SimulatedAds : public VideoAds, public InterstitialAds {
 public:
  static constexpr const char* kReady = "Ready";
  static constexpr const char* kNotReady = "Not Ready";

  explicit SimulatedAds(Recorder& recorder) : rec_(recorder) {}

  void init(std::string_view app, std::string_view zone, std::string_view rewarded_zone) override;
  bool video_available() override;
  bool rewarded_available(std::string_view zone) override;
  void show(std::string_view zone) override;

  void init(std::string_view unit) override;
  void load() override;
  std::string status() override;
  void show() override;

  // A reply with this id, delivered at the start of the next frame.
  void reply(double id);
  // Called before frame `frame` runs: moves the replies due by then into `replies`,
  // which the frame delivers first.
  void tick(int64_t frame, std::vector<AsyncReply>& replies);
  // Drops the replies not yet delivered (a restart); the settings stay.
  void reset() { pending_.clear(); }

  AdSettings settings;

 private:
  // A reply waiting for its frame.
  struct Pending {
    int64_t due;
    double id;
  };
  Recorder& rec_;
  std::vector<Pending> pending_;
};

// The feed dialog, recorded and, when given an opener, opened.
class RecordingSocial : public Social {
 public:
  using Fields = std::map<std::string, std::string>;
  explicit RecordingSocial(Recorder& recorder, std::function<void(const Fields&)> opener = nullptr)
      : rec_(recorder), opener_(std::move(opener)) {}
  void init() override {}
  void feed_dialog(const Fields& fields) override;

 private:
  Recorder& rec_;
  std::function<void(const Fields&)> opener_;
};

// True for an address the browser may be asked to open: http or https (any case).
bool is_web_address(std::string_view url);

// The social network's web share dialog for a feed post's link and text, the window's and the
// page's stand-in for the network's own dialog.
std::string feed_share_address(std::string_view link, std::string_view text);

// Web addresses, recorded and, when given an opener, opened.
class RecordingBrowser : public Browser {
 public:
  explicit RecordingBrowser(Recorder& recorder,
                            std::function<void(std::string_view)> opener = nullptr)
      : rec_(recorder), opener_(std::move(opener)) {}
  void open_url(std::string_view url) override;

 private:
  Recorder& rec_;
  std::function<void(std::string_view)> opener_;
};

// Debug lines, recorded and optionally echoed to stderr.
class RecordingLog : public Log {
 public:
  explicit RecordingLog(Recorder& recorder, bool echo = false) : rec_(recorder), echo_(echo) {}
  void line(std::string_view text) override;

 private:
  Recorder& rec_;
  bool echo_;
};

}  // namespace pr
