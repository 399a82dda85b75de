#pragma once
// The settings file installed with the game's data: the advertisement identifiers, the web
// addresses of the sharing and how the desktop's stand-in ad networks answer.
#include <filesystem>
#include <string>

#include "engine/services.h"

namespace pr {

// What the settings file holds. Texts as written; a key the file lacks stays empty.
struct SettingsFile {
  BuildSettings build;
  // Section [house_ads], read by the window only: "on"/"off", "on"/"off", "101"/"102"/"103"/"none".
  std::string video, interstitial, result;
};

// The settings file that comes with the game's data.
std::filesystem::path default_settings_file();

// Reads a settings file; false with a reason when it cannot be read.
bool read_settings_file(const std::filesystem::path& file, SettingsFile& out, std::string& error);

// The settings for a start of the game: the file given, or the default one when it is empty.
// A file that cannot be read is one line on the log and leaves every setting empty.
SettingsFile load_settings(const std::filesystem::path& file, Log& log);

}  // namespace pr
