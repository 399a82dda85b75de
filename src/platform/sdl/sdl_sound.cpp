#include "platform/sdl/sdl_sound.h"

#include <malloc.h>

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "sound/sound_synth.h"

namespace pr {

namespace {

// Handles carry the voice index in their low bits and the voice's generation above them,
// kept small enough that a handle is never negative.
constexpr int kIndexBits = 5;
static_assert((1 << kIndexBits) == Mixer::kVoiceCount);
constexpr uint32_t kGenerationMask = 0x3FFFFFF;

// A pitch of zero would hold a voice forever; the game asks for 0.65 to 1.5.
constexpr double kMinPitch = 1.0 / 64;
constexpr double kMaxPitch = 16;

// Full scale of the stored 16-bit samples: 0.5 is stored exactly as 16384.
constexpr float kSampleScale = 32768;

// libasound's handler for its own errors.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card libasound writes every failed step of its device lookup to stderr
// itself, eight lines before the game's own one. SDL loads it at run time, so the game loads
// the same library first, only to give it a handler that says nothing; the game never links
// it. Returns the library's handle (null when it is not installed), to close after SDL.
void* silence_alsa() {
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  auto set = reinterpret_cast<int (*)(AlsaErrorHandler)>(dlsym(lib, "snd_lib_error_set_handler"));
  if (set) set(&ignore_alsa_error);
  return lib;
}

}  // namespace

Mixer::Mixer(Source source) : source_(std::move(source)) {}

Mixer::Mixer() : Mixer(synthesize) {}

void Mixer::load(SoundId sound) {
  if (sound < 0 || sound >= kSoundCount || !cues_[sound].empty()) return;
  store(sound, source_(sound));
}

void Mixer::store(SoundId sound, const std::vector<float>& samples) {
  if (sound < 0 || sound >= kSoundCount || !cues_[sound].empty()) return;
  std::vector<int16_t>& cue = cues_[sound];
  auto quantized = [](float x) {
    return static_cast<int16_t>(std::clamp(std::lround(x * kSampleScale), -32768L, 32767L));
  };
  half_rate_[sound] = static_cast<double>(samples.size()) >= kHalfRateSeconds * kSampleRate;
  if (half_rate_[sound]) {
    cue.resize(samples.size() / 2);
    for (size_t i = 0; i < cue.size(); ++i)
      cue[i] = quantized((samples[2 * i] + samples[2 * i + 1]) / 2);
    return;
  }
  cue.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) cue[i] = quantized(samples[i]);
}

int Mixer::play(SoundId sound, int priority, bool loop) {
  if (sound < 0 || sound >= kSoundCount) return -1;
  load(sound);
  if (cues_[sound].empty()) return -1;
  Voice* chosen = nullptr;
  for (Voice& v : voices_) {
    if (!v.active) {
      chosen = &v;
      break;
    }
    if (!chosen || v.priority < chosen->priority ||
        (v.priority == chosen->priority && v.order < chosen->order))
      chosen = &v;
  }
  if (chosen->active && chosen->priority > priority) return -1;
  uint32_t generation = (chosen->generation + 1) & kGenerationMask;
  *chosen = Voice{.active = true,
                  .sound = sound,
                  .priority = priority,
                  .loop = loop,
                  .order = ++starts_,
                  .generation = generation};
  int index = static_cast<int>(chosen - voices_.data());
  return static_cast<int>(generation << kIndexBits) | index;
}

Mixer::Voice* Mixer::voice_of(int handle) {
  if (handle < 0) return nullptr;
  Voice& v = voices_[handle & (kVoiceCount - 1)];
  bool same = v.generation == static_cast<uint32_t>(handle) >> kIndexBits;
  return v.active && same ? &v : nullptr;
}

bool Mixer::is_playing(SoundId sound) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.active && v.sound == sound; });
}

void Mixer::set_pitch(int voice, double pitch) {
  if (Voice* v = voice_of(voice); v && std::isfinite(pitch))
    v->pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
}

void Mixer::set_gain(int voice, double gain) {
  if (Voice* v = voice_of(voice); v && std::isfinite(gain)) v->gain = std::max(0.0, gain);
}

void Mixer::stop_all() {
  for (Voice& v : voices_) v.active = false;
}

void Mixer::set_master_gain(double gain) {
  if (std::isfinite(gain)) master_gain_ = std::max(0.0, gain);
}

