// pebblerage: the windowed game, or a headless run of a scenario script.
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/globals.h"
#include "platform/sdl/desktop.h"
#include "platform/system/ini_file.h"
#include "runner/headless_host.h"
#include "runner/options.h"
#include "runner/script.h"

namespace {

// What --headless plays without a script: a few taps on the ore and three seconds of play.
constexpr const char* kDemo =
    "tap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\n"
    "tap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\n"
    "tap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\n"
    "tap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\ntap-on ore\n"
    "frames 90\n";

int run_headless(const pr::RunOptions& run) {
  pr::HeadlessSettings s;
  s.data_dir = run.data_dir;
  s.lang = run.lang;
  if (run.display_width > 0) {
    s.display_width = run.display_width;
    s.display_height = run.display_height;
  }
  s.seed = run.seed;

  std::string text, name = "demo";
  if (run.script) {
    name = run.script->string();
    std::ifstream in(*run.script, std::ios::binary);
    if (!in) {
      std::cerr << "pebblerage: cannot read the script " << name << "\n";
      return 2;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    text = buf.str();
  } else {
    text = kDemo;
  }

  pr::HeadlessHost host(s);
  int code = pr::run_script(host, text, name, std::cerr);
  if (!run.script && code == 0) {
    std::cout << "Headless demo: 20 taps on the ore and 3 seconds of play, "
              << host.game().world().frame << " frames; ore now " << pr::global.ore_count
              << ".\nRun a scenario with `pebblerage --headless --script FILE --data-dir DIR` "
                 "(see docs/runner.md).\n";
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pr::ParseResult parsed = pr::parse_options(args, [](const char* n) { return std::getenv(n); });
  if (parsed.exit) {
    std::cout << parsed.out;
    std::cerr << parsed.err;
    return parsed.exit_code;
  }
  const pr::Options& o = parsed.options;

  std::error_code ec;
  std::filesystem::create_directories(o.run.data_dir, ec);
  if (ec || !std::filesystem::is_directory(o.run.data_dir)) {
    std::cerr << "pebblerage: cannot create the data directory " << o.run.data_dir.string()
              << (ec ? ": " + ec.message() : std::string()) << "\n";
    return 2;
  }
  // One game per data directory: a second one would overwrite the first one's saves.
  pr::DataDirLock::Failure failure;
  std::optional<pr::DataDirLock> lock = pr::DataDirLock::acquire(o.run.data_dir, &failure);
  if (!lock) {
    if (failure.held) {
      std::cerr << "pebblerage: another game is already running on " << o.run.data_dir.string()
                << "\n";
    } else {
      std::cerr << "pebblerage: cannot use the data directory " << o.run.data_dir.string() << ": "
                << failure.reason << "\n";
    }
    return 2;
  }

  try {
    if (!o.headless) return pr::run_desktop(o.run);
    return run_headless(o.run);
  } catch (const std::exception& e) {
    std::cerr << "pebblerage: " << e.what() << "\n";
    return 1;
  }
}
