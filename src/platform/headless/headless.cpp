/*
 * Records what the game asks of its sound, ad, social, browser and log services in one shared
 * Recorder, where sounds, ad calls and posts carry the frame they happened in. Sound also goes to
 * an inner player when there is one, and posts and addresses to an opener. Ad replies wait in a
 * queue with a due frame until tick() moves them to the caller's list.
 */
#include "platform/headless/headless.h"

#include <cctype>
#include <cmath>
#include <iostream>

#include "engine/terminal_text.h"
#include "sound/sound_synth.h"

namespace pr {

void Recorder::ad(std::string call, std::vector<std::pair<std::string, std::string>> args,
                  nlohmann::json result, bool query) {
  // A query is recorded only when its answer differs from the last one to the same question: true,
  // true, false leaves two records. Other calls are recorded every time.
  if (query) {
    // The same question is the same call with the same arguments.
    std::string key = call;
    for (const auto& [k, v] : args) key += '\n' + k + '=' + v;
    auto it = last_answer_.find(key);
    if (it != last_answer_.end() && it->second == result) return;
    last_answer_[key] = result;
  }
  ads.push_back({std::move(call), std::move(args), std::move(result), frame()});
}

void Recorder::clear() {
  sounds.clear();
  urls.clear();
  posts.clear();
  ads.clear();
  log.clear();
  // With the last answers forgotten, the next query is recorded again even if its answer has not
  // changed.
  last_answer_.clear();
}

// ---- sound

int RecordingSound::play(SoundId sound, int priority, bool loop) {
  // An unknown sound leaves no record; the -1 returned is a voice that set_pitch and set_gain
  // ignore.
  if (sound < 0 || sound >= kSoundCount) return -1;
  int64_t now = rec_.frame();
  rec_.sounds.push_back({std::string(sound_info(sound).name), 1, 1, now});
  int inner = inner_ ? inner_->play(sound, priority, loop) : -1;
  // The handle returned is an index into voices_, not the inner player's own, which is kept beside
  // it for forwarding and is -1 without an inner player.
  voices_.push_back({rec_.sounds.size() - 1, now, inner});
  last_start_[sound] = now;
  // Nothing but stop_all() takes this count back, so without an inner player a looped sound counts
  // as playing until then.
  if (loop) ++looping_[sound];
  return static_cast<int>(voices_.size() - 1);
}

bool RecordingSound::is_playing(SoundId sound) const {
  if (inner_) return inner_->is_playing(sound);
  if (auto l = looping_.find(sound); l != looping_.end() && l->second > 0) return true;
  auto s = last_start_.find(sound);
  if (s == last_start_.end()) return false;
  // A cue lasts this many frames at 30 frames per second, counting the one it started in.
  auto frames = static_cast<int64_t>(std::ceil(sound_duration(sound) * 30));
  // A cue of 0.5 seconds has 15 frames: started in frame 10, it plays up to frame 24 and is over
  // in frame 25.
  return rec_.frame() < s->second + frames;
}

// The record of a voice while its first frame is still running, else null: later
// changes do not alter what was recorded.
SoundRecord* RecordingSound::first_frame_record(int voice) {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return nullptr;
  const Voice& v = voices_[voice];
  // The recorder can be cleared while voices_ keeps its entries, so a record index may lie past
  // the end of sounds.
  if (v.frame != rec_.frame() || v.record >= rec_.sounds.size()) return nullptr;
  return &rec_.sounds[v.record];
}

void RecordingSound::set_pitch(int voice, double pitch) {
  if (SoundRecord* r = first_frame_record(voice)) r->pitch = pitch;
  // The inner player gets the change in later frames too, when the record no longer takes it.
  if (inner_ && voice >= 0 && voice < static_cast<int>(voices_.size()) && voices_[voice].inner >= 0)
    inner_->set_pitch(voices_[voice].inner, pitch);
}

void RecordingSound::set_gain(int voice, double gain) {
  if (SoundRecord* r = first_frame_record(voice)) r->gain = gain;
  if (inner_ && voice >= 0 && voice < static_cast<int>(voices_.size()) && voices_[voice].inner >= 0)
    inner_->set_gain(voices_[voice].inner, gain);
}

void RecordingSound::stop_all() {
  last_start_.clear();
  looping_.clear();
  if (inner_) inner_->stop_all();
}

// Unlike stop_all(), this drops the voices as well, so handles start from 0 again and earlier ones
// must not be used.
void RecordingSound::reset() {
  voices_.clear();
  stop_all();
}

// ---- ads

void SimulatedAds::init(std::string_view app, std::string_view zone,
                        std::string_view rewarded_zone) {
  rec_.ad("video init", {{"app", std::string(app)},
                         {"zone", std::string(zone)},
                         {"rewarded_zone", std::string(rewarded_zone)}});
}

bool SimulatedAds::video_available() {
  rec_.ad("video available", {}, settings.video, true);
  return settings.video;
}

bool SimulatedAds::rewarded_available(std::string_view zone) {
  rec_.ad("rewarded available", {{"zone", std::string(zone)}}, settings.video, true);
  return settings.video;
}

// When settings.result is empty the call is still recorded, but no outcome is ever queued for it.
void SimulatedAds::show(std::string_view zone) {
  rec_.ad("video show", {{"zone", std::string(zone)}});
  // Shown in frame f, the outcome arrives at the start of frame f + 3.
  if (settings.result) pending_.push_back({rec_.frame() + 3, static_cast<double>(*settings.result)});
}

void SimulatedAds::init(std::string_view unit) {
  rec_.ad("interstitial init", {{"unit", std::string(unit)}});
}

void SimulatedAds::load() { rec_.ad("interstitial load", {}); }

std::string SimulatedAds::status() {
  std::string s = settings.interstitial ? kReady : kNotReady;
  rec_.ad("interstitial status", {}, s, true);
  return s;
}

void SimulatedAds::show() { rec_.ad("interstitial show", {}); }

// Due one frame on, so a tick for the current frame leaves the reply waiting.
void SimulatedAds::reply(double id) { pending_.push_back({rec_.frame() + 1, id}); }

void SimulatedAds::tick(int64_t frame, std::vector<AsyncReply>& replies) {
  // In the order they were made, among those due.
  std::vector<Pending> later;
  for (const Pending& p : pending_) {
    // Comparing with <= also delivers replies whose due frame was passed without a tick.
    if (p.due <= frame) {
      AsyncReply r;
      r.values["id"] = p.id;
      replies.push_back(std::move(r));
    } else {
      later.push_back(p);
    }
  }
  // What is not yet due stays queued in its old order.
  pending_.swap(later);
}

// ---- social, browser, log

void RecordingSocial::feed_dialog(const Fields& fields) {
  // A field the caller left out is recorded as an empty string, while the opener gets the fields
  // as they came.
  auto field = [&](const char* name) {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  };
  rec_.posts.push_back({field("picture"), field("link"), field("name"), field("caption"),
                        field("description"), rec_.frame()});
  if (opener_) opener_(fields);
}

void RecordingBrowser::open_url(std::string_view url) {
  rec_.urls.emplace_back(url);
  if (opener_) opener_(url);
}

void RecordingLog::line(std::string_view text) {
  rec_.log.emplace_back(text);
  if (echo_) std::cerr << terminal_text(text) << '\n';  // the log's own copy stays as it is
}

bool is_web_address(std::string_view url) {
  auto starts = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

// A bare & in the link or the text would begin another query parameter, so both are encoded first.
std::string feed_share_address(std::string_view link, std::string_view text) {
  return "https://www.facebook.com/sharer/sharer.php?u=" + percent_encode(link) +
         "&quote=" + percent_encode(text);
}

}  // namespace pr
