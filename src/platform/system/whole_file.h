#pragma once
// Writing a file the player asked for (a screenshot) so that it is either whole or not there.
#include <filesystem>
#include <string>
#include <string_view>

namespace pr {

// Writes bytes as the whole content of file. A regular file (or none) is written beside it and
// renamed over it, so a failed write (a full disk) leaves the old file, or none, never a cut one;
// a link stays a link and its target is replaced. A device or a pipe stays what it is and is
// written straight into. Returns empty on success, else the system's reason.
std::string write_whole_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace pr
