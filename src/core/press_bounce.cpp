#include "core/press_bounce.h"

namespace pr {

bool press_bounce(double& press, double& scale, double step) {
  if (press == 1) {
    scale -= step;
    if (scale <= 0.8) press = 2;
  } else if (press == 2) {
    scale += step;
    if (scale >= 1) {
      // The steps do not add up to exactly 1 in binary.
      scale = 1;
      press = 0;
      return true;
    }
  }
  return false;
}

}  // namespace pr
