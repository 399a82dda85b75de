// How long a headless screenshot of a busy main screen takes at 1080x1920 with SDL's software
// renderer: the whole `screenshot` command (drawing and the PNG file), and the drawing alone.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/sdl/renderer.h"
#include "platform/sdl/sprite_cache.h"
#include "runner/headless_host.h"

namespace {

std::filesystem::path temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "pebblerage-shot-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

// A main screen in the middle of fast tapping: floating amounts, chip bursts, a grown combo.
void tap_for_a_while(pr::HeadlessHost& host) {
  pr::Game& game = host.game();
  for (int i = 0; i < 120; ++i) {
    pr::TouchPoint& t = game.world().input.touch[0];
    t.x = 1024;
    t.y = 1024;
    if (i % 2 == 0) {
      t.pressed = t.held = true;
    } else {
      t.released = true;
      t.held = false;
    }
    host.run_frames(1);
  }
}

// A headless game in dir at 1080x1920, tapped for a while.
std::unique_ptr<pr::HeadlessHost> busy_host(const std::filesystem::path& dir) {
  pr::HeadlessSettings settings;
  settings.data_dir = dir / "data";
  std::filesystem::create_directories(settings.data_dir);
  settings.seed = 1;
  auto host = std::make_unique<pr::HeadlessHost>(settings);
  tap_for_a_while(*host);
  return host;
}

void BM_HeadlessScreenshot1080x1920(benchmark::State& state) {
  auto dir = temp_dir();
  {
    auto host = busy_host(dir);
    std::string file = (dir / "shot.png").string(), error;
    host->screenshot(file, error);  // the pictures are rasterized once, as in any long run
    for (auto _ : state)
      if (!host->screenshot(file, error)) state.SkipWithError(error.c_str());
  }
  std::filesystem::remove_all(dir);
}

// The software renderer's drawing of the same frame, without writing a file.
void BM_HeadlessScreenshotDrawOnly1080x1920(benchmark::State& state) {
  auto dir = temp_dir();
  {
    auto host = busy_host(dir);
    pr::TtfTextMetrics text;
    pr::SpriteRasters rasters(pr::default_asset_dir(), "");
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
      pr::Renderer renderer(sdl, text, rasters);
      renderer.draw(host->platform().canvas, host->game().world().view);
      for (auto _ : state) {
        renderer.draw(host->platform().canvas, host->game().world().view);
        SDL_RenderFlush(sdl);
      }
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_HeadlessScreenshot1080x1920)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_HeadlessScreenshotDrawOnly1080x1920)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
