#pragma once
// The command line: options, their defaults from the environment, and the usage text.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pr {

// How the game was asked to run, from the command line and the environment.
struct RunOptions {
  std::filesystem::path data_dir;  // exists and is locked by the caller when a host starts
  std::string lang = "en";         // the device language code
  int display_width = 0, display_height = 0;  // 0: the backend's default
  std::optional<uint64_t> seed;                // none: seeded from the clock
  std::optional<std::filesystem::path> script;  // a scenario to run (in a window: beside the player)
  std::optional<std::filesystem::path> settings;  // none: the settings file of the game's data
};

// The parsed command line.
struct Options {
  bool headless = false;
  // Started from the desktop's menu entry, with no terminal to read what went wrong.
  bool from_menu = false;
  RunOptions run;
};

// What parsing decided: run with the options, or exit at once with a code and a text.
struct ParseResult {
  bool exit = false;  // true: print out/err and exit with exit_code
  int exit_code = 0;
  std::string out, err;
  Options options;
};

// Reads one environment variable; null when it is not set (std::getenv in the program).
using EnvLookup = std::function<const char*(const char*)>;

// Parses the arguments after the program name. Bad options give exit code 2 with a message
// and the usage on err; --help and --version give 0 with their text on out.
ParseResult parse_options(const std::vector<std::string>& args, const EnvLookup& env);

// The default data directory: $XDG_DATA_HOME/pebblerage (when absolute), else
// $HOME/.local/share/pebblerage; empty when neither is set.
std::string default_data_dir(const EnvLookup& env);
// The device language: the first two letters of the first non-empty of LC_ALL, LC_MESSAGES
// and LANG, in lower case; "en" when that is not two letters (unset, "C", "POSIX").
std::string default_language(const EnvLookup& env);

std::string usage_text();

}  // namespace pr
