// pebblerage: the windowed game, or a headless run of a scenario script.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/globals.h"
#include "engine/terminal_text.h"
#include "platform/sdl/window.h"
#include "platform/system/ini_file.h"
#include "platform/system/settings_file.h"
#include "platform/system/stop_signal.h"
#include "runner/headless_host.h"
#include "runner/options.h"
#include "runner/script.h"
#include "runner/window_host.h"

namespace {

// What --headless plays without a script: a few taps on the ore and three seconds of play.
constexpr const char* kDemo =
    "tap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\n"
    "tap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\n"
    "tap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\n"
    "tap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\n"
    "frames 90\n";

// The script a run plays: the file of --script, or the demo for --headless without one;
// none for a window without a script. False, with its one line on stderr, when the file
// cannot be read.
bool read_script(const pr::RunOptions& run, bool headless, std::string& text, std::string& name) {
  name = run.script ? run.script->string() : "demo";
  if (!run.script) {
    if (headless) text = kDemo;
    return true;
  }
  std::string error;
  if (pr::read_script_file(*run.script, text, error)) return true;
  std::cerr << "pebblerage: " << pr::terminal_text(error) << "\n";
  return false;
}

// A run whose saves failed says so at its end: the log line of the first failure is easily
// missed, and the player's progress was not kept. The exit code stays the run's own.
void report_save_failures(const pr::WriteFailures& failures) {
  if (failures.count == 0) return;
  std::cerr << "pebblerage: " << failures.count
            << (failures.count == 1 ? " save could not be written" : " saves could not be written")
            << "; the last: " << pr::terminal_text(failures.last) << "\n";
}

int run_headless(const pr::RunOptions& run, const std::string& text, const std::string& name) {
  pr::HeadlessSettings s;
  s.data_dir = run.data_dir;
  s.lang = run.lang;
  if (run.display_width > 0) {
    s.display_width = run.display_width;
    s.display_height = run.display_height;
  }
  s.seed = run.seed;
  if (run.settings) s.settings_file = *run.settings;

  pr::HeadlessHost host(s);
  int code = pr::run_script(host, text, name, std::cerr);
  report_save_failures(host.save_failures());
  if (!run.script && code == 0) {
    std::cout << "Headless demo: 20 taps on the ore and 3 seconds of play, "
              << host.game().world().frame << " frames; ore now " << pr::global.ore_count
              << ".\nRun a scenario with `pebblerage --headless --script FILE --data-dir DIR` "
                 "(see docs/runner.md).\n";
  }
  return code;
}

int run_window(const pr::RunOptions& run, const std::string& text, const std::string& name) {
  std::string error;
  int code = 0;
  std::unique_ptr<pr::Window> window = pr::Window::open(
      {run.display_width, run.display_height, run.data_dir.string()}, error, code);
  if (!window) {
    std::cerr << pr::terminal_text(error) << "\n";
    return code;
  }
  pr::WindowHost host(run, *window, run.script.has_value());
  code = run.script ? pr::run_script(host, text, name, std::cerr) : host.play();
  report_save_failures(host.save_failures());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pr::ParseResult parsed = pr::parse_options(args, [](const char* n) { return std::getenv(n); });
  if (parsed.exit) {
    std::cout << parsed.out;
    std::cerr << pr::terminal_lines(parsed.err);
    return parsed.exit_code;
  }
  const pr::Options& o = parsed.options;

  // What the run needs from elsewhere is read first: a run refused for it writes nothing, not
  // even the data directory or its lock file.
  std::string text, name;
  if (!read_script(o.run, o.headless, text, name)) return 2;
  if (pr::SettingsFile settings; o.run.settings) {
    std::string error;
    if (!pr::read_settings_file(*o.run.settings, settings, error)) {
      std::cerr << "pebblerage: " << pr::terminal_text(error) << "\n";
      return 2;
    }
  }

  std::error_code ec;
  std::filesystem::create_directories(o.run.data_dir, ec);
  if (ec || !std::filesystem::is_directory(o.run.data_dir)) {
    std::cerr << "pebblerage: cannot create the data directory "
              << pr::terminal_text(o.run.data_dir.string())
              << (ec ? ": " + ec.message() : std::string()) << "\n";
    return 2;
  }
  // One game per data directory: a second one would overwrite the first one's saves.
  pr::DataDirLock::Failure failure;
  std::optional<pr::DataDirLock> lock = pr::DataDirLock::acquire(o.run.data_dir, &failure);
  if (!lock) {
    if (failure.held) {
      std::cerr << "pebblerage: another game is already running on "
                << pr::terminal_text(o.run.data_dir.string()) << "\n";
      // Started from the menu, the player sees no terminal: the second click would seem to do
      // nothing at all.
      if (o.from_menu)
        pr::show_refusal_box("Pebblerage is already running: close its window before starting "
                             "the game again.");
    } else {
      std::cerr << "pebblerage: cannot use the data directory "
                << pr::terminal_text(o.run.data_dir.string()) << ": "
                << pr::terminal_text(failure.reason) << "\n";
    }
    return 2;
  }

  // From here on SIGTERM and SIGINT close the game as quit does, saves included.
  pr::install_stop_handlers();
  try {
    // The host: the game without a window, or in one beside the player.
    if (o.headless) return run_headless(o.run, text, name);
    return run_window(o.run, text, name);
  } catch (const std::exception& e) {
    std::cerr << "pebblerage: " << pr::terminal_text(e.what()) << "\n";
    return 1;
  }
}
