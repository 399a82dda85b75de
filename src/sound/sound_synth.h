#pragma once
// The game's sound cues, synthesized at start: no sample files are needed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets.h"

namespace pr {

constexpr int kSampleRate = 44100;

// Mono 32-bit float samples at kSampleRate for one cue.
std::vector<float> synthesize(SoundId sound);
// How long a cue lasts when played once, in seconds.
double sound_duration(SoundId sound);

// The boost music made a piece at a time, in order: the same samples as synthesize() gives
// for it, without ever holding the whole two minutes. Making it costs about as much as
// synthesizing the tune once more, so it belongs on a thread of its own.
class MusicStream {
 public:
  // Makes the tune once without keeping it: its loudest sample sets the scale of every other.
  MusicStream();
  // The tune's length in frames at kSampleRate.
  static size_t length();
  // Writes the next samples into `out`, at most `frames`; fewer only at the tune's end.
  size_t read(float* out, size_t frames);
  // Goes back to the tune's first sample.
  void restart();
  // Moves to a frame (made and dropped on the way: the tune has no shortcut).
  void seek(size_t frame);
  // The next frame read() gives.
  size_t position() const { return position_; }

 private:
  // Adds the next bar's notes into the window, first sliding the window on by a bar.
  void advance();

  std::vector<float> window_;  // the bar being read and what rings on into the next
  int next_bar_ = 0;           // the bar advance() adds next
  size_t origin_ = 0;          // the tune's frame at window_[0]
  size_t position_ = 0;
  uint32_t noise_ = 0;  // the drums' noise sequence where the last bar left it
  float scale_ = 1;
};

}  // namespace pr
