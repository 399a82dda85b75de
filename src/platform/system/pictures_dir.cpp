#include "platform/system/pictures_dir.h"

#include <cstdlib>
#include <fstream>

namespace pr {

std::filesystem::path pictures_dir(const std::filesystem::path& home,
                                   const std::filesystem::path& config_home) {
  std::ifstream in(config_home / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME/", 0) == 0) return home / v.substr(6);
    // xdg-user-dirs writes a path relative to $HOME or an absolute one; "$HOME/" alone
    // (pictures disabled) or anything else falls back to the usual folder.
    if (!v.empty() && v.front() == '/') return v;
  }
  return home / "Pictures";
}

std::filesystem::path pictures_dir() {
  const char* h = std::getenv("HOME");
  const std::filesystem::path home = h && *h ? h : "/tmp";
  const char* c = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path config = c && *c == '/' ? std::filesystem::path(c) : home / ".config";
  return pictures_dir(home, config);
}

}  // namespace pr
