/*
 * Resolves run-time names to table indices by a linear scan; matching is exact, and the first of
 * equal names wins.
 */
#include "engine/assets.h"

namespace pr {

template <class T, size_t N>
static int lookup(const T (&table)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (table[i].name == name) return static_cast<int>(i);
  return -1;
}

int find_sprite(std::string_view name) { return lookup(kSprites, name); }
int find_sound(std::string_view name) { return lookup(kSounds, name); }

}  // namespace pr
