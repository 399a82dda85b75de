// pebblerage in a browser page: the functions the page's script calls. The page owns the
// loop (animation frames paced to the game's rate), the events and the lifecycle; each call
// here runs to completion, so the game stays single-threaded as on the desktop.
#include <emscripten.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/table_text_metrics.h"
#include "engine/window_loop.h"
#include "platform/web/web_renderer.h"
#include "platform/web/web_sound.h"
#include "runner/script.h"
#include "runner/web_host.h"

namespace {

// The one game of the page and what it draws and plays with.
struct Page {
  // Measured as the desktop measures, from tables the native build writes from the same fonts.
  pr::TableTextMetrics text;
  pr::WebRenderer renderer{text};
  pr::WebSound sound;
  std::unique_ptr<pr::WebHost> host;
  pr::PointerInput pointer;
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

}  // namespace

extern "C" {

// Starts the game: played (scripted 0) or for a script (scripted 1), on a display of
// width x height device pixels; seed < 0 seeds from the clock.
EMSCRIPTEN_KEEPALIVE int pr_web_start(int scripted, const char* lang, int width, int height,
                                      double seed, const char* storage_prefix) {
  Page& p = page();
  pr::WebSettings s;
  s.scripted = scripted != 0;
  s.lang = lang;
  s.display_width = width;
  s.display_height = height;
  if (seed >= 0) s.seed = static_cast<uint64_t>(seed);
  s.storage_prefix = storage_prefix;
  p.out_width = width;
  p.out_height = height;
  try {
    p.host = std::make_unique<pr::WebHost>(s, p.text, p.renderer, &p.sound);
  } catch (const std::exception& e) {
    p.script_errors = std::string("pebblerage: ") + e.what() + "\n";
    return 1;
  }
  return 0;
}

// The page's canvas is now width x height device pixels.
EMSCRIPTEN_KEEPALIVE void pr_web_resize(int width, int height) {
  page().out_width = width;
  page().out_height = height;
}

// One paced frame of play with the frame rate the page measured.
EMSCRIPTEN_KEEPALIVE void pr_web_frame(double measured_fps) {
  Page& p = page();
  if (p.host) p.host->play_frame(measured_fps, p.out_width, p.out_height);
}

// A pointer event at canvas pixel (x, y): kind 0 down, 1 move, 2 up; mouse for the mouse
// (one button), else a finger or pen with its id.
EMSCRIPTEN_KEEPALIVE void pr_web_pointer(int kind, int mouse, double id, double x, double y) {
  Page& p = page();
  if (!p.host || p.host->house_ads().takes_input()) return;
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
  Page& p = page();
  if (p.host && !p.host->house_ads().takes_input())
    p.pointer.wheel(p.host->game().world().input, notches);
}

// The back key (Escape, Backspace).
EMSCRIPTEN_KEEPALIVE void pr_web_back() {
  Page& p = page();
  if (p.host && !p.host->house_ads().takes_input()) p.host->game().world().input.back = true;
}

// The page was hidden: the game is paused (its pause save) and its next frame writes it.
EMSCRIPTEN_KEEPALIVE void pr_web_paused() {
  Page& p = page();
  if (p.host) p.host->game().world().input.paused = true;
}

// The page goes away: the closing saves.
EMSCRIPTEN_KEEPALIVE void pr_web_close() {
  Page& p = page();
  if (p.host) p.host->close();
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

}  // extern "C"

int main() { return 0; }
