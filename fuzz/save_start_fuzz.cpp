// The game's start from any Save.sav: whatever bytes the file holds, the game starts, takes a
// hundred frames of taps on its ore without a crash or a sanitizer report, every amount it
// dumps is finite, and the save it writes when it closes reads back exactly as written.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/ini_text.h"
#include "fuzz_place.h"
#include "runner/dump.h"
#include "runner/headless_host.h"
#include "runner/script.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Every number in the dump, wherever it stands, must be finite: the dump would show a NaN or
// an infinity as null, and the next save would lose it.
void check_finite(const nlohmann::json& j, const std::string& where) {
  if (j.is_number_float() && !std::isfinite(j.get<double>())) fault("not finite: " + where);
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) check_finite(it.value(), where + "." + it.key());
  } else if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i) check_finite(j[i], where + "[" + std::to_string(i) + "]");
  }
}

// A tap where the ore takes it (or mid-view when no ore takes taps now): one frame pressed,
// one released.
void tap_ore(pr::HeadlessHost& host) {
  pr::World& world = host.game().world();
  std::string error;
  auto point = pr::tap_on_point(world, "ore", {}, error);
  double x = point ? point->first : world.view.left + world.view.width / 2;
  double y = point ? point->second : world.view.top + world.view.height / 2;
  pr::TouchPoint& t = world.input.touch[0];
  auto [rx, ry] = pr::raw_pixels(x, y, world.view, world.platform.display_height);
  t.x = x;
  t.y = y;
  t.raw_x = rx;
  t.raw_y = ry;
  t.pressed = t.held = true;
  host.run_frames(1);
  pr::TouchPoint& r = host.game().world().input.touch[0];
  r.released = true;
  r.held = false;
  host.run_frames(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::filesystem::path dir = pr::fuzz::fresh_data_dir();
  {
    std::ofstream(dir / "Save.sav", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  pr::HeadlessSettings settings;
  settings.data_dir = dir;
  settings.seed = 1;
  pr::HeadlessHost host(settings);
  for (int i = 0; i < 50; ++i) tap_ore(host);
  check_finite(pr::dump_state(host.game().world(), host.recorder()), "dump");
  host.game().close();

  std::ifstream in(dir / "Save.sav", std::ios::binary);
  if (!in) fault("the game closed without a Save.sav");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pr::IniDocument doc;
  if (pr::parse_ini(written, false, doc) != 0) fault("the written save reads as damaged:\n" + written);
  if (pr::serialize_ini(doc) != written) fault("the written save reads back otherwise:\n" + written);
  return 0;
}
