#include "platform/sdl/sdl_sound.h"

#include <malloc.h>

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "sound/sound_synth.h"
#include "sound/voice_choice.h"

namespace pr {

namespace {

static_assert((1 << kVoiceIndexBits) == Mixer::kVoiceCount);

// A pitch of zero would hold a voice forever; the game asks for 0.65 to 1.5.
constexpr double kMinPitch = 1.0 / 64;
constexpr double kMaxPitch = 16;

// Full scale of the stored 16-bit samples: 0.5 is stored exactly as 16384.
constexpr float kSampleScale = 32768;

// The music's first two seconds are kept, so a boost's tune starts at once while the
// producer begins; after them it passes through a ring of two seconds, refilled in pieces of
// a fifth of a second whenever there is room (the producer looks ten times a second).
constexpr size_t kMusicHeadFrames = 2 * kSampleRate;
constexpr size_t kMusicRingFrames = 2 * kSampleRate;
constexpr size_t kMusicPieceFrames = 8820;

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

void Mixer::quantize_into(SoundId sound, const float* samples, size_t frames,
                          std::vector<int16_t>& out) const {
  auto quantized = [](float x) {
    return static_cast<int16_t>(std::clamp(std::lround(x * kSampleScale), -32768L, 32767L));
  };
  if (half_rate_[sound]) {
    for (size_t i = 0; i + 1 < frames; i += 2)
      out.push_back(quantized((samples[i] + samples[i + 1]) / 2));
    return;
  }
  for (size_t i = 0; i < frames; ++i) out.push_back(quantized(samples[i]));
}

void Mixer::store(SoundId sound, const std::vector<float>& samples) {
  if (sound < 0 || sound >= kSoundCount || !cues_[sound].empty()) return;
  half_rate_[sound] = static_cast<double>(samples.size()) >= kHalfRateSeconds * kSampleRate;
  cues_[sound].reserve(half_rate_[sound] ? samples.size() / 2 : samples.size());
  quantize_into(sound, samples.data(), samples.size(), cues_[sound]);
}

void Mixer::store_stream(SoundId sound, const std::vector<float>& head, size_t frames,
                         size_t ring_frames) {
  if (sound < 0 || sound >= kSoundCount || !cues_[sound].empty() || head.empty()) return;
  half_rate_[sound] = static_cast<double>(frames) >= kHalfRateSeconds * kSampleRate;
  const size_t step = half_rate_[sound] ? 2 : 1;
  quantize_into(sound, head.data(), std::min(head.size(), frames), cues_[sound]);
  Stream& st = streams_[sound];
  st.on = true;
  st.length = frames / step;
  st.ring.assign(std::max<size_t>(ring_frames / step, 2), 0);
  st.filled = cues_[sound].size();
}

Mixer::StreamRequest Mixer::stream_request(SoundId sound) const {
  if (sound < 0 || sound >= kSoundCount || !streams_[sound].on) return {};
  const Stream& st = streams_[sound];
  const size_t step = half_rate_[sound] ? 2 : 1;
  StreamRequest r{.serial = st.serial, .from = st.filled * step};
  const Voice* v = voice_of(st.reader);
  if (!v) return r;
  // Never over the samples the voice still has to read (the one under it included).
  size_t reading = std::max(static_cast<size_t>(v->position), cues_[sound].size());
  size_t room = reading + st.ring.size() > st.filled ? reading + st.ring.size() - st.filled : 0;
  r.frames = std::min(room, st.length - st.filled) * step;
  return r;
}

void Mixer::stream_write(SoundId sound, uint32_t serial, const float* samples, size_t frames) {
  if (sound < 0 || sound >= kSoundCount || !streams_[sound].on) return;
  Stream& st = streams_[sound];
  if (serial != st.serial) return;  // made for a start that has been left
  StreamRequest r = stream_request(sound);
  std::vector<int16_t> stored;
  quantize_into(sound, samples, std::min(frames, r.frames), stored);
  for (int16_t x : stored) st.ring[st.filled++ % st.ring.size()] = x;
}

float Mixer::sample(SoundId sound, size_t i) const {
  const std::vector<int16_t>& head = cues_[sound];
  if (i < head.size()) return head[i];
  const Stream& st = streams_[sound];
  if (!st.on || i >= st.filled || i + st.ring.size() < st.filled) return 0;
  return st.ring[i % st.ring.size()];
}

int Mixer::play(SoundId sound, int priority, bool loop) {
  if (sound < 0 || sound >= kSoundCount) return -1;
  load(sound);
  if (cues_[sound].empty()) return -1;
  Voice* chosen = choose_voice(voices_, priority);
  if (!chosen) return -1;
  if (streams_[sound].on) {
    // The stream starts over for this voice, and reads for no other.
    for (Voice& v : voices_)
      if (v.active && v.sound == sound) v.active = false;
    ++streams_[sound].serial;
    streams_[sound].filled = cues_[sound].size();
  }
  uint32_t generation = (chosen->generation + 1) & kVoiceGenerationMask;
  *chosen = Voice{.active = true,
                  .sound = sound,
                  .priority = priority,
                  .loop = loop,
                  .order = ++starts_,
                  .generation = generation};
  int index = static_cast<int>(chosen - voices_.data());
  int handle = voice_handle(index, generation);
  if (streams_[sound].on) streams_[sound].reader = handle;
  return handle;
}

Mixer::Voice* Mixer::voice_of(int handle) {
  if (handle < 0) return nullptr;
  Voice& v = voices_[voice_index(handle)];
  bool same = v.generation == voice_generation(handle);
  return v.active && same ? &v : nullptr;
}

const Mixer::Voice* Mixer::voice_of(int handle) const {
  return const_cast<Mixer*>(this)->voice_of(handle);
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
    Stream& st = streams_[v.sound];
    const size_t size = st.on ? st.length : s.size();
    const double length = static_cast<double>(size);
    const float gain = static_cast<float>(v.gain * master_gain_) / kSampleScale;
    const double step = half_rate_[v.sound] ? v.pitch / 2 : v.pitch;
    for (int f = 0; f < frames; ++f) {
      size_t i = static_cast<size_t>(v.position);
      float frac = static_cast<float>(v.position - static_cast<double>(i));
      float a = st.on ? sample(v.sound, i) : s[i];
      float b = i + 1 < size ? (st.on ? sample(v.sound, i + 1) : s[i + 1]) : (v.loop ? s[0] : 0);
      out[static_cast<size_t>(f) * channels] += gain * (a + (b - a) * frac);
      v.position += step;
      if (v.position >= length) {
        if (!v.loop) {
          v.active = false;
          break;
        }
        v.position = std::fmod(v.position, length);
        if (st.on) {
          // Round again: the ring starts over after the head.
          ++st.serial;
          st.filled = s.size();
        }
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
  const SoundId music_id = snd("snd_ost");
  std::unique_ptr<MusicStream> music;
  for (SoundId id : order) {
    if (stopping_) break;
    if (id == music_id) {
      // The music is kept as its first seconds; the rest is made while it plays.
      music = std::make_unique<MusicStream>();
      std::vector<float> head(std::min(kMusicHeadFrames, MusicStream::length()));
      head.resize(music->read(head.data(), head.size()));
      DeviceLock lock(device_);
      mixer_.store_stream(id, head, MusicStream::length(), kMusicRingFrames);
    } else {
      std::vector<float> samples = synthesize(id);  // outside the lock: this takes a while
      DeviceLock lock(device_);
      mixer_.store(id, samples);
    }
    ready_[id].store(true, std::memory_order_release);
  }
  // The synthesis buffers were freed above; give their pages back to the system.
  malloc_trim(0);
  {
    std::lock_guard<std::mutex> lock(wake_lock_);
    synthesized_ = true;
  }
  synthesized_wake_.notify_all();
  if (music) stream_music(*music);
}

void SdlSound::stream_music(MusicStream& music) {
  const SoundId id = snd("snd_ost");
  std::vector<float> piece(kMusicPieceFrames);
  while (!stopping_) {
    Mixer::StreamRequest r;
    {
      DeviceLock lock(device_);
      r = mixer_.stream_request(id);
    }
    if (r.frames == 0) {
      // Nothing to make: look again once the voice has read on, or wait for a start (which
      // wakes this thread).
      std::unique_lock<std::mutex> lock(wake_lock_);
      auto playing = [&] {
        DeviceLock device(device_);
        return mixer_.is_playing(id);
      };
      if (playing()) wake_.wait_for(lock, std::chrono::milliseconds(100));
      else wake_.wait(lock, [&] { return stopping_ || wakened_; });
      wakened_ = false;
      continue;
    }
    if (music.position() != r.from) music.seek(r.from);
    size_t n = music.read(piece.data(), std::min(piece.size(), r.frames));
    DeviceLock lock(device_);
    mixer_.stream_write(id, r.serial, piece.data(), n);
  }
}

void SdlSound::wait_until_synthesized() {
  std::unique_lock<std::mutex> lock(wake_lock_);
  synthesized_wake_.wait(lock, [&] { return synthesized_ || !synthesis_.joinable(); });
}

SdlSound::~SdlSound() {
  {
    std::lock_guard<std::mutex> lock(wake_lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  synthesized_wake_.notify_all();
  if (synthesis_.joinable()) synthesis_.join();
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
  int voice;
  {
    DeviceLock lock(device_);
    voice = mixer_.play(sound, priority, loop);
  }
  if (sound == snd("snd_ost") && voice >= 0) {
    // The producer of the music's ring has something to do again.
    {
      std::lock_guard<std::mutex> lock(wake_lock_);
      wakened_ = true;
    }
    wake_.notify_one();
  }
  return voice;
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
