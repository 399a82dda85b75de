/*
 * Turns SVG sprites into ARGB rasters of a requested size and works out which rectangles of an
 * image are visible or solid. A request to SpriteRasters tries the rasters in memory, then a PNG
 * in the cache directory, and only then rasterizes the SVG, writing the result back to disk. The
 * SVG is read even when the PNG is used, because its content hash is part of the PNG's name. A
 * missing or unreadable SVG yields a reported placeholder, which never reaches the disk cache. The
 * bounds and cover functions work on a finished Image and use none of this state.
 */
#include "platform/sdl/sprite_cache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/terminal_text.h"
#include "platform/sdl/ttf_text_metrics.h"
#include "platform/system/game_data.h"

namespace pr {

namespace fs = std::filesystem;

namespace {

// Rasters kept in memory before the oldest set is dropped; the disk cache makes reloading cheap.
constexpr size_t kMemoryBudget = 128u << 20;

// An empty file counts as read: the result is true and `out` is empty.
bool read_bytes(const std::string& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// FNV-1a: enough to tell edited art from the art a cached raster was made of.
uint64_t content_hash(const std::string& bytes) {
  // The result goes into the names of cache files, so changing either constant makes every raster
  // already on disk go unfound.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Copies any SDL surface into an ARGB image (and frees the surface).
Image take_surface(SDL_Surface* s) {
  // A zero width is how callers see failure, whether `s` came in null or could not be converted.
  Image img;
  if (!s) return img;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!argb) return img;
  img.width = argb->w;
  img.height = argb->h;
  img.pixels.resize(static_cast<size_t>(img.width) * img.height);
  // Rows are copied one at a time because a surface's pitch may be larger than width * 4, while an
  // Image packs its rows with no gap.
  SDL_LockSurface(argb);
  for (int y = 0; y < img.height; ++y)
    std::memcpy(&img.pixels[static_cast<size_t>(y) * img.width],
                static_cast<const char*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                static_cast<size_t>(img.width) * 4);
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return img;
}

// The surface borrows the image's pixels without copying them: drawing on it changes the image,
// freeing it leaves them alone, and it must not outlive the image.
SDL_Surface* wrap_image(const Image& img) {
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(img.pixels.data()), img.width,
                                            img.height, 32, img.width * 4,
                                            SDL_PIXELFORMAT_ARGB8888);
}

// Resamples to exactly width x height; rasterizing keeps one aspect, the display may need another.
Image resize(const Image& src, int width, int height) {
  if (src.width == width && src.height == height) return src;
  Image out;
  out.width = width;
  out.height = height;
  // `to` below is laid over this buffer, so the stretch writes straight into the result. If either
  // surface cannot be made, the image stays fully transparent at the requested size.
  out.pixels.assign(static_cast<size_t>(width) * height, 0);
  SDL_Surface* from = wrap_image(src);
  SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(out.pixels.data(), width, height, 32,
                                                       width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (from && to) SDL_SoftStretchLinear(from, nullptr, to, nullptr);
  SDL_FreeSurface(from);
  SDL_FreeSurface(to);
  return out;
}

// A loud stand-in for missing art: a pink box of the right size with the sprite's name.
Image placeholder(std::string_view name, int width, int height) {
  Image img;
  img.width = width;
  img.height = height;
  img.pixels.assign(static_cast<size_t>(width) * height, 0xC0FF40C0u);
  // One 24th of the shorter side, at least one pixel: a 96 x 48 box gets a border of 2.
  int border = std::max(1, std::min(width, height) / 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (x < border || y < border || x >= width - border || y >= height - border)
        img.pixels[static_cast<size_t>(y) * width + x] = 0xFF200020u;
  // From here on a failure only costs the label; the bordered box is returned either way.
  if (!TTF_WasInit() && TTF_Init() != 0) return img;
  std::string path = font_path(0);
  if (path.empty()) return img;
  // The label is limited by a quarter of the height and by the width shared among its letters. A
  // 100 x 80 box with a 10-letter name gives min(20, 17) = 17. Below 6 the label is left out, and
  // above 64 it is held at 64.
  int size = static_cast<int>(std::min(height / 4.0, 1.7 * width / std::max<size_t>(1, name.size())));
  if (size < 6) return img;
  TTF_Font* font = TTF_OpenFont(path.c_str(), std::min(size, 64));
  if (!font) return img;
  std::string label(name);
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, label.c_str(), SDL_Color{32, 0, 32, 255});
  TTF_CloseFont(font);
  if (!text) return img;
  SDL_Surface* target = wrap_image(img);
  SDL_Rect at{(width - text->w) / 2, (height - text->h) / 2, text->w, text->h};
  SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_BLEND);
  SDL_BlitSurface(text, nullptr, target, &at);
  SDL_FreeSurface(target);
  SDL_FreeSurface(text);
  return img;
}

}  // namespace

// An image with no pixels counts as opaque.
bool fully_opaque(const Image& img) {
  return std::all_of(img.pixels.begin(), img.pixels.end(),
                     [](uint32_t p) { return p >> 24 == 255; });
}

namespace {

// The cells of an image `cell` pixels wide that a pixel in them or just around them makes
// visible (alpha above 0) and, of those, the solid ones (no pixel in or around them below 255).
struct CellKinds {
  int columns = 0, rows = 0;
  // One flag per cell, row by row, at index cy * columns + cx. Once cell_kinds returns, a solid
  // cell is also a visible one.
  std::vector<char> visible, solid;
};

CellKinds cell_kinds(const Image& img, int cell) {
  CellKinds k;
  // Rounded up, so a partial cell at the right or bottom edge is counted: 33 pixels in cells of 16
  // make 3 columns.
  k.columns = (img.width + cell - 1) / cell;
  k.rows = (img.height + cell - 1) / cell;
  k.visible.assign(static_cast<size_t>(k.columns) * k.rows, 0);
  k.solid.assign(k.visible.size(), 1);
  for (int y = 0; y < img.height; ++y) {
    // A pixel also counts for the cells its direct neighbours lie in. With cells of 16, row 16
    // touches cell rows 15 / 16 = 0 and 17 / 16 = 1, while row 8 touches only row 0.
    const int cy0 = std::max(0, y - 1) / cell, cy1 = std::min(img.height - 1, y + 1) / cell;
    for (int x = 0; x < img.width; ++x) {
      const uint32_t alpha = img.at(x, y) >> 24;
      // An opaque pixel cannot spoil a cell, so this pass skips it; the second pass finds the
      // cells that only opaque pixels make visible.
      if (alpha == 255) continue;
      const int cx0 = std::max(0, x - 1) / cell, cx1 = std::min(img.width - 1, x + 1) / cell;
      for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) {
          const size_t i = static_cast<size_t>(cy) * k.columns + cx;
          k.solid[i] = 0;
          if (alpha != 0) k.visible[i] = 1;
        }
    }
  }
  // A cell left solid holds opaque pixels only; a spoiled one still shows when an opaque pixel
  // is in or just around it.
  for (int cy = 0; cy < k.rows; ++cy)
    for (int cx = 0; cx < k.columns; ++cx) {
      const size_t i = static_cast<size_t>(cy) * k.columns + cx;
      if (k.solid[i]) k.visible[i] = 1;
      if (k.visible[i]) continue;
      // The cell widened by one pixel on each side and cut to the image, the same reach as in the
      // first pass; x1 and y1 are exclusive. Only cells touched by fully transparent pixels and by
      // no partly transparent ones get this far.
      const int x0 = std::max(0, cx * cell - 1), x1 = std::min(img.width, (cx + 1) * cell + 1);
      const int y0 = std::max(0, cy * cell - 1), y1 = std::min(img.height, (cy + 1) * cell + 1);
      for (int y = y0; y < y1 && !k.visible[i]; ++y)
        for (int x = x0; x < x1 && !k.visible[i]; ++x) k.visible[i] = (img.at(x, y) >> 24) == 255;
    }
  return k;
}

// Rectangles that do not overlap made of the chosen cells: runs of them in each row of cells,
// and a run that continues one of the same columns in the row above makes that rectangle taller.
std::vector<PixelRect> merge_cells(const std::vector<char>& chosen, int columns, int rows,
                                   int cell, int width, int height) {
  std::vector<PixelRect> out;
  // Indices into `out` rather than pointers, since push_back may move the rectangles. `above`
  // lists those that end at the previous row of cells, the only ones that may still grow.
  std::vector<size_t> above, here;
  for (int cy = 0; cy < rows; ++cy) {
    here.clear();
    const int y0 = cy * cell, y1 = std::min(height, y0 + cell);
    for (int cx = 0; cx < columns;) {
      if (!chosen[static_cast<size_t>(cy) * columns + cx]) {
        ++cx;
        continue;
      }
      int end = cx;
      while (end < columns && chosen[static_cast<size_t>(cy) * columns + end]) ++end;
      const int x0 = cx * cell, x1 = std::min(width, end * cell);
      // Left edge and width must both match; a run that is wider, narrower or shifted starts a
      // rectangle of its own.
      auto same = std::find_if(above.begin(), above.end(), [&](size_t i) {
        return out[i].x == x0 && out[i].w == x1 - x0;
      });
      if (same != above.end()) {
        // The height is measured from the rectangle's own top. With cells of 16 in an image 40
        // high, a run repeated in three rows grows from 16 to 32 and then to 40, as the last row
        // is cut short.
        out[*same].h = y1 - out[*same].y;
        here.push_back(*same);
      } else {
        out.push_back({x0, y0, x1 - x0, y1 - y0});
        here.push_back(out.size() - 1);
      }
      cx = end;
    }
    std::swap(above, here);
  }
  return out;
}

}  // namespace

