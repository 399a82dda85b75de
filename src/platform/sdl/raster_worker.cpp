/*
 * Rasterizes sprite frames on a background thread and hands each one over with the facts drawing
 * needs. A key goes from the queue to the frame in hand to the finished map, from which the caller
 * moves the raster out. One mutex guards all of this state and is released only while a frame is
 * being rasterized or a thread waits.
 */
#include "platform/sdl/raster_worker.h"

#include <algorithm>
#include <utility>

#include "engine/draw_geometry.h"

namespace pr {

namespace {

uint64_t pixel_hash(const Image& img) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : img.pixels) {
    h ^= p;
    h *= 1099511628211ull;
  }
  return h;
}

// The smallest rectangle around all of them: {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30,
// 15}.
PixelRect bounds(const std::vector<PixelRect>& rects) {
  if (rects.empty()) return {};
  int x0 = rects[0].x, y0 = rects[0].y, x1 = x0 + rects[0].w, y1 = y0 + rects[0].h;
  for (const PixelRect& r : rects) {
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.w);
    y1 = std::max(y1, r.y + r.h);
  }
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

PreparedRaster prepare_raster(Image img, SpriteId sprite, bool pieces, int cell) {
  PreparedRaster p;
  p.hash = pixel_hash(img);
  p.opaque = fully_opaque(img);
  // The whole raster is the default, and stays so when the split finds nothing visible.
  p.part = PixelRect{0, 0, img.width, img.height};
  if (pieces) {
    p.split = split_cover(img, cell);
    // An animation's frame (a gnome's pose, its tools swinging wide, with much clear room)
    // keeps just the pixels that show and the ring of clear ones filtering reads; other
    // pictures keep their cover's whole cells.
    if (!p.split.visible.empty())
      p.part = sprite_info(sprite).frames >= kAnimationFrames ? visible_bounds(img)
                                                              : bounds(p.split.visible);
  }
  // Moved last, because every step above still reads the pixels.
  p.img = std::move(img);
  return p;
}

RasterWorker::RasterWorker(std::string asset_dir, std::string cache_dir, bool pieces, int cell)
    : asset_dir_(std::move(asset_dir)), cache_dir_(std::move(cache_dir)), pieces_(pieces),
      cell_(cell) {}

RasterWorker::~RasterWorker() {
  {
    // Set under the lock, so that run cannot miss it between testing its condition and going to
    // sleep. Frames still queued are dropped.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// The key stays in asked_ after its raster is handed over, so asking again does nothing until
// forget.
void RasterWorker::want(const Key& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!asked_.insert(key).second) return;
  queue_.push_back(key);
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  wake_.notify_one();
}

bool RasterWorker::take(const Key& key, PreparedRaster& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!asked_.count(key)) return false;
  // Waits only if this very key is in hand; the wait releases the mutex, which run needs to store
  // the result. A key still queued is removed below, so that the frame is not rasterized twice.
  done_.wait(lock, [&] { return !(busy_ && working_ == key); });
  if (auto it = finished_.find(key); it != finished_.end()) {
    out = std::move(it->second);
    finished_.erase(it);
    return true;
  }
  queue_.erase(std::remove(queue_.begin(), queue_.end(), key), queue_.end());
  return false;
}

bool RasterWorker::take_any(Key& key, PreparedRaster& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (finished_.empty()) return false;
  auto it = finished_.begin();
  key = it->first;
  out = std::move(it->second);
  finished_.erase(it);
  return true;
}

// The frame in hand cannot be called back. Its key stays in asked_, so want does not queue it a
// second time and take can still wait for it.
void RasterWorker::forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
  finished_.clear();
  asked_.clear();
  // The frame in hand, when it finishes, is asked for again if it is still wanted.
  if (busy_) asked_.insert(working_);
}

void RasterWorker::run() {
  SpriteRasters rasters(asset_dir_, cache_dir_, false);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    working_ = queue_.front();
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    // Read without the lock, which is sound because only this thread changes working_.
    auto [sprite, frame, w, h] = working_;
    PreparedRaster p = prepare_raster(rasters.take(sprite, frame, w, h), sprite, pieces_, cell_);
    lock.lock();
    // Cleared under the same lock that stores the result, so a take waiting for this key wakes to
    // find it finished.
    busy_ = false;
    finished_.emplace(working_, std::move(p));
    done_.notify_all();
  }
}

}  // namespace pr
