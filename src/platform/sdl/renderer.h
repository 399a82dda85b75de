#pragma once
// Turns a frame's recorded draw calls into pixels with SDL2's renderer.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/canvas.h"
#include "platform/sdl/sprite_cache.h"
#include "engine/text_metrics.h"
#include "engine/window_loop.h"
#include "engine/world.h"

struct SDL_Renderer;

namespace pr {

// Draws a canvas's frames through one SDL renderer. Keeps what is costly to
// make between frames: sprite textures, rasterized text and the off-screen
// images, which are redrawn only when their recorded content changes. Except on
// SDL's software renderer, a sprite is drawn as the rectangles that hold its
// visible pixels, so that its empty parts cost nothing, and a frame's particles
// are one draw from a sheet of their pictures.
//
// A window loop makes one, with the rasters it shares for the game's life (the
// textures hold the pixels, so the rasters need not stay in memory):
//   prepare_gl();  // before the window is made
//   SpriteRasters rasters(asset_dir, data_dir + "/cache/sprites", false);
//   Renderer renderer(sdl_renderer, text_metrics, rasters);
//   renderer.check_output_kept();
//   each frame: world.run_frame();
//               if (renderer.draw(platform.canvas, world.view)) SDL_RenderPresent(sdl_renderer);
//   on SDL_RENDER_TARGETS_RESET: renderer.reset(platform.canvas, false);
//   on SDL_RENDER_DEVICE_RESET:  renderer.reset(platform.canvas, true);
class Renderer {
 public:
  Renderer(SDL_Renderer* sdl, TextMetrics& text, SpriteRasters& rasters);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Brings the renderer's output to the screen's calls of the canvas's last frame, the view
  // placed as place_view says for the output's size. Does not present; false when the output
  // needs no presenting because the frame draws exactly what the window shows already (the
  // output itself is then left as it was, which for a window's back buffer means undefined).
  bool draw(const Canvas& canvas, const View& view);
  // How frames are drawn. kept_parts (the default where the renderer has render targets and is
  // not SDL's software one): into a kept picture of the window (a texture copied to the output,
  // or the output itself after check_output_kept); a frame is compared with the last one as the
  // draws SDL receives and only the rectangles where they differ are drawn again, clipped to
  // them, from kept pictures of their unchanging first draws where there are any; a frame that
  // differs in most of the view is drawn whole straight into the output. A large blended
  // picture that only changes its alpha is shown from a kept pair of pictures of its part of
  // the window, without it and with it at full alpha, blended at its alpha. kept_exact: as
  // kept_parts but such a picture is drawn again too, so that every pixel is what a whole
  // redraw gives. kept_whole: every frame whole into the kept picture. direct: every frame
  // whole into the output.
  enum class Drawing { direct, kept_whole, kept_exact, kept_parts };
  void set_drawing(Drawing how);
  // Presents three frames of the window's top-left pixel and reads it back: whether the
  // window's back buffer keeps its pixels from one present to the next (Mesa's software OpenGL
  // does), in which case the kept picture is the window itself and needs no copying. A window
  // that calls this must present exactly the frames draw() says need it. Only for kept_parts
  // and kept_exact; resets the kept picture.
  bool check_output_kept();
  // The window's picture was lost or hidden (exposed, restored): the next draw shows it again.
  void window_exposed();
  // How the last draw brought the output up to date: not at all, in parts or whole from the
  // kept picture, or drawn whole straight into the output.
  enum class Shown { nothing, parts, whole, straight };
  Shown last_shown() const;
  // The output pixels the last draw drew again (the whole output for a whole frame, 0 when it
  // drew nothing), how many of them came from kept pictures (of a part's first draws, or a
  // fading picture's pair), and how many of those from a fading picture's pair, which is exact
  // but for rounding: up to kFadeRoundingLevels levels of a colour channel; and whether it drew
  // the zooming layers from their composition, which is off by at most kZoomLevels levels on
  // all but kZoomOffShare of the output's pixels (resampled twice where the layers' edges are
  // sharp).
  struct Redrawn {
    int64_t pixels = 0, from_kept = 0, faded = 0;
    bool composed = false;
  };
  static constexpr int kFadeRoundingLevels = 2;
  static constexpr int kZoomLevels = 4;
  static constexpr double kZoomOffShare = 0.01;
  Redrawn last_redrawn() const;
  // The device lost its render targets (or, when device_lost, every texture): drops
  // them and tells the canvas, so the game sees its off-screen images missing and redraws them.
  void reset(Canvas& canvas, bool device_lost);
  // Where the view landed in the last frame drawn.
  Placement placement() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Sets OpenGL up as the 2D renderer draws fastest. Contexts come without depth or stencil
// buffers, which it does not use: without them Mesa's software OpenGL draws screen-aligned
// rectangles as rectangles rather than as pairs of triangles. That software OpenGL (llvmpipe)
// starts one drawing thread per core; 8 (or one per core on fewer cores) draw a fast-tapping
// frame well inside its slot at about the least CPU (measured), so that is asked for unless
// LP_NUM_THREADS is set already. Call before the window is made.
void prepare_gl();

}  // namespace pr
