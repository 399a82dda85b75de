#pragma once
// The drawing context. Game code draws into it; every call is recorded as plain
// data, which a renderer turns into pixels (the window, a screenshot) or a test
// reads back. Nothing here rasterizes.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/color.h"

namespace pr {

enum class HAlign { left, center, right };
enum class VAlign { top, middle, bottom };
enum class DrawOp { sprite, sprite_part, text, rect, surface, particles };

struct ParticleSnapshot;  // what a renderer needs of the live particles

// One recorded draw call; which fields count depends on the op.
struct DrawCmd {
  DrawOp op = DrawOp::sprite;
  SpriteId sprite = -1;
  int frame = 0;
  double x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
  Color color = kUntinted;
  double alpha = 1;
  double left = 0, top = 0, width = 0, height = 0;  // sprite_part and surface
  FontId font = -1;
  std::string text;
  HAlign halign = HAlign::left;
  VAlign valign = VAlign::top;
  double wrap_width = -1, sep = -1;  // -1: not wrapped
  double x2 = 0, y2 = 0;             // rect
  int surface = -1;                  // surface op: which image is drawn
  int target = -1;                   // the off-screen image drawn into; -1 is the screen
  std::shared_ptr<const ParticleSnapshot> particles;
  int particle_count = 0;
};

// An off-screen image: its size and what has been drawn into it since it was created.
struct Surface {
  std::string name;
  double width = 0, height = 0;
  bool exists = false;
  std::vector<DrawCmd> content;
  unsigned version = 0;  // grows with every change, so a renderer knows when to redraw
};

class Canvas {
 public:
  void sprite(SpriteId s, int frame, double x, double y, double xscale = 1, double yscale = 1,
              double angle = 0, Color color = kUntinted, double alpha = 1);
  void sprite_part(SpriteId s, int frame, double left, double top, double width, double height,
                   double x, double y, double xscale = 1, double yscale = 1, Color color = kUntinted,
                   double alpha = 1);
  void text(FontId f, std::string_view text, double x, double y, HAlign h, VAlign v, Color color,
            double alpha = 1);
  // Text wrapped at width, lines sep apart ("#" also breaks lines).
  void text_wrapped(FontId f, std::string_view text, double x, double y, HAlign h, VAlign v,
                    double sep, double width, Color color, double alpha = 1);
  // Text scaled on each axis about its anchor point.
  void text_scaled(FontId f, std::string_view text, double x, double y, HAlign h, VAlign v,
                   double xscale, double yscale, Color color, double alpha = 1);
  void rect(double x1, double y1, double x2, double y2, Color color, double alpha = 1);
  void particles(std::shared_ptr<const ParticleSnapshot> snapshot, int count);

  // Off-screen images. Ids are small numbers given out by create.
  int surface_create(std::string name, double width, double height);
  bool surface_exists(int id) const;
  void surface_set_target(int id);  // later calls draw into it
  void surface_reset_target();
  void surface_clear(int id);
  void surface_free(int id);
  void draw_surface(int id, double x, double y);
  void draw_surface_part(int id, double left, double top, double width, double height, double x,
                         double y);
  // The renderer lost its images (a device reset): every surface reads as missing.
  void lose_surfaces();

  // Asks the renderer to have a picture ready at these scales before it is first drawn (what a
  // popup about to open shows): it draws nothing, and a renderer may ignore it. Asked for in
  // every frame it is still wanted.
  void prepare(SpriteId s, int frame, double xscale = 1, double yscale = 1);

  // The frame's calls, in drawing order, and the pictures it asked to have ready.
  void begin_frame() {
    frame_.clear();
    prepared_.clear();
  }
  const std::vector<DrawCmd>& frame() const { return frame_; }
  const std::vector<DrawCmd>& prepared() const { return prepared_; }
  const std::vector<Surface>& surfaces() const { return surfaces_; }
  std::string surface_name(int id) const;

 private:
  void push(DrawCmd cmd);
  std::vector<DrawCmd> frame_, prepared_;
  std::vector<Surface> surfaces_;
  int target_ = -1;
};

}  // namespace pr
