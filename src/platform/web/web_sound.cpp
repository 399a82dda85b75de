#include "platform/web/web_sound.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound/sound_synth.h"
#include "sound/voice_choice.h"

namespace pr {

namespace {

// The same bounds as the desktop mixer: a pitch of zero would hold a voice forever.
constexpr double kMinPitch = 1.0 / 64;
constexpr double kMaxPitch = 16;

// The music is queued this far ahead of the audio clock, in pieces of a quarter second: a
// frame loop that stalls for less than that never lets it run dry.
constexpr double kMusicAheadSeconds = 1.0;
constexpr size_t kMusicPieceFrames = kSampleRate / 4;
// A start is queued a little after the clock so that its first piece is never late.
constexpr double kStartDelaySeconds = 0.02;

const SoundId kMusic = snd("snd_ost");

// The page's side of the sound lives in page/sound.js (Module.pebbleSound); without it (a
// page that has none) every call does nothing and the clock stands still.
EM_JS(int, js_sound_running, (), {
  return Module.pebbleSound && Module.pebbleSound.running() ? 1 : 0;
});
EM_JS(double, js_sound_now, (), {
  return Module.pebbleSound ? Module.pebbleSound.now() : 0;
});
EM_JS(void, js_sound_store, (int id, const float* samples, int frames, int rate), {
  Module.pebbleSound.store(id, HEAPF32.subarray(samples >> 2, (samples >> 2) + frames), rate);
});
EM_JS(void, js_sound_play, (int voice, int id, int loop, double pitch, double gain), {
  Module.pebbleSound.play(voice, id, loop != 0, pitch, gain);
});
EM_JS(void, js_sound_queue, (int voice, const float* samples, int frames, int rate, double when,
                             double pitch), {
  Module.pebbleSound.queue(voice, HEAPF32.subarray(samples >> 2, (samples >> 2) + frames), rate,
                           when, pitch);
});
EM_JS(void, js_sound_pitch, (int voice, double pitch), { Module.pebbleSound.pitch(voice, pitch); });
EM_JS(void, js_sound_gain, (int voice, double gain), { Module.pebbleSound.gain(voice, gain); });
EM_JS(void, js_sound_stop, (int voice), { Module.pebbleSound.stop(voice); });

}  // namespace

WebSound::WebSound() = default;
WebSound::~WebSound() = default;

WebSound::Voice* WebSound::voice_of(int handle) {
  if (handle < 0) return nullptr;
  Voice& v = voices_[voice_index(handle)];
  return v.active && v.generation == voice_generation(handle) ? &v : nullptr;
}

const WebSound::Voice* WebSound::voice_of(int handle) const {
  return const_cast<WebSound*>(this)->voice_of(handle);
}

int WebSound::play(SoundId sound, int priority, bool loop) {
  if (sound < 0 || sound >= kSoundCount || !js_sound_running()) return -1;
  const double now = js_sound_now();
  for (Voice& v : voices_)
    if (v.active && !sounding(v, now)) v.active = false;
  Voice* chosen = choose_voice(voices_, priority);
  if (!chosen) return -1;
  const int index = static_cast<int>(chosen - voices_.data());
  if (sound == kMusic) {
    // One stream of music: a new start takes it over.
    if (Voice* old = voice_of(music_voice_)) {
      old->active = false;
      js_sound_stop(voice_index(music_voice_));
    }
    if (!music_) music_ = std::make_unique<MusicStream>();
    music_->restart();
  } else if (!stored_[sound]) {
    std::vector<float> samples = synthesize(sound);
    if (samples.empty()) return -1;
    js_sound_store(sound, samples.data(), static_cast<int>(samples.size()), kSampleRate);
    stored_[sound] = true;
  }
  const uint32_t generation = (chosen->generation + 1) & kVoiceGenerationMask;
  const double length = sound == kMusic ? static_cast<double>(MusicStream::length()) / kSampleRate
                                        : sound_duration(sound);
  *chosen = Voice{.active = true,
                  .sound = sound,
                  .priority = priority,
                  .loop = loop,
                  .order = ++starts_,
                  .generation = generation,
                  .end = now + length};
  const int handle = voice_handle(index, generation);
  js_sound_play(index, sound, loop, 1, 1);
  if (sound == kMusic) {
    music_voice_ = handle;
    music_at_ = now + kStartDelaySeconds;
    chosen->end = music_at_ + length;
    queue_music(now);
  }
  return handle;
}

bool WebSound::is_playing(SoundId sound) const {
  const double now = js_sound_now();
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.sound == sound && sounding(v, now); });
}

void WebSound::set_pitch(int voice, double pitch) {
  Voice* v = voice_of(voice);
  if (!v || !std::isfinite(pitch)) return;
  pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  // What is left of the cue now passes at the new rate.
  const double now = js_sound_now();
  if (v->end > now) v->end = now + (v->end - now) * v->pitch / pitch;
  v->pitch = pitch;
  js_sound_pitch(voice_index(voice), pitch);
}

void WebSound::set_gain(int voice, double gain) {
  Voice* v = voice_of(voice);
  if (!v || !std::isfinite(gain)) return;
  v->gain = std::max(0.0, gain);
  js_sound_gain(voice_index(voice), v->gain);
}

void WebSound::stop_all() {
  for (int i = 0; i < kVoiceCount; ++i) {
    if (voices_[i].active) js_sound_stop(i);
    voices_[i].active = false;
  }
  music_voice_ = -1;
}

void WebSound::pump() {
  if (music_voice_ < 0 || !js_sound_running()) return;
  queue_music(js_sound_now());
}

void WebSound::queue_music(double now) {
  Voice* v = voice_of(music_voice_);
  if (!v || !music_) {
    music_voice_ = -1;
    return;
  }
  // After a stall (a hidden page suspends the clock, a slow frame) the music goes on from now
  // rather than from a moment that has passed.
  music_at_ = std::max(music_at_, now + kStartDelaySeconds);
  std::vector<float> piece(kMusicPieceFrames);
  while (music_at_ < now + kMusicAheadSeconds) {
    size_t n = music_->read(piece.data(), piece.size());
    if (n == 0) {
      if (!v->loop) return;
      music_->restart();
      continue;
    }
    js_sound_queue(voice_index(music_voice_), piece.data(), static_cast<int>(n), kSampleRate,
                   music_at_, v->pitch);
    music_at_ += static_cast<double>(n) / kSampleRate / v->pitch;
  }
  if (!v->loop) v->end = music_at_ + static_cast<double>(MusicStream::length() - music_->position()) /
                                         kSampleRate / v->pitch;
}

}  // namespace pr
