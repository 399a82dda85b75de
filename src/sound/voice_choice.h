#pragma once
// Which voice a new cue takes, and the handles the game holds for voices: shared by every
// sound backend so that a crowded moment drops the same cues on the desktop and in a page.
#include <cstdint>

namespace pr {

// Handles carry the voice index in their low bits and the voice's generation above them,
// kept small enough that a handle is never negative. Room for 32 voices.
constexpr int kVoiceIndexBits = 5;
constexpr uint32_t kVoiceGenerationMask = 0x3FFFFFF;

inline int voice_handle(int index, uint32_t generation) {
  return static_cast<int>(generation << kVoiceIndexBits) | index;
}
inline int voice_index(int handle) { return handle & ((1 << kVoiceIndexBits) - 1); }
inline uint32_t voice_generation(int handle) {
  return static_cast<uint32_t>(handle) >> kVoiceIndexBits;
}

// The voice a cue of this priority starts on: a free one, else the one of lowest priority
// (the oldest among equals) when that priority is not above this one; null when nothing may
// be taken. Voices have active, priority and order (when they started).
template <class Voices>
auto* choose_voice(Voices& voices, int priority) {
  decltype(&*voices.begin()) chosen = nullptr;
  for (auto& v : voices) {
    if (!v.active) return &v;
    if (!chosen || v.priority < chosen->priority ||
        (v.priority == chosen->priority && v.order < chosen->order))
      chosen = &v;
  }
  return chosen && chosen->priority > priority ? nullptr : chosen;
}

}  // namespace pr
