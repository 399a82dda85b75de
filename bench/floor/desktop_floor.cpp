// The floor of a window's cost: a bare SDL program that opens a window as the game does and
// clears and presents it 30 times a second. Prints its CPU share (user and system time of all
// its threads, over the seconds after the first two) as "cpu share X% of one core".
//
//   pebblerage_floor [WIDTH HEIGHT [SECONDS]]     (default 540 960 10)
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// User and system time of the process, all threads, in seconds.
double cpu_seconds() {
  std::ifstream in("/proc/self/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atof(field.c_str());
    if (i == 15) stime = std::atof(field.c_str());
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  int w = argc > 2 ? std::atoi(argv[1]) : 540, h = argc > 2 ? std::atoi(argv[2]) : 960;
  double seconds = argc > 3 ? std::atof(argv[3]) : 10;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "no video: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        w, h, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED |
                                                                  SDL_RENDERER_TARGETTEXTURE)
                             : nullptr;
  if (!sdl) {
    std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
    return 1;
  }
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const Uint64 start = SDL_GetPerformanceCounter();
  double c0 = -1, t0 = 0;
  for (int k = 1;; ++k) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    SDL_RenderPresent(sdl);
    double t = static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
    if (c0 < 0 && t >= 2) {
      c0 = cpu_seconds();
      t0 = t;
    }
    if (t >= 2 + seconds) {
      std::printf("cpu share %.1f%% of one core over %.1f s\n", 100 * (cpu_seconds() - c0) / (t - t0),
                  t - t0);
      break;
    }
    double due = k / 30.0;
    if (due > t) SDL_Delay(static_cast<Uint32>((due - t) * 1000) + 1);
  }
  SDL_DestroyRenderer(sdl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
