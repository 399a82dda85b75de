#pragma once
// The windowed game: what the command line hands it, and its entry point.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pr {

// How the game was asked to run, from the command line and the environment.
struct RunOptions {
  std::filesystem::path data_dir;  // exists and is locked by the caller when run_desktop starts
  std::string lang = "en";         // the device language code
  int display_width = 0, display_height = 0;  // 0: the backend's default
  std::optional<uint64_t> seed;                // none: seeded from the clock
  std::optional<std::filesystem::path> script;  // a scenario to run beside the player
  std::optional<std::filesystem::path> settings;  // none: the settings file of the game's data
};

// Runs the game in a window until the player closes it; returns the exit code.
int run_desktop(const RunOptions& options);

}  // namespace pr
