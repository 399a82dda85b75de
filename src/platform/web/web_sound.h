#pragma once
// The page's sound: the game's cues synthesized as on the desktop and played with WebAudio.
#include "engine/services.h"

namespace pr {

class WebSound final : public Sound {
 public:
  int play(SoundId sound, int priority, bool loop) override;
  bool is_playing(SoundId sound) const override;
  void set_pitch(int voice, double pitch) override;
  void set_gain(int voice, double gain) override;
  void stop_all() override;
};

}  // namespace pr
