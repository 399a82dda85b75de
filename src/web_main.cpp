// pebblerage in a browser page: the functions the page's script calls. The page owns the
// loop (animation frames paced to the game's rate), the events and the lifecycle; each call
// here runs to completion, so the game stays single-threaded as on the desktop.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/controller.h"
#include "core/globals.h"
#include "core/save_check.h"
#include "engine/table_text_metrics.h"
#include "engine/window_loop.h"
#include "platform/web/web_renderer.h"
#include "platform/web/web_sound.h"
#include "runner/dump.h"
#include "runner/script.h"
#include "runner/web_host.h"

namespace {

// The page's clock ticks: microseconds of performance.now().
constexpr int64_t kTicksPerSecond = 1000000;
// An animation frame this close before a frame is due runs it: the screen's refresh is not
// exactly on the game's grid, and waiting for the next refresh would make the pace uneven.
constexpr int64_t kEarlyTicks = 4000;

int64_t ticks(double now_ms) { return static_cast<int64_t>(now_ms * 1000); }

// The one game of the page and what it draws and plays with.
struct Page {
  // Measured as the desktop measures, from tables the native build writes from the same fonts.
  pr::TableTextMetrics text;
  pr::WebRenderer renderer{text};
  pr::WebSound sound;
  std::unique_ptr<pr::WebHost> host;
  pr::PointerInput pointer;
  pr::FramePacer pacer{kTicksPerSecond};
  pr::FrameRateMeter meter{kTicksPerSecond};
  bool pacing = false;  // the pacer has started (the first frame, or the page shown again)
  int out_width = 0, out_height = 0;
  std::string script_errors;
};

Page& page() {
  static Page p;
  return p;
}

pr::PointerMapping mapping() {
  Page& p = page();
  pr::World& w = p.host->game().world();
  return {w.view, pr::place_view(w.view, p.out_width, p.out_height),
          p.host->session().settings().display_height};
}

bool takes_input() {
  Page& p = page();
  return !p.host || p.host->game().closed() || p.host->house_ads().takes_input();
}

}  // namespace

