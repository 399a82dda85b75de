#pragma once
// Sprite frames rasterized ahead of their first draw, on a thread of its own, so that what a
// popup or a boost shows first (read from SVG when the picture cache is cold, tens of
// milliseconds a picture) is ready before the frame that needs it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "engine/assets.h"
#include "platform/sdl/sprite_cache.h"

namespace pr {

// A sprite frame's raster with what drawing it needs to know of its pixels, worked out once.
struct PreparedRaster {
  Image img;
  uint64_t hash = 0;        // of the pixels: repeated poses share a texture
  bool opaque = false;      // every pixel fully opaque
  SplitCover split;         // empty unless drawn by pieces
  PixelRect part;           // the part of the raster worth a texture: all, or the visible one
};

// The raster's facts: its pixel hash and opacity, and, for a renderer that draws pictures by
// pieces, its cover cut into cells of `cell` pixels and the part of it a texture needs.
PreparedRaster prepare_raster(Image img, SpriteId sprite, bool pieces, int cell);

// A queue of frames to rasterize and the thread that does it, started on the first wish and
// stopped (the frame in hand finished) when this is destroyed. Its rasters come from a cache
// of its own over the same art and cache folder, so nothing is shared with the drawing thread
// but the queue and the finished pictures.
class RasterWorker {
 public:
  using Key = std::tuple<SpriteId, int, int, int>;  // sprite, frame, width, height
  RasterWorker(std::string asset_dir, std::string cache_dir, bool pieces, int cell);
  ~RasterWorker();
  RasterWorker(const RasterWorker&) = delete;
  RasterWorker& operator=(const RasterWorker&) = delete;

  // Asks for a frame at that size; a frame asked for before is not asked again.
  void want(const Key& key);
  // The frame, when it is wanted: waits for it while the thread works on it, and otherwise
  // takes it off the queue (false: the caller rasterizes it itself).
  bool take(const Key& key, PreparedRaster& out);
  // One finished frame, if there is one.
  bool take_any(Key& key, PreparedRaster& out);
  // Forgets what was asked for, so that it may be asked for again (the textures were lost).
  void forget();

 private:
  void run();

  std::string asset_dir_, cache_dir_;
  bool pieces_;
  int cell_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Key> queue_;
  std::map<Key, PreparedRaster> finished_;
  std::set<Key> asked_;        // every key asked for since the last forget
  bool busy_ = false;          // working on working_
  Key working_{};
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace pr
