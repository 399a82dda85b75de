#pragma once
// The asset manifest: every picture, font and sound the game names. Names are
// looked up at compile time, so a name the manifest lacks does not build.
#include <array>
#include <cstddef>
#include <string_view>

namespace pr {

// A picture: frames of one size in scene units, placed by its origin.
struct SpriteInfo {
  std::string_view name;
  int frames;
  double width, height;   // scene units at scale 1
  double origin_x, origin_y;  // from the top-left corner
};

// A TrueType font at a size in scene units.
struct FontInfo {
  std::string_view name;
  std::string_view file;  // file name inside the system font folders
  double size;
};

// A sound cue; its samples are synthesized from these parameters.
struct SoundInfo {
  std::string_view name;
};

inline constexpr SpriteInfo kSprites[] = {
    // main scene, centred on the ore
    {"sp_main_back1", 1, 2048, 2048, 1024, 1024},
    {"sp_main_ore_light1", 2, 1600, 1600, 800, 800},
    {"sp_main_ore", 2, 760, 760, 380, 380},
    {"sp_main_stone_cover1", 1, 2048, 2048, 1024, 1024},
    // the combo meter's pieces: 0 left cap, 2 right cap, 6 a one-unit slice stretched as the middle
    {"sp_main_button", 7, 64, 120, 0, 60},
    {"sp_ore_chip", 1, 64, 64, 32, 32},
    // header and panel
    {"sp_main_tile_up", 1, 256, 90, 0, 0},
    {"sp_main_tile_fill", 1, 256, 272, 0, 0},
    // the bar behind the bottom buttons: drawn upwards from its bottom edge, which
    // rises with the panel's top edge
    {"sp_main_tile_down", 1, 256, 128, 0, 128},
    {"sp_main_samorodok", 2, 64, 64, 32, 32},
    {"sp_main_plash", 3, 1080, 256, 540, 128},
    {"sp_main_grad_cover", 1, 256, 256, 0, 256},
    {"sp_lightning", 1, 16, 16, 0, 8},
    // the badge of a bottom button: frame 1 carries the number
    {"sp_enabled_count", 2, 64, 64, 32, 32},
    // item pictures: frame 0 the item, frames 1 to 4 its four upgrades
    {"sp_item_1", 5, 128, 128, 64, 64},
    {"sp_item_2", 5, 128, 128, 64, 64},
    {"sp_item_3", 5, 128, 128, 64, 64},
    {"sp_item_4", 5, 128, 128, 64, 64},
    {"sp_item_5", 5, 128, 128, 64, 64},
    {"sp_item_6", 5, 128, 128, 64, 64},
    {"sp_item_7", 5, 128, 128, 64, 64},
    {"sp_item_8", 5, 128, 128, 64, 64},
    {"sp_item_9", 5, 128, 128, 64, 64},
    {"sp_item_10", 5, 128, 128, 64, 64},
    {"sp_item_11", 5, 128, 128, 64, 64},
    {"sp_item_12", 5, 128, 128, 64, 64},
    {"sp_item_13", 5, 128, 128, 64, 64},
    {"sp_item_14", 5, 128, 128, 64, 64},
    {"sp_item_15", 5, 128, 128, 64, 64},
    {"sp_item_16", 5, 128, 128, 64, 64},
    {"sp_item_17", 5, 128, 128, 64, 64},
    {"sp_item_18", 5, 128, 128, 64, 64},
    {"sp_item_19", 5, 128, 128, 64, 64},
    {"sp_item_20", 5, 128, 128, 64, 64},
    {"sp_item_21", 5, 128, 128, 64, 64},
    {"sp_item_22", 5, 128, 128, 64, 64},
    {"sp_item_23", 5, 128, 128, 64, 64},
    {"sp_item_24", 5, 128, 128, 64, 64},
    {"sp_item_25", 5, 128, 128, 64, 64},
    {"sp_item_26", 5, 128, 128, 64, 64},
    {"sp_item_27", 5, 128, 128, 64, 64},
    {"sp_item_28", 5, 128, 128, 64, 64},
    {"sp_item_29", 5, 128, 128, 64, 64},
    {"sp_item_30", 5, 128, 128, 64, 64},
    {"sp_item_31", 5, 128, 128, 64, 64},
    {"sp_item_32", 5, 128, 128, 64, 64},
    {"sp_item_33", 5, 128, 128, 64, 64},
    {"sp_item_34", 5, 128, 128, 64, 64},
    {"sp_item_35", 5, 128, 128, 64, 64},
    {"sp_item_36", 5, 128, 128, 64, 64},
    {"sp_item_37", 5, 128, 128, 64, 64},
    {"sp_item_38", 5, 128, 128, 64, 64},
    {"sp_item_39", 5, 128, 128, 64, 64},
    {"sp_item_40", 5, 128, 128, 64, 64},
    {"sp_item_41", 5, 128, 128, 64, 64},
    {"sp_item_42", 5, 128, 128, 64, 64},
    {"sp_item_43", 5, 128, 128, 64, 64},
    {"sp_item_44", 5, 128, 128, 64, 64},
    {"sp_item_45", 5, 128, 128, 64, 64},
    {"sp_item_46", 5, 128, 128, 64, 64},
    {"sp_item_47", 5, 128, 128, 64, 64},
    {"sp_item_48", 5, 128, 128, 64, 64},
    {"sp_item_49", 5, 128, 128, 64, 64},
    {"sp_item_50", 5, 128, 128, 64, 64},
    // global-upgrade icon sheets: boost one frame per level, multiplier 0 speed and
    // 1 duration, miner skills one frame per pair of ore tiers
    {"sp_upgr_boost", 5, 128, 128, 64, 64},
    {"sp_upgr_multiplier", 2, 128, 128, 64, 64},
    {"sp_upgr_miner", 5, 128, 128, 64, 64},
    // achievement pictures of the five groups, one frame per level; a grid cell is 170 units
    {"sp_achiev_wealth", 9, 160, 160, 80, 80},
    {"sp_achiev_indus", 7, 160, 160, 80, 80},
    {"sp_achiev_menejment", 5, 160, 160, 80, 80},
    {"sp_achiev_combo", 6, 160, 160, 80, 80},
    {"sp_achiev_infra", 7, 160, 160, 80, 80},
    // Placeholders until their screens and art come; sizes follow the layouts that use them.
    // boost popup: the panel hangs 60 above its anchor, the button and video icon on it
    {"sp_boost_plash", 1, 1122, 600, 561, 60},
    {"sp_boost_button", 1, 1040, 140, 520, 70},
    {"sp_boost_video", 1, 96, 64, 48, 32},
    // the boost button on the main screen: 0 waiting, 1 lit (revealed upwards as it recovers)
    {"sp_bonus_button", 2, 119, 145, 59.5, 72.5},
    // achievement popups, drawn from their top-left corner; share buttons (0/2 Facebook and
    // Twitter, 4/5 their shared overlays) and the close button centred
    {"sp_popup_plash", 1, 1122, 1000, 0, 0},
    {"sp_popup_plash_small", 1, 1122, 510, 0, 0},
    {"sp_popup_fbtw", 6, 300, 120, 150, 60},
    {"sp_popup_close", 1, 120, 120, 60, 60},
    {"sp_popup_close_progress", 1, 120, 120, 60, 60},
    // the level badge over an achievement picture, a grid cell's background
    {"sp_achiev_upgrade_nums", 4, 160, 160, 80, 80},
    {"sp_stats_share2", 1, 160, 160, 80, 80},
    // the cup that claims waiting achievements; its count is drawn 26 above the centre
    {"sp_achiev_cup", 1, 180, 180, 90, 90},
    // the sound switch in the header's top-left corner: 0 sound on, 1 sound off
    {"sp_sound_button", 2, 104, 104, 52, 52},
    // the ring that pulses out from the ore until a game's first tap
    {"sp_tap_hint", 1, 400, 400, 200, 200},
    // the statistics share panel and its buttons (0 background, 1 Facebook, 2 Twitter, 3 web page)
    {"sp_stats_plashka", 1, 640, 200, 320, 100},
    {"sp_stats_share", 4, 170, 170, 85, 85},
    // the gnomes' idle animations, standing on their origin; the pick reaches 245 units left
    {"sp_gnoome_1_b", 24, 520, 480, 300, 400},
    {"sp_gnoome_2_b", 24, 520, 480, 300, 400},
    // the gnomes' second idle animations, and their work cycles: the pick's tip meets the ore
    // on frame 32, 245 units left of and 160 above the origin
    {"sp_gnoome_1_a", 24, 520, 480, 300, 400},
    {"sp_gnoome_2_a", 24, 520, 480, 300, 400},
    {"sp_gnoome_1", 44, 520, 480, 300, 400},
    {"sp_gnoome_2", 44, 520, 480, 300, 400},
};

inline constexpr FontInfo kFonts[] = {
    {"main_font", "paratype/PTC75F.ttf", 52},
    {"main_font2", "paratype/PTS75F.ttf", 80},
    {"main_font3", "paratype/PTS75F.ttf", 56},
    {"main_font4", "paratype/PTS75F.ttf", 52},
    {"main_font6", "paratype/PTS75F.ttf", 48},
    {"font1", "paratype/PTS75F.ttf", 64},
    {"font1_1", "paratype/PTS75F.ttf", 72},
    {"font2_1", "paratype/PTS75F.ttf", 64},
    {"font3", "paratype/PTS75F.ttf", 48},
    {"font4", "paratype/PTS75F.ttf", 52},
    {"font4_1", "paratype/PTN77F.ttf", 44},
    {"font4_2", "paratype/PTS75F.ttf", 40},
    {"font5", "paratype/PTS75F.ttf", 32},
    {"font6", "paratype/PTS55F.ttf", 44},
    {"font7", "paratype/PTS75F.ttf", 44},
    {"font9", "paratype/PTS55F.ttf", 40},
    {"font10", "paratype/PTS75F.ttf", 36},
    {"font28", "paratype/PTS55F.ttf", 40},
};

inline constexpr SoundInfo kSounds[] = {
    {"snd_button"}, {"snd_click"},
    {"snd_tap_1"}, {"snd_tap_2"}, {"snd_tap_3"}, {"snd_tap_4"}, {"snd_tap_5"},
    {"snd_tap_6"}, {"snd_tap_7"}, {"snd_tap_8"}, {"snd_tap_9"},
    {"snd_gnome1_1"}, {"snd_gnome1_2"}, {"snd_gnome1_3"}, {"snd_gnome1_4"}, {"snd_gnome1_5"},
    {"snd_gnome2_1"}, {"snd_gnome2_2"}, {"snd_gnome2_3"}, {"snd_gnome2_4"}, {"snd_gnome2_5"},
    {"snd_achiev_1"}, {"snd_achiev_2"}, {"snd_achiev_3"},
    {"snd_switch_1"}, {"snd_switch_2"}, {"snd_switch_3"},
    {"snd_upgrade_1"}, {"snd_upgrade_2"}, {"snd_upgrade_3"}, {"snd_upgrade_4"},
    {"snd_ost"},
};

// Indices into the tables above; -1 is "none".
using SpriteId = int;
using FontId = int;
using SoundId = int;

template <class T, size_t N>
consteval int manifest_index(const T (&table)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (table[i].name == name) return static_cast<int>(i);
  throw "name missing from the asset manifest";  // a compile error in a constant context
}

consteval SpriteId spr(std::string_view name) { return manifest_index(kSprites, name); }
consteval FontId fnt(std::string_view name) { return manifest_index(kFonts, name); }
consteval SoundId snd(std::string_view name) { return manifest_index(kSounds, name); }

inline constexpr int kSpriteCount = static_cast<int>(std::size(kSprites));
inline constexpr int kFontCount = static_cast<int>(std::size(kFonts));
inline constexpr int kSoundCount = static_cast<int>(std::size(kSounds));

inline const SpriteInfo& sprite_info(SpriteId id) { return kSprites[id]; }
inline const FontInfo& font_info(FontId id) { return kFonts[id]; }
inline const SoundInfo& sound_info(SoundId id) { return kSounds[id]; }

// Run-time lookups for names that come from outside (scripts); -1 when unknown.
int find_sprite(std::string_view name);
int find_sound(std::string_view name);

}  // namespace pr
