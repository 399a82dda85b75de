#pragma once
// The one temporary folder a fuzz target may write in: made on first use under $TMPDIR (else
// /tmp) and removed when the process exits normally. A target never writes anywhere else, so
// no input can reach a player's save or the repository.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pr::fuzz {

inline const std::filesystem::path& place() {
  static const std::filesystem::path root = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pebblerage-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(place(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return root;
}

// An empty data directory inside the place: whatever the last input left there is gone.
inline std::filesystem::path fresh_data_dir() {
  std::filesystem::path dir = place() / "data";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace pr::fuzz
