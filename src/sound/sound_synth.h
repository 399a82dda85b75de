#pragma once
// The game's sound cues, synthesized at start: no sample files are needed.
#include <cstdint>
#include <vector>

#include "engine/assets.h"

namespace pr {

constexpr int kSampleRate = 44100;

// Mono 32-bit float samples at kSampleRate for one cue.
std::vector<float> synthesize(SoundId sound);
// How long a cue lasts when played once, in seconds.
double sound_duration(SoundId sound);

}  // namespace pr
