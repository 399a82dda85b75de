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
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * std::generate_canonical<double, 53>(engine_);
  }
  // Uniform whole number in [0, n).
  int index(int n) { return n <= 1 ? 0 : static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(engine_)); }
  template <class T, size_t N>
  const T& choose(const T (&items)[N]) { return items[index(static_cast<int>(N))]; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace pr
