#include "platform/system/game_data.h"

#include <system_error>

namespace pr {

namespace {

// The asset folder of the source tree the program was built from; the browser build's is its
// embedded file system.
std::filesystem::path built_in_dir() {
#ifdef PEBBLERAGE_ASSET_DIR
  return PEBBLERAGE_ASSET_DIR;
#else
  return "assets";
#endif
}

}  // namespace

std::filesystem::path game_data_dir(const std::filesystem::path& program,
                                    const std::filesystem::path& built_in) {
  if (program.empty() || !program.has_parent_path()) return built_in;
  const std::filesystem::path installed =
      program.parent_path().parent_path() / "share" / "pebblerage";
  std::error_code ec;
  // Both must be there: a stray folder of that name is not the game's data.
  if (std::filesystem::is_regular_file(installed / "settings.ini", ec) &&
      std::filesystem::is_directory(installed / "sprites", ec))
    return installed;
  return built_in;
}

std::filesystem::path game_data_dir() {
#ifdef __EMSCRIPTEN__
  return built_in_dir();
#else
  // Computed once: the program does not move while it runs, and the renderer asks often.
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return game_data_dir(ec ? std::filesystem::path() : program, built_in_dir());
  }();
  return dir;
#endif
}

}  // namespace pr
