/*
 * Keeps amounts finite by repairing a result after the arithmetic has overflowed.
 */
#include "engine/saturate.h"

#include <cmath>

namespace pr {

double saturate(double v) {
  if (std::isnan(v)) return 0;
  if (std::isinf(v)) return std::copysign(kMaxAmount, v);
  return v;
}

double sat_add(double a, double b) { return saturate(a + b); }

double sat_mul(double a, double b) { return saturate(a * b); }

int clamped_int(double v, int lo, int hi) {
  // NaN fails every ordering comparison, so it needs its own test before the cast.
  if (std::isnan(v) || v <= lo) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

}  // namespace pr