int Mixer::voices_playing() const {
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void Mixer::mix(float* out, int frames, int channels) {
  std::fill(out, out + static_cast<size_t>(frames) * channels, 0.0f);
  // Sum into the first channel of each frame, then clamp and copy to the others.
  for (Voice& v : voices_) {
    if (!v.active) continue;
    const std::vector<int16_t>& s = cues_[v.sound];
    const double length = static_cast<double>(s.size());
    const float gain = static_cast<float>(v.gain * master_gain_) / kSampleScale;
    const double step = half_rate_[v.sound] ? v.pitch / 2 : v.pitch;
    for (int f = 0; f < frames; ++f) {
      size_t i = static_cast<size_t>(v.position);
      float frac = static_cast<float>(v.position - static_cast<double>(i));
      float a = s[i];
      float b = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0);
      out[static_cast<size_t>(f) * channels] += gain * (a + (b - a) * frac);
      v.position += step;
      if (v.position >= length) {
        if (!v.loop) {
          v.active = false;
          break;
        }
        v.position = std::fmod(v.position, length);
      }
    }
  }
  for (int f = 0; f < frames; ++f) {
    float* frame = out + static_cast<size_t>(f) * channels;
    float x = std::clamp(frame[0], -1.0f, 1.0f);
    for (int c = 0; c < channels; ++c) frame[c] = x;
  }
}

namespace {

// Holds the audio device lock for a scope, so the callback never sees a half-changed voice.
class DeviceLock {
 public:
  explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
  ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

}  // namespace

SdlSound::SdlSound() {
  alsa_ = silence_alsa();
  subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!subsystem_) return;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlSound::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return;
  channels_ = have.channels;
  SDL_PauseAudioDevice(device_, 0);
  synthesis_ = std::thread(&SdlSound::synthesize_all, this);
}

void SdlSound::synthesize_all() {
  // Short cues first: a start-up tap waits some milliseconds, the music a few tenths of a
  // second, and a boost cannot begin that soon.
  std::array<SoundId, kSoundCount> order;
  for (SoundId id = 0; id < kSoundCount; ++id) order[id] = id;
  std::stable_sort(order.begin(), order.end(), [](SoundId a, SoundId b) {
    return sound_duration(a) < sound_duration(b);
  });
  for (SoundId id : order) {
    if (stopping_) return;
    std::vector<float> samples = synthesize(id);  // outside the lock: this takes a while
    {
      DeviceLock lock(device_);
      mixer_.store(id, samples);
    }
    ready_[id].store(true, std::memory_order_release);
  }
  // The music's float samples were freed above; give their pages back to the system.
  malloc_trim(0);
}

void SdlSound::wait_until_synthesized() {
  if (synthesis_.joinable()) synthesis_.join();
}

SdlSound::~SdlSound() {
  stopping_ = true;
  wait_until_synthesized();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (alsa_) dlclose(alsa_);
}

void SdlSound::callback(void* self, uint8_t* stream, int bytes) {
  auto* sound = static_cast<SdlSound*>(self);
  int frames = bytes / static_cast<int>(sizeof(float) * sound->channels_);
  sound->mixer_.mix(reinterpret_cast<float*>(stream), frames, sound->channels_);
}

int SdlSound::play(SoundId sound, int priority, bool loop) {
  if (device_ == 0 || sound < 0 || sound >= kSoundCount) return -1;
  if (!ready_[sound].load(std::memory_order_acquire)) return -1;  // still being synthesized
  DeviceLock lock(device_);
  return mixer_.play(sound, priority, loop);
}

bool SdlSound::is_playing(SoundId sound) const {
  if (device_ == 0) return false;
  DeviceLock lock(device_);
  return mixer_.is_playing(sound);
}

void SdlSound::set_pitch(int voice, double pitch) {
  if (device_ == 0) return;
  DeviceLock lock(device_);
  mixer_.set_pitch(voice, pitch);
}

void SdlSound::set_gain(int voice, double gain) {
  if (device_ == 0) return;
  DeviceLock lock(device_);
  mixer_.set_gain(voice, gain);
}

void SdlSound::stop_all() {
  if (device_ == 0) return;
  DeviceLock lock(device_);
  mixer_.stop_all();
}

void SdlSound::set_master_gain(double gain) {
  if (device_ == 0) return;
  DeviceLock lock(device_);
  mixer_.set_master_gain(gain);
}

}  // namespace pr
