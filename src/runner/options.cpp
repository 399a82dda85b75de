/*
 * Turns the program's arguments and environment into either filled run options or an immediate
 * exit with a code and a text. parse_options looks for options left without a value, lets CLI11
 * sort the rest into plain strings, answers help and version, and then checks each value and fills
 * the gaps from the environment. Failures go through bad(), so they share exit code 2 and carry
 * the usage text. Nothing is printed and no directory is created here: the caller acts on the
 * returned ParseResult.
 */
#include "runner/options.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>

namespace pr {

namespace {

// Keeps both sides far inside the range of int, so the casts in parse_display lose nothing.
constexpr int kMaxDisplay = 16384;

// An unset variable, one set to nothing and an empty lookup function all give the same empty
// string, so callers test just for empty.
std::string env_value(const EnvLookup& env, const char* name) {
  const char* v = env ? env(name) : nullptr;
  return v ? std::string(v) : std::string();
}

// The whole text must be digits: from_chars takes no sign or leading space here, p == end refuses
// a tail as in "12px", and a number above 64 bits comes back as an error. Do not use out after
// false, since "12px" has already stored 12.
bool parse_uint(std::string_view s, uint64_t& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// "WxH" with both whole numbers from 1 to kMaxDisplay.
bool parse_display(const std::string& s, int& w, int& h) {
  // The split is at the first x: "1080x1920" gives 1080 and 1920, while "1080x1920x2" fails
  // because "1920x2" is not a whole number.
  size_t x = s.find('x');
  if (x == std::string::npos) return false;
  uint64_t a, b;
  if (!parse_uint(std::string_view(s).substr(0, x), a) ||
      !parse_uint(std::string_view(s).substr(x + 1), b))
    return false;
  // Compared while still 64 bits wide; after a cast a huge number could look like a small one. w
  // and h are written after this check, so a refused text leaves them as they were.
  if (a < 1 || b < 1 || a > kMaxDisplay || b > kMaxDisplay) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

ParseResult bad(const std::string& message) {
  ParseResult r;
  r.exit = true;
  r.exit_code = 2;
  r.err = "pebblerage: " + message + "\n" + usage_text();
  return r;
}

// The options that take a value, with the value's name in the usage text.
constexpr std::pair<std::string_view, std::string_view> kValueOptions[] = {
    {"--script", "FILE"}, {"--data-dir", "DIR"}, {"--lang", "CODE"},
    {"--display", "WxH"}, {"--seed", "N"},
};

// Names the kind of value wanted, as in "--seed needs a value: --seed N". An option that is not in
// the table gets the shorter message.
ParseResult missing_value(std::string_view option) {
  for (const auto& [name, value] : kValueOptions)
    if (name == option)
      return bad(std::string(name) + " needs a value: " + std::string(name) + " " +
                 std::string(value));
  return bad(std::string(option) + " needs a value");
}

// The first option given without its value: last on the line, followed by another option
// (which the parser would otherwise take for a stray argument), or with an empty "=".
std::optional<std::string_view> option_without_value(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i)
    for (const auto& [name, value] : kValueOptions) {
      const std::string& a = args[i];
      // "--seed --headless" counts as bare, "--seed 5" does not. A value that itself begins with
      // two dashes passes this check when written with "=".
      bool bare = a == name && (i + 1 == args.size() || args[i + 1].starts_with("--"));
      if (bare || (a.size() == name.size() + 1 && a.starts_with(name) && a.back() == '='))
        return name;
    }
  return std::nullopt;
}

}  // namespace

// Serves both --help and the error texts of bad(). It is written by hand because CLI11's own help
// is turned off, so a new option must be added here as well as in parse_options.
std::string usage_text() {
  return "Usage: pebblerage [--headless] [--script FILE] [--data-dir DIR] [--lang CODE]\n"
         "                  [--display WxH] [--seed N] [--settings FILE]\n"
         "                  [--from-menu] [--help] [--version]\n"
         "\n"
         "  --headless       run without a window; with --script plays the scenario, without\n"
         "                   it plays a short demo (20 taps on the ore, 3 seconds)\n"
         "  --script FILE    play the scenario FILE (in a window: beside the player)\n"
         "  --data-dir DIR   where Save.sav lives (default $XDG_DATA_HOME/pebblerage, else\n"
         "                   ~/.local/share/pebblerage; created if missing)\n"
         "  --lang CODE      the device language (default: the first two letters of the first\n"
         "                   non-empty of LC_ALL, LC_MESSAGES, LANG)\n"
         "  --display WxH    the display size in pixels (headless default 1080x1920)\n"
         "  --seed N         seed the random generator with N (default: the clock)\n"
         "  --settings FILE  the build settings (default: settings.ini of the game's data)\n"
         "  --from-menu      started from the desktop menu: a start that is refused (another\n"
         "                   game already runs) is also shown in a message box\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "\n"
         "Scenario commands, exit codes and dump fields: docs/runner.md\n";
}

std::string default_data_dir(const EnvLookup& env) {
  std::string xdg = env_value(env, "XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules ask.
  if (!xdg.empty() && xdg.front() == '/') return (std::filesystem::path(xdg) / "pebblerage").string();
  std::string home = env_value(env, "HOME");
  // Empty tells parse_options to ask for --data-dir instead of guessing a place.
  if (home.empty()) return {};
  return (std::filesystem::path(home) / ".local" / "share" / "pebblerage").string();
}

std::string default_language(const EnvLookup& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string v = env_value(env, name);
    // A variable set to nothing counts as unset, and the search goes on to the next name.
    if (v.empty()) continue;
    // The first non-empty variable decides: "de_DE.UTF-8" gives "de", and LC_ALL=C gives "en" even
    // when LANG names another language. The casts are needed because isalpha is undefined for
    // negative char values.
    if (v.size() >= 2 && std::isalpha(static_cast<unsigned char>(v[0])) &&
        std::isalpha(static_cast<unsigned char>(v[1]))) {
      std::string code = v.substr(0, 2);
      for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return code;
    }
    return "en";
  }
  return "en";
}

ParseResult parse_options(const std::vector<std::string>& args, const EnvLookup& env) {
  CLI::App app("pebblerage");
  app.set_help_flag();  // --help is ours, so its text matches the documentation
  bool help = false, version = false, headless = false, from_menu = false;
  // Values are taken as text, not as numbers, so that the checks below word the errors themselves
  // and run after --help and --version are answered.
  std::string script_v, data_dir_v, lang_v, display_v, seed_v, settings_v;
  app.add_flag("--help", help);
  app.add_flag("--version", version);
  app.add_flag("--headless", headless);
  app.add_flag("--from-menu", from_menu);
  CLI::Option* script = app.add_option("--script", script_v);
  CLI::Option* data_dir = app.add_option("--data-dir", data_dir_v);
  CLI::Option* lang = app.add_option("--lang", lang_v);
  CLI::Option* display = app.add_option("--display", display_v);
  CLI::Option* seed = app.add_option("--seed", seed_v);
  CLI::Option* settings = app.add_option("--settings", settings_v);

  // Must come before the parse, which would word the error its own way. It also comes before help:
  // "--help --seed" is refused, while "--help --seed abc" shows the help.
  if (auto option = option_without_value(args)) return missing_value(*option);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports unknown options and stray arguments by throwing; they become exit code 2 here.
    return bad(e.what());
  }

