/*
 * Draws a canvas into a picture without a visible window, by two routes that each give a Renderer
 * its own SDL renderer. One uses an accelerated renderer on a hidden window and reads the pixels
 * back into an Image. The other draws with the software renderer straight into a surface, turns
 * that into PNG bytes through a small SDL stream in memory, and only then writes the file. On both
 * routes the Renderer is gone before its SDL renderer is destroyed.
 */
#include "platform/sdl/offscreen.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/system/whole_file.h"

namespace pr {

bool render_in_hidden_window(const Canvas& canvas, const View& view, int width, int height,
                             TextMetrics& text, Image& out, std::string& error,
                             const std::string& asset_dir) {
  bool started = false;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    // Without a display SDL's offscreen driver still makes OpenGL contexts (through EGL).
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    int failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // The hint is needed only while the driver is being chosen; left set, it would also steer a
    // later video start in this process.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (failed != 0) {
      error = std::string("no video: ") + SDL_GetError();
      return false;
    }
    started = true;
  }
  prepare_gl();
  SDL_Window* window = SDL_CreateWindow("pebblerage", 0, 0, width, height, SDL_WINDOW_HIDDEN);
  // A failed window leaves sdl null as well, so the one check below covers both steps.
  SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED |
                                                                  SDL_RENDERER_TARGETTEXTURE)
                             : nullptr;
  bool ok = sdl != nullptr;
  if (!ok) {
    error = std::string("no accelerated renderer: ") + SDL_GetError();
  } else {
    // Declared before the Renderer that uses it, so it is destroyed after it; both end with this
    // block, while sdl is still alive.
    SpriteRasters rasters(asset_dir, "");
    Renderer renderer(sdl, text, rasters);
    renderer.draw(canvas, view);
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height, 0);
    ok = SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, out.pixels.data(),
                              width * 4) == 0;
    if (!ok) error = std::string("cannot read the pixels: ") + SDL_GetError();
  }
  // Taken down in reverse order of creation. Video is stopped only when this call started it, so a
  // caller that already has a window keeps it.
  if (sdl) SDL_DestroyRenderer(sdl);
  if (window) SDL_DestroyWindow(window);
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

namespace {

// An SDL stream that keeps what is written to it in a growing text.
struct MemoryStream {
  std::string* bytes;
  std::size_t at = 0;
};

Sint64 memory_size(SDL_RWops* rw) {
  return static_cast<Sint64>(static_cast<MemoryStream*>(rw->hidden.unknown.data1)->bytes->size());
}

// Moves only the write position and may pass the end; the text itself grows at the next write.
Sint64 memory_seek(SDL_RWops* rw, Sint64 offset, int whence) {
  auto* m = static_cast<MemoryStream*>(rw->hidden.unknown.data1);
  Sint64 base = whence == RW_SEEK_SET ? 0
                : whence == RW_SEEK_CUR ? static_cast<Sint64>(m->at)
                                        : static_cast<Sint64>(m->bytes->size());
  if (base + offset < 0) return SDL_SetError("seek before the start");
  m->at = static_cast<std::size_t>(base + offset);
  return base + offset;
}

size_t memory_read(SDL_RWops*, void*, size_t, size_t) { return 0; }

// Overwrites in place and grows the text only for what passes its end. With 8 bytes kept, at = 10
// and 4 bytes to write, the text becomes 14 long and bytes 8 and 9, never written, are zero.
size_t memory_write(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* m = static_cast<MemoryStream*>(rw->hidden.unknown.data1);
  std::size_t n = size * count;
  if (m->bytes->size() < m->at + n) m->bytes->resize(m->at + n);
  std::memcpy(m->bytes->data() + m->at, data, n);
  m->at += n;
  return count;
}

// Frees only the SDL handle: the MemoryStream is a local of encode_png and the text belongs to its
// caller.
int memory_close(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

bool encode_png(SDL_Surface* surface, std::string& out) {
  out.clear();
  MemoryStream stream{&out};
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return false;
  rw->size = memory_size;
  rw->seek = memory_seek;
  rw->read = memory_read;
  rw->write = memory_write;
  rw->close = memory_close;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &stream;
  // The 1 makes SDL_image close rw when it is done, which ends in memory_close, so rw must not be
  // touched or freed after this call.
  return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

}  // namespace

bool render_screenshot(const Canvas& canvas, const View& view, int width, int height,
                       TextMetrics& text, const std::string& png_file, std::string& error,
                       const std::string& asset_dir, const std::string& cache_dir) {
  if (width <= 0 || height <= 0) {
    error = "bad screenshot size";
    return false;
  }
  // Rasters outlive one screenshot, so a series of them rasterizes each picture once.
  // With a disk cache they are read back from it instead of being kept in memory a second time
  // next to a window's textures.
  static std::unique_ptr<SpriteRasters> shared;
  // Rasters kept for one pair of folders must not serve another, so a change of either folder
  // replaces the whole set.
  if (!shared || shared->asset_dir() != asset_dir || shared->cache_dir() != cache_dir)
    shared = std::make_unique<SpriteRasters>(asset_dir, cache_dir, cache_dir.empty());

  // The software renderer draws directly into this surface, so no read-back is needed, but the
  // surface must outlive the renderer.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    error = std::string("cannot make the screenshot image: ") + SDL_GetError();
    return false;
  }
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  if (!sdl) {
    error = std::string("cannot start the software renderer: ") + SDL_GetError();
    SDL_FreeSurface(surface);
    return false;
  }
  {
    Renderer renderer(sdl, text, *shared);
    renderer.draw(canvas, view);
    // SDL may queue draw calls; this carries them out, so that the surface holds the complete
    // picture before the renderer goes and the surface is encoded.
    SDL_RenderFlush(sdl);
  }
  SDL_DestroyRenderer(sdl);
  // Encoded in memory first: SDL_image does not report every failed write of a file, and a
  // full disk must not leave a cut picture where the player looks for one.
  std::string png;
  bool ok = encode_png(surface, png);
  SDL_FreeSurface(surface);
  if (!ok) {
    error = "cannot make the screenshot image: " + std::string(IMG_GetError());
    return false;
  }
  // An empty string means the file was written; otherwise it is the reason.
  std::string failure = write_whole_file(png_file, png);
  if (!failure.empty()) error = "cannot write " + png_file + ": " + failure;
  return failure.empty();
}

}  // namespace pr
