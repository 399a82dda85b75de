#pragma once
// Where the game's own files (its art and the settings file) are: beside an installed
// program, or in the source tree the program was built from.
#include <filesystem>

namespace pr {

// The data folder of an installed game whose program is `program`: PREFIX/share/pebblerage
// for PREFIX/bin/pebblerage, when it holds the art and the settings file; else `built_in`.
// Found from the program's own place, so a prefix moved elsewhere still finds its files.
std::filesystem::path game_data_dir(const std::filesystem::path& program,
                                    const std::filesystem::path& built_in);

// The same for this process: its program as the system names it (/proc/self/exe), and the
// asset folder of the tree the build was made in.
std::filesystem::path game_data_dir();

}  // namespace pr
