#pragma once
// The scenario script interpreter: one command a line, driving a game through a
// host (headless, or a window beside the player). docs/runner.md is its contract.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/world.h"
#include "runner/host.h"

namespace pr {

// Raw device pixels of a scene position: (scene − view edge) × display height / 2048,
// not rounded.
std::pair<double, double> raw_pixels(double x, double y, const View& view, int display_height);

// A FIELD=VALUE condition of tap-on.
struct FieldMatch {
  std::string field, value;
};

// The point tap-on aims at: the centre of the on-screen part of the area of the first live
// entity of that kind that takes taps and whose dumped fields match. Empty, with the reason
// in error, when there is none, it is hidden or off-screen, or a tappable entity in front
// covers that point.
std::optional<std::pair<double, double>> tap_on_point(const World& world, std::string_view kind,
                                                      const std::vector<FieldMatch>& fields,
                                                      std::string& error);

// The largest script the runner reads: far beyond any scenario, and a bound on what a
// file that never ends (/dev/zero through a pipe) can make it hold.
constexpr size_t kMaxScriptBytes = 4 << 20;

// Reads a script whole: a regular file or a pipe of at most kMaxScriptBytes. False, with a
// one-line message naming the file and the reason in error, when it cannot be read (missing,
// unreadable, a directory, a device) or is larger.
bool read_script_file(const std::filesystem::path& file, std::string& text, std::string& error);

// A text as error lines quote it: its first 200 characters followed by "..." when longer.
std::string shorten_for_message(std::string_view text);

// Runs a script; name labels its lines in messages. Returns the exit code: 0 after quit, the
// end of the script, the player closing the window or SIGTERM or SIGINT; 2 when a line is
// malformed or cannot be carried out (its message, naming the line, goes to err). The game
// is closed either way.
int run_script(ScriptHost& host, std::string_view text, const std::string& name,
               std::ostream& err);

}  // namespace pr
