/*
 * Turns drawing calls into DrawCmd records. A drawing method sets the fields its op needs and
 * passes the record to push, which stamps the current target on it and appends it to the frame's
 * list. While a surface is the target, its own content receives the record too, so
 * surface_set_target must come before the calls meant for an image and surface_reset_target after
 * them. Surface ids are indexes into surfaces_, so a freed slot stays in place until a later
 * creation reuses it.
 */
#include "engine/canvas.h"

namespace pr {

void Canvas::push(DrawCmd cmd) {
  cmd.target = target_;
  if (target_ >= 0 && surface_exists(target_)) {
    auto& s = surfaces_[target_];
    // A copy, because the command is still moved into frame_ below. begin_frame does not empty
    // this list: it grows until the surface is cleared, freed or lost.
    s.content.push_back(cmd);
    ++s.version;
  }
  frame_.push_back(std::move(cmd));
}

void Canvas::sprite(SpriteId s, int frame, double x, double y, double xscale, double yscale,
                    double angle, Color color, double alpha) {
  DrawCmd c;
  c.op = DrawOp::sprite;
  c.sprite = s;
  c.frame = frame;
  c.x = x;
  c.y = y;
  c.xscale = xscale;
  c.yscale = yscale;
  c.angle = angle;
  c.color = color;
  c.alpha = alpha;
  push(std::move(c));
}

void Canvas::sprite_part(SpriteId s, int frame, double left, double top, double width,
                         double height, double x, double y, double xscale, double yscale,
                         Color color, double alpha) {
  DrawCmd c;
  c.op = DrawOp::sprite_part;
  c.sprite = s;
  c.frame = frame;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.x = x;
  c.y = y;
  c.xscale = xscale;
  c.yscale = yscale;
  c.color = color;
  c.alpha = alpha;
  push(std::move(c));
}

void Canvas::text(FontId f, std::string_view text, double x, double y, HAlign h, VAlign v,
                  Color color, double alpha) {
  text_scaled(f, text, x, y, h, v, 1, 1, color, alpha);
}

void Canvas::text_wrapped(FontId f, std::string_view text, double x, double y, HAlign h,
                          VAlign v, double sep, double width, Color color, double alpha) {
  DrawCmd c;
  c.op = DrawOp::text;
  c.font = f;
  // The record outlives the call, so it owns its characters instead of keeping the view.
  c.text = std::string(text);
  c.x = x;
  c.y = y;
  c.halign = h;
  c.valign = v;
  c.sep = sep;
  c.wrap_width = width;
  c.color = color;
  c.alpha = alpha;
  push(std::move(c));
}

void Canvas::text_scaled(FontId f, std::string_view text, double x, double y, HAlign h,
                         VAlign v, double xscale, double yscale, Color color, double alpha) {
  DrawCmd c;
  c.op = DrawOp::text;
  c.font = f;
  c.text = std::string(text);
  c.x = x;
  c.y = y;
  c.halign = h;
  c.valign = v;
  c.xscale = xscale;
  c.yscale = yscale;
  c.color = color;
  c.alpha = alpha;
  push(std::move(c));
}

void Canvas::prepare(SpriteId s, int frame, double xscale, double yscale) {
  DrawCmd c;
  c.sprite = s;
  c.frame = frame;
  c.xscale = xscale;
  c.yscale = yscale;
  // Bypasses push, so no target is stamped and no surface's version rises.
  prepared_.push_back(c);
}

void Canvas::rect(double x1, double y1, double x2, double y2, Color color, double alpha) {
  DrawCmd c;
  c.op = DrawOp::rect;
  c.x = x1;
  c.y = y1;
  c.x2 = x2;
  c.y2 = y2;
  c.color = color;
  c.alpha = alpha;
  push(std::move(c));
}

void Canvas::particles(std::shared_ptr<const ParticleSnapshot> snapshot, int count) {
  DrawCmd c;
  c.op = DrawOp::particles;
  // Shared ownership keeps the snapshot alive as long as a frame or a surface's content holds the
  // record.
  c.particles = std::move(snapshot);
  c.particle_count = count;
  push(std::move(c));
}

int Canvas::surface_create(std::string name, double width, double height) {
  Surface s;
  s.name = std::move(name);
  s.width = width;
  s.height = height;
  s.exists = true;
  for (size_t i = 0; i < surfaces_.size(); ++i) {
    if (!surfaces_[i].exists) {
      // Carries on the slot's count: a slot freed at version 7 comes back at 8, so a renderer
      // comparing versions by id cannot take the new image for the old one.
      s.version = surfaces_[i].version + 1;
      surfaces_[i] = std::move(s);
      return static_cast<int>(i);
    }
  }
  surfaces_.push_back(std::move(s));
  return static_cast<int>(surfaces_.size() - 1);
}

bool Canvas::surface_exists(int id) const {
  return id >= 0 && id < static_cast<int>(surfaces_.size()) && surfaces_[id].exists;
}

// An id that does not exist sends later drawing to the screen.
void Canvas::surface_set_target(int id) { target_ = surface_exists(id) ? id : -1; }
void Canvas::surface_reset_target() { target_ = -1; }

void Canvas::surface_clear(int id) {
  if (!surface_exists(id)) return;
  surfaces_[id].content.clear();
  ++surfaces_[id].version;
}

void Canvas::surface_free(int id) {
  if (!surface_exists(id)) return;
  surfaces_[id].exists = false;
  surfaces_[id].content.clear();
  ++surfaces_[id].version;
  // Otherwise a surface_create that reuses this slot would receive drawing still aimed at the
  // freed image.
  if (target_ == id) target_ = -1;
}

void Canvas::draw_surface(int id, double x, double y) {
  // Checked here as well as in draw_surface_part, because the size is read from the slot before
  // that call.
  if (!surface_exists(id)) return;
  draw_surface_part(id, 0, 0, surfaces_[id].width, surfaces_[id].height, x, y);
}

void Canvas::draw_surface_part(int id, double left, double top, double width, double height,
                               double x, double y) {
  if (!surface_exists(id)) return;
  DrawCmd c;
  c.op = DrawOp::surface;
  c.surface = id;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.x = x;
  c.y = y;
  push(std::move(c));
}

void Canvas::lose_surfaces() {
  for (auto& s : surfaces_) {
    // The slots stay, so old ids remain in range but read as missing until surface_create hands
    // them out again.
    s.exists = false;
    s.content.clear();
    ++s.version;
  }
  target_ = -1;
}

std::string Canvas::surface_name(int id) const {
  // Tests only the range, so a freed or lost surface still gives its name until its slot is
  // reused.
  return id >= 0 && id < static_cast<int>(surfaces_.size()) ? surfaces_[id].name : std::string();
}

}  // namespace pr
