#include "platform/web/web_renderer.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/damage_rects.h"
#include "engine/draw_geometry.h"
#include "engine/particles.h"
#include "engine/table_text_metrics.h"
#include "engine/window_loop.h"

namespace pr {

namespace {

// The operations of the list, each its code followed by a fixed number of values. They are
// read by page/renderer.js, which must agree on the codes and the order of the values.
enum Op : int {
  kFrame = 1,       // width, height, clip x, y, w, h, damaged rectangles; then x, y, w, h of each
                    // (none: the whole output is drawn)
  kImage = 2,       // sprite (-1 the point), frame, raster w, h, source x, y, w, h,
                    // map a, b, c, d, e, f, tint, alpha, flags
  kText = 3,        // font, pixel size, text start, length, raster left, top, scale x, y, colour,
                    // alpha, raster width, height, pen start, baseline, glyphs; then per glyph
                    // its characters' start and count in the line and its pen's pixel
  kFill = 4,        // x, y, w, h, colour, alpha
  kImageBegin = 5,  // image, w, h: later operations draw into it, cleared
  kImageEnd = 6,    // back to the output
  kImageDraw = 7,   // image, source x, y, w, h, destination x, y, w, h, alpha
};
constexpr int kAdditive = 1, kSmooth = 2;

// Rasterized texts' lines are kept this many different texts at most, then forgotten.
constexpr size_t kMaxTextBlocks = 4000;
// The margin of pixels around a text line's raster in the page (renderer.js's TEXT_PAD).
constexpr double kTextPad = 2;
// What differs is redrawn in at most this many rectangles; a frame that differs in more than
// this share of the output is drawn whole: clipping to many pieces costs more than it saves.
constexpr size_t kMaxDamageRects = 12;
constexpr double kWholeShare = 0.6;

// The length of UTF-8 text in UTF-16 units, as the page's strings count.
size_t utf16_length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;  // outside the basic plane: a surrogate pair
  }
  return n;
}

EM_JS(void, js_draw_list, (const double* list, int count, const char* pool, int pool_bytes), {
  PebbleRenderer.draw(HEAPF64, list >> 3, count, HEAPU8, pool, pool_bytes);
});

EM_JS(int, js_screenshot_list,
      (const double* list, int count, const char* pool, int pool_bytes, int w, int h,
       const char* file, char* error, int error_size),
      {
        const why = PebbleRenderer.screenshot(HEAPF64, list >> 3, count, HEAPU8, pool,
                                              pool_bytes, w, h, UTF8ToString(file), FS);
        if (!why) return 1;
        stringToUTF8(why, error, error_size);
        return 0;
      });

}  // namespace

struct WebRenderer::State {
  explicit State(TextMetrics& t) : text(t) {}

  // A text after line breaking, and each line's measured width.
  struct TextBlock {
    std::vector<std::string> lines;
    std::vector<double> widths;
    // Where the desktop draws each line's glyphs at the pixel size last drawn.
    int layout_pixels = 0;
    std::vector<LineLayout> layouts;
  };
  // What the page's copy of an off-screen image holds.
  struct Image {
    unsigned version = 0;
    int w = 0, h = 0;
    bool drawn = false;
  };

  TextMetrics& text;
  std::unordered_map<std::string, TextBlock> blocks;
  // The game's fonts at the pixel sizes drawn, by font and pixels.
  std::map<std::pair<FontId, int>, std::unique_ptr<ScaledFont>> scaled_fonts;
  std::vector<Image> images;
  double scale = 0;
  // The list being built: off-screen images' updates, then the frame; and the last frame sent.
  std::vector<double> list, frame_list, last_list;
  std::string pool, frame_pool, last_pool;
  size_t pool_units = 0, frame_pool_units = 0;
  bool last_valid = false;
  // Each operation of the frame: where it starts in frame_list, its text in frame_pool, and
  // the output pixels it may touch; the same of the last frame sent.
  struct Mark {
    size_t start = 0, text_begin = 0, text_end = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  std::vector<Mark> marks, last_marks;

  std::vector<double>* out = &list;
  std::string* out_pool = &pool;
  size_t* out_units = &pool_units;

  void put(std::initializer_list<double> v) { out->insert(out->end(), v); }

  // Notes that a frame operation touching the box x0..x1, y0..y1 starts here (operations
  // into off-screen images are not marked: an image that changed redraws the whole frame).
  void mark(double x0, double y0, double x1, double y1) {
    if (out != &frame_list) return;
    marks.push_back({frame_list.size(), frame_pool.size(), frame_pool.size(), x0, y0, x1, y1});
  }

