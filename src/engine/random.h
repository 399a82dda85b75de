#pragma once
#include <cstdint>
#include <random>

namespace pr {

// The one random generator of the game; seeded from --seed or the clock.
class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}
  void seed(uint64_t s) { engine_.seed(s); }
  // Draws the new seed from the generator itself, so seeded runs stay deterministic.
  void reseed() { engine_.seed(engine_()); }
  // Uniform real in [lo, hi].
  double uniform(double lo, double hi) { return lo + (hi - lo) * canonical(); }
  // Uniform whole number in [0, n).
  int index(int n) { return n <= 1 ? 0 : static_cast<int>(below(static_cast<uint64_t>(n))); }
  template <class T, size_t N>
  const T& choose(const T (&items)[N]) { return items[index(static_cast<int>(N))]; }

 private:
  // The generator's engine is the same in every standard library, its distributions are not:
  // these two draw exactly as GCC's library does (a seeded desktop run is what it always was),
  // in any build, so the page and the desktop play the same game from the same seed.
  //
  // One draw scaled into [0, 1), as generate_canonical<double, 53> does with a 64-bit engine.
  double canonical() {
    double r = static_cast<double>(engine_()) * 0x1p-64;
    return r < 1 ? r : 0x1.fffffffffffffp-1;
  }
  // A whole number in [0, range): Lemire's nearly divisionless reduction of 64-bit draws, as
  // uniform_int_distribution does with a 64-bit engine.
  uint64_t below(uint64_t range) {
    unsigned __int128 product = static_cast<unsigned __int128>(engine_()) * range;
    auto low = static_cast<uint64_t>(product);
    if (low < range) {
      const uint64_t threshold = (0 - range) % range;
      while (low < threshold) {
        product = static_cast<unsigned __int128>(engine_()) * range;
        low = static_cast<uint64_t>(product);
      }
    }
    return static_cast<uint64_t>(product >> 64);
  }

  std::mt19937_64 engine_;
};

}  // namespace pr