  ParseResult r;
  // Answered before the environment is read, so help works with no HOME set. With both flags
  // given, help wins over version.
  if (help) {
    r.exit = true;
    r.out = usage_text();
    return r;
  }
  if (version) {
    r.exit = true;
    r.out = std::string("pebblerage ") + PEBBLERAGE_VERSION + "\n";
    return r;
  }

  Options& o = r.options;
  o.headless = headless;
  o.from_menu = from_menu;
  // count() tells an option that was not given from one given an empty argument, which
  // option_without_value lets through and which is refused here.
  if (script->count()) {
    if (script_v.empty()) return missing_value("--script");
    o.run.script = script_v;
  }
  if (settings->count()) {
    if (settings_v.empty()) return bad("--settings needs a file name");
    o.run.settings = settings_v;
  }
  if (data_dir->count()) {
    if (data_dir_v.empty()) return missing_value("--data-dir");
    o.run.data_dir = data_dir_v;
  } else {
    // The environment matters just when --data-dir is absent, so a given directory works with
    // neither variable set.
    std::string d = default_data_dir(env);
    if (d.empty()) return bad("neither XDG_DATA_HOME nor HOME is set: give --data-dir DIR");
    o.run.data_dir = d;
  }
  if (lang->count()) {
    if (lang_v.empty()) return missing_value("--lang");
    // A given code is taken as it stands, not cut to two letters or lowered as the environment's
    // is.
    o.run.lang = lang_v;
  } else {
    o.run.lang = default_language(env);
  }
  // Without --display the sizes stay 0, which leaves the choice to the backend.
  if (display->count() && !parse_display(display_v, o.run.display_width, o.run.display_height))
    return bad("--display takes WxH, two whole numbers from 1 to " + std::to_string(kMaxDisplay) +
               " (such as 1080x1920), not \"" + display_v + "\"");
  if (seed->count()) {
    uint64_t n;
    if (!parse_uint(seed_v, n))
      return bad("--seed takes a whole number from 0 to 18446744073709551615, not \"" + seed_v +
                 "\"");
    // Being optional, the seed keeps "--seed 0" apart from no seed at all.
    o.run.seed = n;
  }
  return r;
}

}  // namespace pr
