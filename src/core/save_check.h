#pragma once
// Whether a text offered as the game's save (an imported file) is one: not so large that no
// save could be, and holding at least one section the game reads. Its damaged lines are no
// reason to refuse it: the game's reader drops them as it drops them from any damaged save.
#include <cstddef>
#include <string>
#include <string_view>

namespace pr {

// A save the game writes stays far below this.
inline constexpr std::size_t kMaxImportedSaveBytes = 1u << 20;

// "" when the text may be taken as the save, else why not (for the player).
std::string refuse_save_text(std::string_view text);

}  // namespace pr
