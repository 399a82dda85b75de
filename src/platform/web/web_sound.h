#pragma once
// The page's sound: the game's cues synthesized as on the desktop and played with WebAudio.
// Each cue is made once, the first time it plays, and handed to the page as an AudioBuffer;
// a voice is a buffer source at the voice's pitch (its playback rate) through a gain. The
// boost music is never made whole: pieces of it are queued about a second ahead as it plays.
// The voices are chosen and timed here, on the audio clock, so the game's is-playing test
// answers as the desktop mixer's does. Until the player's first tap or key the browser keeps
// the sound off: cues started before then are not heard.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/assets.h"
#include "engine/services.h"

namespace pr {

class MusicStream;

class WebSound final : public Sound {
 public:
  static constexpr int kVoiceCount = 32;

  WebSound();
  ~WebSound() override;
  WebSound(const WebSound&) = delete;
  WebSound& operator=(const WebSound&) = delete;

  int play(SoundId sound, int priority, bool loop) override;
  bool is_playing(SoundId sound) const override;
  void set_pitch(int voice, double pitch) override;
  void set_gain(int voice, double gain) override;
  void stop_all() override;
  // Keeps the music queued ahead of the audio clock; the page calls it every frame.
  void pump();

 private:
  struct Voice {
    bool active = false;
    SoundId sound = -1;
    int priority = 0;
    bool loop = false;
    uint64_t order = 0;
    uint32_t generation = 0;
    double pitch = 1, gain = 1;
    double end = 0;  // audio clock seconds at which a cue played once falls silent
  };
  Voice* voice_of(int handle);
  const Voice* voice_of(int handle) const;
  bool sounding(const Voice& v, double now) const { return v.active && (v.loop || now < v.end); }
  void queue_music(double now);

  std::array<Voice, kVoiceCount> voices_;
  std::array<bool, kSoundCount> stored_{};
  uint64_t starts_ = 0;
  std::unique_ptr<MusicStream> music_;
  int music_voice_ = -1;
  double music_at_ = 0;  // audio clock seconds up to which the music is queued
};

}  // namespace pr
