#pragma once
// Arithmetic that never leaves the finite doubles: amounts of ore stop at the
// largest finite double instead of turning into infinity or NaN, and reals from
// a file become integers only after they are clamped.
#include <limits>

namespace pr {

// The largest amount the game holds, of either sign.
inline constexpr double kMaxAmount = std::numeric_limits<double>::max();

// v itself when finite; an infinity becomes the largest amount of its sign, NaN becomes 0.
double saturate(double v);
// a + b, held within the largest amount of either sign.
double sat_add(double a, double b);
// a * b, held within the largest amount of either sign.
double sat_mul(double a, double b);
// A real turned into an integer from lo to hi; clamped while still a real, so a value far
// outside the int range lands at the nearer end. NaN gives lo.
int clamped_int(double v, int lo, int hi);

}  // namespace pr
