#pragma once
// The achievement grid of the statistics screen: the 84 cells rendered into
// three off-screen images when they change, drawn clipped at the middle of the
// view as the list scrolls, and taps turned into a cell's details popup.
#include "engine/entity.h"

namespace pr {

// Renders, draws and hit-tests the grid.
class AchievSurface : public Entity {
 public:
  static constexpr std::string_view kKind = "achiev_surface";
  AchievSurface() : Entity(kKind) {}

  void on_create() override;
  void on_begin_frame() override;
  void on_timer(int n) override;
  void on_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  double press_x = 0, press_y = 0;  // where the current tap was pressed; 0 when none
  double column = 0, row = 0;        // of the last hit test
  double frame_screen = 0;           // the screen shown when the frame began

 private:
  void render();
  void hit_test();
  bool render_due_ = false;  // the images are rendered in the next draw
};

}  // namespace pr
