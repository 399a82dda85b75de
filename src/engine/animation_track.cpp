#include "engine/animation_track.h"

#include <algorithm>

namespace pr {

void AnimationTrack::add_step(double time, std::function<void()> step) {
  auto at = std::upper_bound(steps_.begin(), steps_.end(), time,
                             [](double t, const Step& s) { return t < s.time; });
  steps_.insert(at, Step{time, std::move(step)});
}

void AnimationTrack::start(double position, double speed, bool loop) {
  position_ = position;
  speed_ = speed;
  loop_ = loop;
  running_ = true;
  // Steps at the starting position run with the first advance.
  position_ -= 1e-9;
}

void AnimationTrack::advance() {
  if (!running_ || steps_.empty()) return;
  double from = position_, to = position_ + speed_;
  position_ = to;
  // Steps may stop or restart the track; each runs once as it is passed.
  for (size_t i = 0; i < steps_.size() && running_; ++i) {
    if (steps_[i].time > from && steps_[i].time <= to) steps_[i].run();
  }
  if (running_ && position_ >= steps_.back().time) {
    if (loop_) position_ = -1e-9;
    else running_ = false;
  }
}

}  // namespace pr
