/*
 * Turns the running game into JSON: dump_state covers the world, the globals and what the recorder
 * collected, and dump_draws covers the canvas's current frame. Both only read their arguments and
 * build a fresh tree, moving finished parts into it. dump_state calls dump_entity for each living
 * entity. Enum values and font ids are written as names, and several optional values are left out
 * when unset, so a reader must treat those keys as optional.
 */
#include "runner/dump.h"

#include "core/globals.h"

namespace pr {

namespace {

// An id outside 0 to kFontCount - 1 becomes JSON null, which also keeps font_info from being asked
// for it.
nlohmann::json font_name(FontId f) {
  if (f < 0 || f >= kFontCount) return nullptr;
  return std::string(font_info(f).name);
}

const char* halign_name(HAlign h) {
  switch (h) {
    case HAlign::left: return "left";
    case HAlign::center: return "center";
    case HAlign::right: return "right";
  }
  // Reached only by a value outside the enumerators, which is then reported as "left".
  return "left";
}

const char* valign_name(VAlign v) {
  switch (v) {
    case VAlign::top: return "top";
    case VAlign::middle: return "middle";
    case VAlign::bottom: return "bottom";
  }
  return "top";
}

}  // namespace

nlohmann::json dump_entity(const Entity& e) {
  nlohmann::json o;
  o["id"] = e.id();
  o["kind"] = std::string(e.kind());
  o["x"] = e.x;
  o["y"] = e.y;
  o["depth"] = e.depth;
  o["sprite"] = sprite_dump_name(e.sprite);
  o["image_index"] = e.image_index;
  o["image_speed"] = e.image_speed;
  o["xscale"] = e.xscale;
  o["yscale"] = e.yscale;
  o["alpha"] = e.alpha;
  o["visible"] = e.visible;
  nlohmann::json timers = nlohmann::json::array();
  // Each timer keeps its slot, so the array index is the timer number. A negative time left
  // becomes null, while 0 is still written as 0.
  for (int n = 0; n < kTimers; ++n) {
    int64_t left = e.timer_left(n);
    if (left < 0)
      timers.push_back(nullptr);
    else
      timers.push_back(left);
  }
  o["timers"] = std::move(timers);
  nlohmann::json own = nlohmann::json::object();
  e.dump_fields(own);
  // The entity's own fields go in last and replace a common key of the same name. update throws on
  // anything but an object, hence the check.
  if (own.is_object()) o.update(own);
  return o;
}

nlohmann::json dump_state(const World& world, const Recorder& rec) {
  nlohmann::json d;
  d["frame"] = world.frame;
  nlohmann::json g = nlohmann::json::object();
  dump_globals(g);
  d["global"] = std::move(g);
  const View& v = world.view;
  d["view"] = {{"left", v.left}, {"top", v.top}, {"width", v.width}, {"height", v.height}};

  nlohmann::json entities = nlohmann::json::array();
  // Entities that are no longer alive may still be in the list; they are skipped, and the rest
  // keep the world's order.
  for (const auto& e : world.entities())
    if (e->alive()) entities.push_back(dump_entity(*e));
  d["entities"] = std::move(entities);

  nlohmann::json sounds = nlohmann::json::array();
  for (const auto& s : rec.sounds)
    sounds.push_back({{"name", s.name}, {"pitch", s.pitch}, {"gain", s.gain}, {"frame", s.frame}});
  d["sounds"] = std::move(sounds);

  d["urls"] = rec.urls;

  nlohmann::json posts = nlohmann::json::array();
  for (const auto& p : rec.posts)
    posts.push_back({{"picture", p.picture},
                     {"link", p.link},
                     {"name", p.name},
                     {"caption", p.caption},
                     {"description", p.description},
                     {"frame", p.frame}});
  d["posts"] = std::move(posts);

  nlohmann::json ads = nlohmann::json::array();
  for (const auto& a : rec.ads) {
    nlohmann::json o;
    o["call"] = a.call;
    // Arguments sit beside the fixed keys, so order decides a clash: one named "call" would
    // replace the call's name, while "frame" is written afterwards and wins.
    for (const auto& [k, v] : a.args) o[k] = v;
    if (!a.result.is_null()) o["result"] = a.result;
    o["frame"] = a.frame;
    ads.push_back(std::move(o));
  }
  d["ads"] = std::move(ads);

  d["log"] = rec.log;
  return d;
}

nlohmann::json dump_draws(const Canvas& canvas) {
  nlohmann::json out = nlohmann::json::array();
  for (const DrawCmd& c : canvas.frame()) {
    nlohmann::json o;
    switch (c.op) {
      case DrawOp::sprite:
      case DrawOp::sprite_part:
        // Both sprite operations share these fields; only a part adds the source rectangle below.
        o["op"] = c.op == DrawOp::sprite ? "sprite" : "sprite_part";
        o["sprite"] = sprite_dump_name(c.sprite);
        o["frame"] = c.frame;
        o["x"] = c.x;
        o["y"] = c.y;
        o["xscale"] = c.xscale;
        o["yscale"] = c.yscale;
        o["angle"] = c.angle;
        o["color"] = c.color;
        o["alpha"] = c.alpha;
        if (c.op == DrawOp::sprite_part) {
          o["left"] = c.left;
          o["top"] = c.top;
          o["width"] = c.width;
          o["height"] = c.height;
        }
        break;
      case DrawOp::text:
        o["op"] = "text";
        o["font"] = font_name(c.font);
        o["text"] = c.text;
        o["x"] = c.x;
        o["y"] = c.y;
        o["halign"] = halign_name(c.halign);
        o["valign"] = valign_name(c.valign);
        o["color"] = c.color;
        o["alpha"] = c.alpha;
        // Only text drawn wrapped carries its wrapping width and line separation.
        if (c.wrap_width != -1 || c.sep != -1) {
          // Either value being set writes both: a width of 200 with no separation gives "width"
          // 200 and "sep" -1.
          o["width"] = c.wrap_width;
          o["sep"] = c.sep;
        }
        // Only text drawn scaled carries its scales.
        if (c.xscale != 1 || c.yscale != 1) {
          o["xscale"] = c.xscale;
          o["yscale"] = c.yscale;
        }
        break;
      case DrawOp::rect:
        o["op"] = "rect";
        // A rectangle is given by two corners, so the command's x and y are its first one.
        o["x1"] = c.x;
        o["y1"] = c.y;
        o["x2"] = c.x2;
        o["y2"] = c.y2;
        o["color"] = c.color;
        o["alpha"] = c.alpha;
        break;
      case DrawOp::surface:
        o["op"] = "surface";
        o["surface"] = canvas.surface_name(c.surface);
        o["x"] = c.x;
        o["y"] = c.y;
        o["left"] = c.left;
        o["top"] = c.top;
        o["width"] = c.width;
        o["height"] = c.height;
        break;
      case DrawOp::particles:
        o["op"] = "particles";
        o["count"] = c.particle_count;
        break;
    }
    // A negative target adds no key; 0 is already a valid surface and gets its name.
    if (c.target >= 0) o["target"] = canvas.surface_name(c.target);
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace pr
