#pragma once

namespace pr {

// One frame of a button's press: the scale falls by step a frame to 0.8 (press 1), then grows
// back to exactly 1 (press 2). Returns true in the frame the button is at rest again, when its
// action is due.
bool press_bounce(double& press, double& scale, double step);

}  // namespace pr
