#pragma once
// An animation track: timed steps that run, in order, as the track's position
// passes their times. Its owner advances it once a frame.
#include <functional>
#include <vector>

namespace pr {

class AnimationTrack {
 public:
  // A step at a position on the track.
  void add_step(double time, std::function<void()> step);
  // Starts from a position at a speed per frame; a looping track starts over after its last step.
  void start(double position, double speed, bool loop);
  void stop() { running_ = false; }
  // Moves the position on by the speed and runs every step it passed, including one
  // exactly at the new position.
  void advance();
  bool running() const { return running_; }
  double position() const { return position_; }

 private:
  struct Step {
    double time;
    std::function<void()> run;
  };
  std::vector<Step> steps_;  // sorted by time
  double position_ = 0, speed_ = 0;
  bool loop_ = false, running_ = false;
};

}  // namespace pr
