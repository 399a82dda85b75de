#pragma once
// Pixels of the game's pictures: SVG art rasterized at the size the display
// needs, kept in memory and in a cache folder on disk, with a labelled
// placeholder when a file is missing.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets.h"

namespace pr {

// A picture in memory: rows of ARGB8888 pixels (alpha in the top byte).
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A rectangle of an image's pixels.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Whether every pixel is fully opaque.
bool fully_opaque(const Image& img);
// Rectangles that do not overlap and hold every pixel that is not fully transparent and every
// pixel next to one (linear filtering reads the pixels around the point it samples), built of
// square cells `cell` pixels wide. Drawing only them shows what drawing the whole image shows.
std::vector<PixelRect> visible_cover(const Image& img, int cell = 16);
// The smallest rectangle holding every pixel that is not fully transparent and every pixel
// next to one; empty when no pixel shows. Its outer rows and columns are fully transparent
// where they are not the image's own edges.
PixelRect visible_bounds(const Image& img);
// That cover, and the same pixels split in two sets of such rectangles: the solid cells, whose
// pixels and the pixels around them are all fully opaque (drawn, however they are sampled, they
// hide what is behind them), and the rest.
struct SplitCover {
  std::vector<PixelRect> visible, solid, rest;
};
SplitCover split_cover(const Image& img, int cell = 16);

bool read_png(const std::string& file, Image& out, std::string& error);
bool write_png(const std::string& file, const Image& image, std::string& error);

// The folder with the game's art: beside an installed program, else the source tree's.
std::string default_asset_dir();
// Where the SVG of a sprite frame lives: <asset_dir>/sprites/<name>/<frame>.svg.
std::string sprite_file(const std::string& asset_dir, SpriteId sprite, int frame);
// The SVG files the manifest names that the asset folder lacks.
std::vector<std::string> missing_sprite_files(const std::string& asset_dir);

// Rasterized sprite frames by pixel size, read from the SVG art on first use.
class SpriteRasters {
 public:
  // An empty cache_dir keeps rasters in memory only. With keep_in_memory false, take() keeps
  // nothing: its caller (a texture) holds the pixels and the disk cache makes reloading cheap.
  SpriteRasters(std::string asset_dir, std::string cache_dir, bool keep_in_memory = true);

  // The frame at exactly width x height pixels. A missing or broken SVG gives a
  // labelled placeholder of that size and is reported once. The reference holds until
  // the next call.
  const Image& get(SpriteId sprite, int frame, int width, int height);
  // The same picture as a copy of the caller's own.
  Image take(SpriteId sprite, int frame, int width, int height);
  // The disk cache file for the frame's current art at that size; empty without a cache folder
  // or when the SVG cannot be read.
  std::string cache_file(SpriteId sprite, int frame, int width, int height) const;
  // Every problem met so far (missing or unreadable art), one line each.
  const std::vector<std::string>& problems() const { return problems_; }
  const std::string& asset_dir() const { return asset_dir_; }
  const std::string& cache_dir() const { return cache_dir_; }

 private:
  using Key = std::tuple<SpriteId, int, int, int>;
  Image load(SpriteId sprite, int frame, int width, int height);
  std::string cache_path(SpriteId sprite, int frame, int width, int height,
                         const std::string& svg) const;
  void report(const std::string& problem);

  std::string asset_dir_, cache_dir_;
  bool keep_ = true;
  std::map<Key, Image> memory_;
  size_t memory_bytes_ = 0;
  std::set<std::string> reported_;
  std::vector<std::string> problems_;
};

}  // namespace pr
