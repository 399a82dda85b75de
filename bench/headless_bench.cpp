// How fast the headless game runs: a busy scenario of fast taps with their
// particle bursts, with and without recording the draw calls of every frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "core/game.h"
#include "platform/system/ini_file.h"
#include "runner/headless_host.h"

namespace {

std::filesystem::path temp_data_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "pebblerage-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

// One frame of a player tapping the ore 15 times a second; every frame passes.
void fast_tapping_frame(pr::Game& game, int64_t i) {
  pr::TouchPoint& t = game.world().input.touch[0];
  t.x = 1024 + (i % 7) * 20;
  t.y = 1024 - (i % 5) * 20;
  if (i % 2 == 0) {
    t.pressed = t.held = true;
  } else {
    t.released = true;
    t.held = false;
  }
}

void run(benchmark::State& state, bool draw_every_frame) {
  auto dir = temp_data_dir();
  {
    pr::HeadlessSettings settings;
    settings.data_dir = dir;
    settings.seed = 1;
    pr::HeadlessHost host(settings);
    pr::Game& game = host.game();
    int64_t i = 0;
    for (auto _ : state) {
      fast_tapping_frame(game, i);
      game.frame(draw_every_frame || i % 1000 == 0);
      ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["sim_hour_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 108000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  std::filesystem::remove_all(dir);
}

void BM_FastTapsDrawEveryFrame(benchmark::State& state) { run(state, true); }
void BM_FastTapsLogicOnly(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_FastTapsDrawEveryFrame)->Iterations(108000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastTapsLogicOnly)->Iterations(108000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
