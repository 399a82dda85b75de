#pragma once
// Desktop sound: a small software mixer behind SDL's audio device.
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "engine/assets.h"
#include "engine/services.h"

namespace pr {

class MusicStream;

// The mixing core: a fixed set of voices reading cue samples at their own pitch and gain. It
// knows nothing of the device, so it is driven by hand in tests; SdlSound calls it from the
// audio callback and guards it with the device lock.
class Mixer {
 public:
  static constexpr int kVoiceCount = 32;
  // Supplies the mono samples of a cue at kSampleRate (the synthesizer, or a test's stand-in).
  using Source = std::function<std::vector<float>(SoundId)>;

  explicit Mixer(Source source);
  Mixer();  // cues from the synthesizer

  // Makes a cue's samples ready. play() does it too; the owner of an audio thread calls it
  // first, outside the lock, so that synthesis never stalls the callback.
  void load(SoundId sound);
  // Takes a cue's samples made elsewhere (on another thread), unless it has them already.
  void store(SoundId sound, const std::vector<float>& samples);
  // Makes a cue `frames` long a streamed one: `head` (its first samples) is kept, the rest is
  // written piece by piece (stream_write) into a ring of `ring_frames` as a voice reads it.
  // A streamed cue plays on one voice at a time: a new start takes the stream over.
  void store_stream(SoundId sound, const std::vector<float>& head, size_t frames,
                    size_t ring_frames);
  // What a streamed cue's producer should make next: `frames` frames from frame `from`
  // (frames at kSampleRate, even counts), none while no voice needs more. `serial` changes
  // whenever the stream starts over (a new start, a loop), so late pieces are dropped.
  struct StreamRequest {
    uint32_t serial = 0;
    size_t from = 0;
    size_t frames = 0;
  };
  StreamRequest stream_request(SoundId sound) const;
  // Takes a piece of a streamed cue made from a request (its frames from request.from on).
  void stream_write(SoundId sound, uint32_t serial, const float* samples, size_t frames);
  // Starts a cue on a free voice, or on the voice of lowest priority (the oldest among equals)
  // when that priority is not above this one. Returns a voice handle, or -1 when nothing plays.
  int play(SoundId sound, int priority, bool loop);
  bool is_playing(SoundId sound) const;
  // The setters ignore handles of voices that have ended or been taken by another sound.
  void set_pitch(int voice, double pitch);
  void set_gain(int voice, double gain);
  void stop_all();
  void set_master_gain(double gain);
  int voices_playing() const;

  // Writes `frames` frames of `channels` interleaved samples (every channel the same), the sum
  // of all voices clamped to [-1, 1], and advances the voices.
  void mix(float* out, int frames, int channels = 1);

 private:
  // One playing cue.
  struct Voice {
    bool active = false;
    SoundId sound = -1;
    double position = 0;  // in source samples
    double pitch = 1;
    double gain = 1;
    int priority = 0;
    bool loop = false;
    uint64_t order = 0;       // when it started, to find the oldest
    uint32_t generation = 0;  // bumped on every start so old handles stop matching
  };

  Voice* voice_of(int handle);
  const Voice* voice_of(int handle) const;
  // The stored sample `i` of a cue: from its samples, or from its stream's head and ring
  // (silence where the producer has not been yet).
  float sample(SoundId sound, size_t i) const;
  // Appends samples converted to the cue's stored form.
  void quantize_into(SoundId sound, const float* samples, size_t frames,
                     std::vector<int16_t>& out) const;

  // The part of a streamed cue past its head: a ring the producer refills ahead of the voice.
  struct Stream {
    bool on = false;
    size_t length = 0;  // the whole cue, in stored samples
    std::vector<int16_t> ring;
    size_t filled = 0;  // the ring holds the stored samples up to here (from the head's end)
    uint32_t serial = 0;
    int reader = -1;  // the voice playing it
  };

  Source source_;
  // 16-bit samples: half the memory of the synthesizer's floats and still finer than
  // anything a speaker plays back. Cues of kHalfRateSeconds or more (the two-minute boost
  // music) are kept at half the rate, each sample the mean of two: a tune loses nothing a
  // listener misses above 11 kHz, and the window saves 5 MB.
  static constexpr double kHalfRateSeconds = 10;
  std::array<std::vector<int16_t>, kSoundCount> cues_;
  std::array<bool, kSoundCount> half_rate_{};
  std::array<Stream, kSoundCount> streams_;
  std::array<Voice, kVoiceCount> voices_;
  uint64_t starts_ = 0;
  double master_gain_ = 1;
};

// The Sound service on SDL's default audio device. Without a device (no sound hardware, audio
// subsystem unavailable) it stays silent: play() returns -1 and available() is false.
// The cues are synthesized on a thread of their own as the game starts, the short ones first
// and the music last, so neither the start nor any frame waits for them; a cue asked for
// before it is ready does not play. The music is not kept whole: the same thread goes on to
// make it a piece at a time while it plays, a few seconds ahead of the voice.
class SdlSound final : public Sound {
 public:
  SdlSound();
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  bool available() const { return device_ != 0; }
  int play(SoundId sound, int priority, bool loop) override;
  bool is_playing(SoundId sound) const override;
  void set_pitch(int voice, double pitch) override;
  void set_gain(int voice, double gain) override;
  void stop_all() override;
  void set_master_gain(double gain);
  // Blocks until every cue is synthesized (for tests and tools; the game never waits).
  void wait_until_synthesized();

 private:
  static void callback(void* self, uint8_t* stream, int bytes);
  void synthesize_all();
  // Keeps the music's ring filled until the sound is closed.
  void stream_music(MusicStream& music);

  Mixer mixer_;
  std::array<std::atomic<bool>, kSoundCount> ready_{};
  std::atomic<bool> stopping_{false};
  std::mutex wake_lock_;
  std::condition_variable wake_;  // the music started, or the sound closes
  bool wakened_ = false;          // the music started since the producer last looked
  bool synthesized_ = false;      // every cue is ready (guarded by wake_lock_)
  std::condition_variable synthesized_wake_;
  std::thread synthesis_;
  uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 when no device is open
  int channels_ = 2;
  bool subsystem_ = false;  // whether we hold a reference on SDL's audio subsystem
  void* alsa_ = nullptr;    // libasound, kept loaded with its error reports silenced
};

}  // namespace pr