// The smallest rectangle around all pixels with alpha above 0, plus a margin of one pixel where
// the image has room. A lone visible pixel at (5, 5) of a 10 x 10 image gives {4, 4, 3, 3}; a
// fully transparent image gives an empty rectangle.
PixelRect visible_bounds(const Image& img) {
  int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
  for (int y = 0; y < img.height; ++y) {
    const uint32_t* row = &img.pixels[static_cast<size_t>(y) * img.width];
    int first = 0, last = img.width - 1;
    while (first <= last && (row[first] >> 24) == 0) ++first;
    // Past this check the row has a visible pixel at `first`, so the scan from the right needs no
    // bound of its own.
    if (first > last) continue;
    while ((row[last] >> 24) == 0) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  if (x1 < 0) return {};
  x0 = std::max(0, x0 - 1);
  y0 = std::max(0, y0 - 1);
  x1 = std::min(img.width - 1, x1 + 1);
  y1 = std::min(img.height - 1, y1 + 1);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::vector<PixelRect> visible_cover(const Image& img, int cell) {
  return split_cover(img, cell).visible;
}

SplitCover split_cover(const Image& img, int cell) {
  // cell_kinds divides by `cell` and takes the image to have pixels, so such input gets empty
  // lists here.
  if (img.width <= 0 || img.height <= 0 || cell <= 0) return {};
  CellKinds k = cell_kinds(img, cell);
  std::vector<char> rest(k.visible.size());
  // Solid and rest split the visible cells between them with no overlap. Each list is merged
  // separately, so the rectangles of `visible` need not be those of the other two put together.
  for (size_t i = 0; i < rest.size(); ++i) rest[i] = k.visible[i] && !k.solid[i];
  auto merge = [&](const std::vector<char>& chosen) {
    return merge_cells(chosen, k.columns, k.rows, cell, img.width, img.height);
  };
  return {merge(k.visible), merge(k.solid), merge(rest)};
}

bool read_png(const std::string& file, Image& out, std::string& error) {
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) {
    error = std::string("cannot read ") + file + ": " + IMG_GetError();
    return false;
  }
  // take_surface frees `s`, so neither path below has to.
  out = take_surface(s);
  if (out.width == 0) {
    error = "cannot convert " + file;
    return false;
  }
  return true;
}

bool write_png(const std::string& file, const Image& image, std::string& error) {
  SDL_Surface* s = wrap_image(image);
  if (!s) {
    error = SDL_GetError();
    return false;
  }
  bool ok = IMG_SavePNG(s, file.c_str()) == 0;
  if (!ok) error = std::string("cannot write ") + file + ": " + IMG_GetError();
  SDL_FreeSurface(s);
  return ok;
}

std::string default_asset_dir() { return game_data_dir().string(); }

std::string sprite_file(const std::string& asset_dir, SpriteId sprite, int frame) {
  return (fs::path(asset_dir) / "sprites" / std::string(sprite_info(sprite).name) /
          (std::to_string(frame) + ".svg"))
      .string();
}

std::vector<std::string> missing_sprite_files(const std::string& asset_dir) {
  std::vector<std::string> missing;
  for (SpriteId s = 0; s < kSpriteCount; ++s)
    for (int f = 0; f < sprite_info(s).frames; ++f) {
      std::string file = sprite_file(asset_dir, s, f);
      // With an error code, a path that cannot be examined is listed as missing instead of
      // throwing.
      std::error_code ec;
      if (!fs::is_regular_file(file, ec)) missing.push_back(file);
    }
  return missing;
}

SpriteRasters::SpriteRasters(std::string asset_dir, std::string cache_dir, bool keep_in_memory)
    : asset_dir_(std::move(asset_dir)), cache_dir_(std::move(cache_dir)), keep_(keep_in_memory) {}

void SpriteRasters::report(const std::string& problem) {
  // Each distinct text is recorded and printed once, so a problem met on every request does not
  // flood the output. `problems_` keeps the text as given; only the printed copy goes through
  // terminal_text.
  if (!reported_.insert(problem).second) return;
  problems_.push_back(problem);
  std::fprintf(stderr, "pebblerage: %s\n", terminal_text(problem).c_str());
}

std::string SpriteRasters::cache_file(SpriteId sprite, int frame, int width, int height) const {
  std::string svg;
  if (cache_dir_.empty() || !read_bytes(sprite_file(asset_dir_, sprite, frame), svg)) return {};
  return cache_path(sprite, frame, width, height, svg);
}

std::string SpriteRasters::cache_path(SpriteId sprite, int frame, int width, int height,
                                      const std::string& svg) const {
  if (cache_dir_.empty()) return {};
  char name[160];
  // The size and the hash of the SVG's bytes are both in the name, so an edited picture or another
  // size leads to a different file and an old raster is not picked up for it.
  std::snprintf(name, sizeof name, "%s-%d-%dx%d-%016llx.png",
                std::string(sprite_info(sprite).name).c_str(), frame, width, height,
                static_cast<unsigned long long>(content_hash(svg)));
  return (fs::path(cache_dir_) / name).string();
}

// The reference points into `memory_`, and a later call that misses may empty the map, so use or
// copy the image before asking for another.
const Image& SpriteRasters::get(SpriteId sprite, int frame, int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  Key key{sprite, frame, width, height};
  auto it = memory_.find(key);
  if (it != memory_.end()) return it->second;
  Image img = load(sprite, frame, width, height);
  size_t bytes = img.pixels.size() * 4;
  // Everything is dropped at once, not just enough to make room. A 1024 x 1024 raster takes 4 MiB,
  // so 32 of them fit and the next one empties the map. A single image above the budget is still
  // stored.
  if (memory_bytes_ + bytes > kMemoryBudget) {
    memory_.clear();
    memory_bytes_ = 0;
  }
  memory_bytes_ += bytes;
  return memory_.emplace(key, std::move(img)).first->second;
}

Image SpriteRasters::take(SpriteId sprite, int frame, int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  // Without `keep_` a fresh raster is handed over and not remembered, but one already in memory is
  // copied rather than loaded again.
  if (keep_ || memory_.count(Key{sprite, frame, width, height}))
    return get(sprite, frame, width, height);
  return load(sprite, frame, width, height);
}

Image SpriteRasters::load(SpriteId sprite, int frame, int width, int height) {
  const SpriteInfo& info = sprite_info(sprite);
  std::string file = sprite_file(asset_dir_, sprite, frame);
  std::string svg;
  if (!read_bytes(file, svg)) {
    report("missing picture " + file);
    // get() stores a placeholder like any raster, so a picture put in place later shows only once
    // the map has been emptied.
    return placeholder(info.name, width, height);
  }

  std::string cached = cache_path(sprite, frame, width, height, svg);
  std::string error;
  if (!cached.empty()) {
    Image img;
    std::error_code ec;
    // A cached file that cannot be read or has the wrong size is passed over without a report, and
    // the SVG is rasterized again.
    if (fs::exists(cached, ec) && read_png(cached, img, error) && img.width == width &&
        img.height == height)
      return img;
  }

  // The SVG loader keeps the picture's aspect, so rasterize at the larger of the two
  // scales and resample the other axis.
  double scale = std::max(width / info.width, height / info.height);
  // The stream reads from `svg` in place, so the string has to stay alive and unchanged until the
  // close below.
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  Image raw = take_surface(IMG_LoadSizedSVG_RW(
      rw, std::max(1, static_cast<int>(std::lround(info.width * scale))),
      std::max(1, static_cast<int>(std::lround(info.height * scale)))));
  SDL_RWclose(rw);
  if (raw.width == 0) {
    report("unreadable picture " + file + ": " + IMG_GetError());
    return placeholder(info.name, width, height);
  }
  Image img = resize(raw, width, height);

  // Caching is optional: whatever fails from here on, the finished image is still returned.
  if (!cached.empty()) {
    std::error_code ec;
    fs::create_directories(cache_dir_, ec);
    // Written under a temporary name and renamed, so a reader never sees half a file.
    std::string tmp = cached + "." +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                      ".tmp";
    if (write_png(tmp, img, error))
      fs::rename(tmp, cached, ec);
    else
      report("cannot cache " + cached + ": " + error);
    // After a successful write, `ec` holds the outcome of the rename, which clears it on success;
    // a failed rename would otherwise leave the temporary file behind.
    if (ec) fs::remove(tmp, ec);
  }
  return img;
}

}  // namespace pr