  TextBlock& block(FontId font, const std::string& str, double wrap) {
    std::string key = std::to_string(font) + '\x1f' + std::to_string(wrap) + '\x1f' + str;
    auto it = blocks.find(key);
    if (it != blocks.end()) return it->second;
    if (blocks.size() >= kMaxTextBlocks) blocks.clear();
    TextBlock b;
    b.lines = text.lines(font, str, wrap);
    for (const std::string& l : b.lines) b.widths.push_back(text.width(font, l));
    return blocks.emplace(std::move(key), std::move(b)).first->second;
  }

  void image(SpriteId sprite, int frame, int w, int h, const IRect& src, const Affine& a,
             Color color, double alpha, int flags) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (double u : {static_cast<double>(src.x), static_cast<double>(src.x + src.w)})
      for (double v : {static_cast<double>(src.y), static_cast<double>(src.y + src.h)}) {
        const double x = a.exx * u + a.eyx * v + a.ox, y = a.exy * u + a.eyy * v + a.oy;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    // Filtering reads a pixel beyond the edges.
    mark(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    put({kImage, static_cast<double>(sprite), static_cast<double>(frame), static_cast<double>(w),
         static_cast<double>(h), static_cast<double>(src.x), static_cast<double>(src.y),
         static_cast<double>(src.w), static_cast<double>(src.h), a.exx, a.exy, a.eyx, a.eyy, a.ox,
         a.oy, static_cast<double>(color), level(alpha) / 255.0, static_cast<double>(flags)});
  }

  void sprite(SpriteId s, int frame, double x, double y, double xs, double ys, double angle,
              Color color, double alpha, bool additive, const ViewMapping& m) {
    SpriteRaster r;
    if (alpha <= 0 || !sprite_raster(s, frame, xs, ys, m.s, r)) return;
    SpriteGeometry g = place_geometry(sprite_info(s), r.w, r.h, x, y, xs, ys, angle, m);
    // Edges on whole pixels, as the desktop's screenshots have them: pictures that meet (a
    // bar's stretched middle and its caps) leave no seam.
    g.dst = whole_pixels(g.dst, &g.center);
    image(s, r.frame, r.w, r.h, IRect{0, 0, r.w, r.h}, place_texture(r.w, r.h, g), color, alpha,
          (additive ? kAdditive : 0) | (g.nearest ? 0 : kSmooth));
  }

  void sprite_part(const DrawCmd& c, const ViewMapping& m) {
    PartGeometry g;
    if (!place_sprite_part(c, m, g)) return;
    g.dst = whole_pixels(g.dst);
    image(c.sprite, g.raster.frame, g.raster.w, g.raster.h, g.src, place_part_texture(g),
          c.color, c.alpha, g.nearest ? 0 : kSmooth);
  }

  const ScaledFont& scaled_font(FontId font, int px) {
    auto& f = scaled_fonts[{font, px}];
    if (!f) {
      const TextMetricTables& t = text_metric_tables();
      const SizedFont* sized = find_sized_font(t, font_info(font).file,
                                               static_cast<int>(std::lround(font_info(font).size)));
      f = std::make_unique<ScaledFont>(*sized->file_tables, font_info(font).file, px);
    }
    return *f;
  }

  // Each line as the desktop's raster: its glyphs placed as SDL_ttf places them at the pixel
  // size, the raster centred in the line's box and moved to whole pixels as the desktop's
  // screenshots move it, so the page's text stands where the desktop's does, glyph by glyph.
  void text_lines(const DrawCmd& c, const ViewMapping& m) {
    if (c.text.empty() || c.font < 0 || c.font >= kFontCount || c.alpha <= 0) return;
    TextBlock& b = block(c.font, c.text, c.wrap_width);
    TextBlockGeometry g = place_text_block(c, text.line_height(c.font), b.lines.size());
    const int px = raster_pixels(font_info(c.font).size * scale);
    const RasterLines raster = raster_lines(text_metric_tables(), c.font, px);
    if (b.layout_pixels != px) {
      const SizedFont& font = scaled_font(c.font, px).sized();
      b.layouts.clear();
      for (const std::string& l : b.lines) b.layouts.push_back(layout_line(text_metric_tables(), font, l));
      b.layout_pixels = px;
    }
    for (size_t i = 0; i < b.lines.size(); ++i) {
      if (b.lines[i].empty()) continue;
      const LineLayout& l = b.layouts[i];
      FRect box = whole_pixels(place_text_line(c, m, g, i, b.widths[i], l.width, raster.height));
      size_t units = utf16_length(b.lines[i]);
      const double ax = std::fabs(c.xscale), ay = std::fabs(c.yscale);
      mark(box.x - kTextPad * ax, box.y - kTextPad * ay, box.x + (l.width + kTextPad) * ax,
           box.y + (raster.height + kTextPad) * ay);
      put({kText, static_cast<double>(c.font), static_cast<double>(px),
           static_cast<double>(*out_units), static_cast<double>(units), box.x, box.y,
           std::fabs(c.xscale), std::fabs(c.yscale), static_cast<double>(c.color),
           level(c.alpha) / 255.0, static_cast<double>(l.width), static_cast<double>(raster.height),
           static_cast<double>(l.xstart), static_cast<double>(raster.ascent),
           static_cast<double>(l.glyphs.size())});
      for (const GlyphPlace& p : l.glyphs)
        put({static_cast<double>(p.first), static_cast<double>(p.count), static_cast<double>(p.x)});
      *out_pool += b.lines[i];
      *out_units += units;
      if (out == &frame_list) marks.back().text_end = frame_pool.size();
    }
  }

  void rect(const DrawCmd& c, const ViewMapping& m) {
    if (c.alpha <= 0) return;
    FRect r = whole_pixels(place_rect(c, m));
    mark(r.x, r.y, r.x + r.w, r.y + r.h);
    put({kFill, r.x, r.y, r.w, r.h, static_cast<double>(c.color), level(c.alpha) / 255.0});
  }

  void particles(const DrawCmd& c, const ViewMapping& m) {
    if (!c.particles) return;
    for (const ParticleView& p : c.particles->particles) {
      if (p.sprite >= 0) {
        sprite(p.sprite, 0, p.x, p.y, p.size * p.xscale, p.size * p.yscale, p.angle, p.color,
               p.alpha, p.additive, m);
        continue;
      }
      if (p.size <= 0 || p.alpha <= 0) continue;
      DRect d = place_point(p, m);
      FRect dst = whole_pixels(FRect{static_cast<float>(d.x), static_cast<float>(d.y),
                                     static_cast<float>(d.w), static_cast<float>(d.h)});
      image(-1, 0, kPointPixels, kPointPixels, IRect{0, 0, kPointPixels, kPointPixels},
            place_texture(kPointPixels, kPointPixels, dst, false, false), p.color, p.alpha,
            (p.additive ? kAdditive : 0) | kSmooth);
    }
  }

  void surface(const Canvas& canvas, const DrawCmd& c, const ViewMapping& m) {
    if (!canvas.surface_exists(c.surface) || c.surface >= static_cast<int>(images.size())) return;
    const Image& im = images[c.surface];
    if (!im.drawn) return;
    ImagePart part;
    if (!place_image_part(c, canvas.surfaces()[c.surface], im.w, im.h, m, part)) return;
    FRect d = whole_pixels(part.dst);
    mark(d.x - 1, d.y - 1, d.x + d.w + 1, d.y + d.h + 1);
    put({kImageDraw, static_cast<double>(c.surface), static_cast<double>(part.src.x),
         static_cast<double>(part.src.y), static_cast<double>(part.src.w),
         static_cast<double>(part.src.h), d.x, d.y, d.w, d.h, level(c.alpha) / 255.0});
  }

  void cmd(const Canvas& canvas, const DrawCmd& c, const ViewMapping& m) {
    switch (c.op) {
      case DrawOp::sprite:
        sprite(c.sprite, c.frame, c.x, c.y, c.xscale, c.yscale, c.angle, c.color, c.alpha, false,
               m);
        break;
      case DrawOp::sprite_part: sprite_part(c, m); break;
      case DrawOp::text: text_lines(c, m); break;
      case DrawOp::rect: rect(c, m); break;
      case DrawOp::surface: surface(canvas, c, m); break;
      case DrawOp::particles: particles(c, m); break;
    }
  }

  // Puts an off-screen image's content into the list when the page's copy is out of date (or
  // always, for a screenshot's own copies), the images it draws first.
  void update_image(const Canvas& canvas, int id, bool always, std::vector<char>& busy) {
    const auto& surfaces = canvas.surfaces();
    if (images.size() < surfaces.size()) images.resize(surfaces.size());
    if (busy.size() < surfaces.size()) busy.resize(surfaces.size(), 0);
    const Surface& su = surfaces[id];
    Image& im = images[id];
    if (!su.exists) {
      im = Image{};
      return;
    }
    int w = image_pixels(su.width, scale), h = image_pixels(su.height, scale);
    if (busy[id]) return;  // an image drawn into itself shows what it had
    if (!always && im.drawn && im.version == su.version && im.w == w && im.h == h) return;
    busy[id] = 1;
    for (const DrawCmd& c : su.content)
      if (c.op == DrawOp::surface && canvas.surface_exists(c.surface) && c.surface != id)
        update_image(canvas, c.surface, always, busy);
    im.w = w;
    im.h = h;
    put({kImageBegin, static_cast<double>(id), static_cast<double>(w), static_cast<double>(h)});
    ViewMapping inside = map_image(scale);
    for (const DrawCmd& c : su.content) cmd(canvas, c, inside);
    put({kImageEnd});
    im.version = su.version;
    im.drawn = true;
  }

  // Builds the whole frame: the images' updates into list/pool, the frame into frame_list and
  // frame_pool. False when the output or the view is empty.
  bool build(const Canvas& canvas, const View& view, int out_w, int out_h, bool always) {
    list.clear();
    pool.clear();
    pool_units = 0;
    frame_list.clear();
    frame_pool.clear();
    frame_pool_units = 0;
    marks.clear();
    if (out_w <= 0 || out_h <= 0 || view.width <= 0 || view.height <= 0) return false;
    Placement placement = place_view(view, out_w, out_h);
    scale = placement.scale;
    ViewMapping m = map_view(placement, view);
    std::vector<char> busy;
    out = &list;
    out_pool = &pool;
    out_units = &pool_units;
    const auto& surfaces = canvas.surfaces();
    for (const DrawCmd& c : canvas.frame())
      if (c.target < 0 && c.op == DrawOp::surface && c.surface >= 0 &&
          c.surface < static_cast<int>(surfaces.size()))
        update_image(canvas, c.surface, always, busy);
    // The image texts' pool goes first; the frame's texts count on from its end.
    out = &frame_list;
    out_pool = &frame_pool;
    out_units = &frame_pool_units;
    frame_pool_units = pool_units;
    IRect clip = view_clip(m, view);
    put({kFrame, static_cast<double>(out_w), static_cast<double>(out_h),
         static_cast<double>(clip.x), static_cast<double>(clip.y), static_cast<double>(clip.w),
         static_cast<double>(clip.h), 0});
    for (const DrawCmd& c : canvas.frame())
      if (c.target < 0) cmd(canvas, c, m);
    return true;
  }

  // Whether operation i of this frame draws exactly what operation i of the last one drew:
  // the same numbers (a text's place in the pool aside) and the same text.
  bool same_op(size_t i) const {
    const Mark &a = marks[i], &b = last_marks[i];
    const size_t a_end = i + 1 < marks.size() ? marks[i + 1].start : frame_list.size();
    const size_t b_end = i + 1 < last_marks.size() ? last_marks[i + 1].start : last_list.size();
    if (a_end - a.start != b_end - b.start) return false;
    const bool text = frame_list[a.start] == static_cast<double>(kText);
    for (size_t k = 0; k < a_end - a.start; ++k)
      if (!(text && k == 3) && frame_list[a.start + k] != last_list[b.start + k]) return false;
    return frame_pool.compare(a.text_begin, a.text_end - a.text_begin, last_pool, b.text_begin,
                              b.text_end - b.text_begin) == 0;
  }

  // The rectangles of the output where this frame differs from the last one sent (each
  // differing operation's old and new boxes, merged where they overlap); empty when the whole
  // frame must be drawn: no last frame, another output or view, another sequence of
  // operations, or most of the output changed.
  std::vector<IRect> damage(int out_w, int out_h) const {
    const size_t header = 8;
    if (!last_valid || marks.size() != last_marks.size() || last_list.size() < header ||
        !std::equal(frame_list.begin(), frame_list.begin() + header, last_list.begin()))
      return {};
    std::vector<IRect> rects;
    auto add = [&](const Mark& m) {
      const int x0 = std::max(0, static_cast<int>(std::floor(m.x0)));
      const int y0 = std::max(0, static_cast<int>(std::floor(m.y0)));
      const int x1 = std::min(out_w, static_cast<int>(std::ceil(m.x1)));
      const int y1 = std::min(out_h, static_cast<int>(std::ceil(m.y1)));
      if (x0 < x1 && y0 < y1) rects.push_back({x0, y0, x1 - x0, y1 - y0});
    };
    for (size_t i = 0; i < marks.size(); ++i)
      if (!same_op(i)) {
        add(marks[i]);
        add(last_marks[i]);
      }
    // Clustered and merged as the window merges its own: at most kMaxDamageRects, none
    // overlapping.
    rects = merge_boxes(std::move(rects), static_cast<int>(kMaxDamageRects));
    double area = 0;
    for (const IRect& r : rects) area += static_cast<double>(r.w) * r.h;
    if (area > kWholeShare * out_w * out_h) return {};
    if (rects.empty()) rects.push_back({0, 0, 0, 0});  // same pixels, other numbers
    return rects;
  }

  // The images' updates and the frame as one list and one pool, the frame drawn only where
  // damage says (all of it when damage is empty).
  void join(const std::vector<IRect>& damage) {
    list.insert(list.end(), frame_list.begin(), frame_list.begin() + 7);
    list.push_back(static_cast<double>(damage.size()));
    for (const IRect& r : damage)
      list.insert(list.end(), {static_cast<double>(r.x), static_cast<double>(r.y),
                               static_cast<double>(r.w), static_cast<double>(r.h)});
    list.insert(list.end(), frame_list.begin() + 8, frame_list.end());
    pool += frame_pool;
  }
};

WebRenderer::WebRenderer(TextMetrics& text) : state_(std::make_unique<State>(text)) {}
WebRenderer::~WebRenderer() = default;

bool WebRenderer::draw(const Canvas& canvas, const View& view, int out_w, int out_h) {
  State& st = *state_;
  if (!st.build(canvas, view, out_w, out_h, false)) return false;
  // The frame's texts are compared with their offsets from the frame's own start, so an image
  // update before them does not make an unchanged frame look changed.
  const bool same = st.list.empty() && st.last_valid && st.frame_list == st.last_list &&
                    st.frame_pool == st.last_pool;
  if (same) return false;
  // An image that changed may show anywhere: the whole frame is drawn.
  const std::vector<IRect> damage =
      st.list.empty() ? st.damage(out_w, out_h) : std::vector<IRect>{};
  st.last_list = st.frame_list;
  st.last_pool = st.frame_pool;
  st.last_marks = st.marks;
  st.last_valid = st.list.empty();  // text offsets counted past images' texts compare unlike
  st.join(damage);
  js_draw_list(st.list.data(), static_cast<int>(st.list.size()), st.pool.data(),
               static_cast<int>(st.pool.size()));
  return true;
}

void WebRenderer::reset(Canvas& canvas) {
  State& st = *state_;
  st.images.clear();
  st.last_valid = false;
  canvas.lose_surfaces();
}

void WebRenderer::redraw() { state_->last_valid = false; }

bool WebRenderer::screenshot(const Canvas& canvas, const View& view, int width, int height,
                             const std::string& file, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "bad screenshot size";
    return false;
  }
  State& st = *state_;
  // The screenshot draws its own copies of the images at its own size; the page's copies and
  // what they were drawn at stay as they are.
  std::vector<State::Image> kept = st.images;
  const double kept_scale = st.scale;
  st.images.assign(st.images.size(), State::Image{});
  bool built = st.build(canvas, view, width, height, true);
  st.images = std::move(kept);
  st.scale = kept_scale;
  if (!built) {
    error = "nothing to draw";
    return false;
  }
  st.join({});
  char why[512] = {};
  bool ok = js_screenshot_list(st.list.data(), static_cast<int>(st.list.size()), st.pool.data(),
                               static_cast<int>(st.pool.size()), width, height, file.c_str(), why,
                               sizeof why) != 0;
  if (!ok) error = why[0] ? why : "the page could not draw the screenshot";
  return ok;
}

std::string web_art_manifest() {
  std::string j = "{\"sprites\":[";
  for (SpriteId s = 0; s < kSpriteCount; ++s) {
    if (s) j += ',';
    j += "[\"" + std::string(sprite_info(s).name) + "\"," + std::to_string(sprite_info(s).frames) +
         "]";
  }
  j += "],\"fonts\":[";
  for (FontId f = 0; f < kFontCount; ++f) {
    std::string file(font_info(f).file);
    if (auto slash = file.rfind('/'); slash != std::string::npos) file = file.substr(slash + 1);
    if (f) j += ',';
    j += "\"" + file + "\"";
  }
  j += "],\"point\":[";
  for (int y = 0; y < kPointPixels; ++y)
    for (int x = 0; x < kPointPixels; ++x) {
      if (x || y) j += ',';
      j += std::to_string(point_alpha(x, y));
    }
  j += "]," + std::string("\"point_size\":") + std::to_string(kPointPixels) + "}";
  return j;
}

}  // namespace pr
