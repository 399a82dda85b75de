/*
 * Fills a SettingsFile from an INI file. load_settings picks the path and passes it to
 * read_settings_file, which checks the file, then copies the values out through a short-lived
 * IniFileStore; a failure returns as text for the log.
 */
#include "platform/system/settings_file.h"

#include <fstream>
#include <system_error>

#include "platform/system/game_data.h"
#include "platform/system/ini_file.h"

namespace pr {

std::filesystem::path default_settings_file() { return game_data_dir() / "settings.ini"; }

bool read_settings_file(const std::filesystem::path& file, SettingsFile& out, std::string& error) {
  std::error_code ec;
  // The type test runs first, so a pipe is never opened, which could wait for a writer.
  if (!std::filesystem::is_regular_file(file, ec) || !std::ifstream(file)) {
    error = "cannot read the settings file " + file.string();
    return false;
  }
  // Read through the save file's INI reader; nothing is changed, so nothing is written back.
  IniFileStore ini(file.parent_path().empty() ? "." : file.parent_path(), nullptr);
  // The store joins directory and name: data/settings.ini splits into "data" and "settings.ini", a
  // bare settings.ini into "." and itself.
  ini.open(file.filename().string());
  auto text = [&](const char* section, const char* key) {
    return ini.read_string(section, key, "");
  };
  const char* s = "settings";
  BuildSettings& b = out.build;
  b.AppId = text(s, "AppId");
  b.ZoneId = text(s, "ZoneId");
  b.ZoneId2 = text(s, "ZoneId2");
  b.ZoneId3 = text(s, "ZoneId3");
  b.InterstitialUnit = text(s, "InterstitialUnit");
  b.PostPicture = text(s, "PostPicture");
  b.PostLink = text(s, "PostLink");
  b.MakerPage = text(s, "MakerPage");
  b.TweetEndpoint = text(s, "TweetEndpoint");
  out.video = text("house_ads", "video");
  out.interstitial = text("house_ads", "interstitial");
  out.result = text("house_ads", "result");
  ini.close();
  return true;
}

SettingsFile load_settings(const std::filesystem::path& file, Log& log) {
  SettingsFile out;
  std::string error;
  // A failed read returns before touching out, so the caller gets it as constructed.
  if (!read_settings_file(file.empty() ? default_settings_file() : file, out, error)) log.line(error);
  return out;
}

}  // namespace pr
