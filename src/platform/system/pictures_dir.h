#pragma once
// Where the player keeps pictures: the XDG user directories' pictures folder.
#include <filesystem>
#include <string>

namespace pr {

// XDG_PICTURES_DIR of user-dirs.dirs in config_home ("$HOME/Pictures" or an absolute path,
// quoted as xdg-user-dirs writes it), else home/Pictures.
std::filesystem::path pictures_dir(const std::filesystem::path& home,
                                   const std::filesystem::path& config_home);

// The same for this process: $XDG_CONFIG_HOME when absolute, else $HOME/.config.
std::filesystem::path pictures_dir();

}  // namespace pr
