#include "platform/web/web_sound.h"

namespace pr {

int WebSound::play(SoundId, int, bool) { return -1; }
bool WebSound::is_playing(SoundId) const { return false; }
void WebSound::set_pitch(int, double) {}
void WebSound::set_gain(int, double) {}
void WebSound::stop_all() {}

}  // namespace pr