extern "C" {

// Starts the game: played (scripted 0) on a page of out_width x out_height device pixels,
// its display the window's as on the desktop; or for a script (scripted 1) on a display of
// width x height. seed is a whole number as text, empty to seed from the clock.
EMSCRIPTEN_KEEPALIVE int pr_web_start(int scripted, const char* lang, int width, int height,
                                      int out_width, int out_height, const char* seed,
                                      const char* storage_prefix) {
  Page& p = page();
  pr::WebSettings s;
  s.scripted = scripted != 0;
  s.lang = lang;
  if (s.scripted) {
    s.display_width = width;
    s.display_height = height;
  } else {
    pr::DisplaySize d = pr::window_display_size(out_width, out_height);
    s.display_width = d.width;
    s.display_height = d.height;
  }
  if (seed && *seed) s.seed = std::strtoull(seed, nullptr, 10);
  s.storage_prefix = storage_prefix;
  p.out_width = out_width;
  p.out_height = out_height;
  try {
    p.host = std::make_unique<pr::WebHost>(s, p.text, p.renderer, &p.sound);
  } catch (const std::exception& e) {
    p.script_errors = std::string("pebblerage: ") + e.what() + "\n";
    return 1;
  }
  return 0;
}

// The page's canvas is now width x height device pixels (the game's display stays as it
// started, as a resized window's does).
EMSCRIPTEN_KEEPALIVE void pr_web_resize(int width, int height) {
  page().out_width = width;
  page().out_height = height;
  page().renderer.redraw();  // a resized canvas is cleared
}

// An animation frame at now_ms (performance.now()): runs the game's frame when one is due
// on the grid of 30 a second, so a faster screen never runs the game faster. Returns 1
// when a frame ran.
EMSCRIPTEN_KEEPALIVE int pr_web_tick(double now_ms) {
  Page& p = page();
  if (!p.host || p.host->game().closed()) return 0;
  const int64_t now = ticks(now_ms);
  if (!p.pacing) {
    p.pacer.start(now);
    p.pacing = true;
  }
  if (now + kEarlyTicks < p.pacer.due()) return 0;
  p.sound.pump();
  p.host->play_frame(p.meter.rate(), p.out_width, p.out_height);
  p.pacer.frame_done(now);
  p.meter.frame_done(now);
  return 1;
}

// A pointer event at canvas pixel (x, y): kind 0 down, 1 move, 2 up; mouse for the mouse
// (one button), else a finger or pen with its id.
EMSCRIPTEN_KEEPALIVE void pr_web_pointer(int kind, int mouse, double id, double x, double y) {
  Page& p = page();
  if (takes_input()) return;
  pr::Input& in = p.host->game().world().input;
  pr::PointerMapping m = mapping();
  auto finger = static_cast<int64_t>(id);
  if (mouse) {
    if (kind == 0) p.pointer.mouse_down(in, x, y, m);
    else if (kind == 1) p.pointer.mouse_move(in, x, y, m);
    else p.pointer.mouse_up(in, x, y, m);
  } else {
    if (kind == 0) p.pointer.finger_down(in, finger, x, y, m);
    else if (kind == 1) p.pointer.finger_move(in, finger, x, y, m);
    else p.pointer.finger_up(in, finger, x, y, m);
  }
}

// Wheel notches (positive: turned away from the player).
EMSCRIPTEN_KEEPALIVE void pr_web_wheel(double notches) {
  if (!takes_input()) page().pointer.wheel(page().host->game().world().input, notches);
}

// The back key (Escape, Backspace).
EMSCRIPTEN_KEEPALIVE void pr_web_back() {
  if (!takes_input()) page().host->game().world().input.back = true;
}

// Whether the back key would do nothing in the game (the main screen, no popup): a phone's
// back then leaves the page.
EMSCRIPTEN_KEEPALIVE int pr_web_back_goes_nowhere() {
  Page& p = page();
  if (takes_input()) return 0;
  const pr::Controller* c = p.host->game().world().first<pr::Controller>();
  return c && c->back_goes_nowhere() ? 1 : 0;
}

// Whether a boost runs: the page keeps the screen awake meanwhile.
EMSCRIPTEN_KEEPALIVE int pr_web_boosting() {
  Page& p = page();
  return p.host && !p.host->game().closed() && pr::global.boost_mode == 1 ? 1 : 0;
}

// The sound key (M).
EMSCRIPTEN_KEEPALIVE void pr_web_toggle_sound() {
  if (!takes_input()) page().host->toggle_sound();
}

// The page was hidden: the paused frame with its saves, then no frames until it shows.
EMSCRIPTEN_KEEPALIVE void pr_web_hidden() {
  Page& p = page();
  if (p.host) p.host->pause(p.out_width, p.out_height);
}

// The page shows again: no frames to catch up, and a rate measured afresh.
EMSCRIPTEN_KEEPALIVE void pr_web_shown() {
  Page& p = page();
  p.pacing = false;
  p.meter = pr::FrameRateMeter(kTicksPerSecond);
}

// The page goes away: the closing saves.
EMSCRIPTEN_KEEPALIVE void pr_web_close() {
  Page& p = page();
  if (p.host) p.host->close();
}

// The page came back from the browser's back/forward cache after its closing saves: the
// game starts afresh from its save, as a reopened window does.
EMSCRIPTEN_KEEPALIVE void pr_web_restart() {
  Page& p = page();
  if (!p.host) return;
  p.sound.stop_all();
  p.pointer.reset();
  p.host->restart();
  pr_web_shown();
}

// Runs a scenario script on the scripted game; returns its exit code. Its error lines are
// read with pr_web_script_errors.
EMSCRIPTEN_KEEPALIVE int pr_web_run_script(const char* text, const char* name) {
  Page& p = page();
  if (!p.host) return 1;
  std::ostringstream err;
  int code = pr::run_script(*p.host, text, name, err);
  p.script_errors += err.str();
  return code;
}

// The played game's state as a script's dump has it (JSON), for a look from the console.
EMSCRIPTEN_KEEPALIVE const char* pr_web_state() {
  static std::string text;
  Page& p = page();
  text = p.host ? pr::dump_state(p.host->game().world(), p.host->recorder()).dump() : "null";
  return text.c_str();
}

// Where tap-on would aim at the first entity of a kind whose fields match ("f=v f=v"), in
// canvas pixels; 0 when there is none on screen.
EMSCRIPTEN_KEEPALIVE int pr_web_where(const char* kind, const char* fields, double* xy) {
  Page& p = page();
  if (!p.host) return 0;
  std::vector<pr::FieldMatch> matches;
  std::istringstream words(fields);
  for (std::string w; words >> w;) {
    size_t eq = w.find('=');
    if (eq != std::string::npos) matches.push_back({w.substr(0, eq), w.substr(eq + 1)});
  }
  std::string error;
  auto at = pr::tap_on_point(p.host->game().world(), kind, matches, error);
  if (!at) return 0;
  pr::PointerMapping m = mapping();
  xy[0] = m.placement.x + (at->first - m.view.left) * m.placement.scale;
  xy[1] = m.placement.y + (at->second - m.view.top) * m.placement.scale;
  return 1;
}

// Why a text offered as the save (an imported file) is not one; "" when it may be taken.
EMSCRIPTEN_KEEPALIVE const char* pr_web_refuse_save(const char* text) {
  static std::string why;
  why = pr::refuse_save_text(text);
  return why.c_str();
}

EMSCRIPTEN_KEEPALIVE int pr_web_max_save_bytes() { return static_cast<int>(pr::kMaxImportedSaveBytes); }

// Ends the played game without its closing saves (an imported save is about to replace
// them); pr_web_start starts the next one.
EMSCRIPTEN_KEEPALIVE void pr_web_discard() {
  Page& p = page();
  p.sound.stop_all();
  p.pointer.reset();
  p.host.reset();
  pr_web_shown();
}

// Writes the quick and full saves now.
EMSCRIPTEN_KEEPALIVE void pr_web_save_now() {
  Page& p = page();
  if (p.host && !p.host->game().closed())
    if (pr::Controller* c = p.host->game().world().first<pr::Controller>()) c->save_all();
}

// Draws the last frame again, whole (the tests compare it with what the frames drawn only
// where they changed left on the canvas).
EMSCRIPTEN_KEEPALIVE void pr_web_draw_whole() {
  Page& p = page();
  if (!p.host) return;
  p.renderer.redraw();
  p.renderer.draw(p.host->session().platform().canvas, p.host->game().world().view, p.out_width,
                  p.out_height);
}

EMSCRIPTEN_KEEPALIVE const char* pr_web_script_errors() { return page().script_errors.c_str(); }

// What the page's renderer loads before the first frame (JSON; see web_art_manifest).
EMSCRIPTEN_KEEPALIVE const char* pr_web_art_manifest() {
  static const std::string manifest = pr::web_art_manifest();
  return manifest.c_str();
}

// The page's drawing context came back after being lost: its pictures are gone, so the game's
// off-screen images read as missing and are drawn again.
EMSCRIPTEN_KEEPALIVE void pr_web_pictures_lost() {
  Page& p = page();
  if (p.host) p.renderer.reset(p.host->session().platform().canvas);
}

// A picture the last frame went without has come: the next frame is drawn again.
EMSCRIPTEN_KEEPALIVE void pr_web_redraw() { page().renderer.redraw(); }

}  // extern "C"

int main() { return 0; }
