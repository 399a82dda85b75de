#include "platform/sdl/renderer_state.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstring>

namespace pr {

namespace {

// Rasterized texts not drawn for this many frames are dropped (checked as often): counters
// change all the time and their old numbers rarely come back.
constexpr int64_t kTextUnusedFrames = 10;
// How often (in frames) the heap's free pages go back to the system after textures came or
// went: rasters, decoded files and rendered lines are large and short-lived.
constexpr int64_t kTrimFrames = 60;
// Sprites are drawn as rectangles made of cells this many raster pixels wide that hold
// everything visible: fewer pixels than the whole frame, few enough rectangles.
constexpr int kCoverCell = 32;
// Textures made per frame of the pictures the raster worker finished: each copies its pixels.
constexpr int kPreparedPerFrame = 2;
// A picture whose solid cells hold at least this many pixels draws them without blending, which
// a software OpenGL does several times faster; below it the extra draw costs more than it saves.
constexpr int kSolidPixels = 128 * 128;
// Mesa's software OpenGL (llvmpipe) starts one drawing thread per core. Every thread costs
// time whenever a frame is drawn, even a small part of one; fewer threads take longer over a
// whole frame. Measured at 540x960 (docs/desktop.md): 8 keep the 99th percentile of a
// fast-tapping frame, gnomes swinging too, under 16 ms at about the least CPU, where 6 let it
// pass 16 ms and 12 or more cost more CPU without a shorter 99th percentile.
constexpr int kDrawingThreads = 8;
// An off-screen image not shown for this many frames gives its texture back.
constexpr int64_t kIdleTargetFrames = 60;
// A pair not shown for this many frames (the light stands still, another screen shows) gives
// its memory back; it is made again when the picture fades again.
constexpr int64_t kFadeUnusedFrames = 150;
// A composition not drawn for this many frames gives its memory back.
constexpr int64_t kZoomUnusedFrames = 150;

SDL_FRect sdl_rect(const FRect& r) { return SDL_FRect{r.x, r.y, r.w, r.h}; }
FRect frect(const SDL_FRect& r) { return FRect{r.x, r.y, r.w, r.h}; }

// A texture of the part r of the image (all of it by default).
SDL_Texture* upload(SDL_Renderer* sdl, const Image& img, PixelRect r = {}) {
  if (r.w <= 0 || r.h <= 0) r = PixelRect{0, 0, img.width, img.height};
  SDL_Texture* tex =
      SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, r.w, r.h);
  if (!tex) return nullptr;
  SDL_UpdateTexture(tex, nullptr, &img.pixels[static_cast<size_t>(r.y) * img.width + r.x],
                    img.width * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  return tex;
}

// The platform's point particle: a white dot whose alpha falls off softly to its edge.
Image point_image() {
  Image img;
  img.width = img.height = kPointPixels;
  img.pixels.resize(kPointPixels * kPointPixels);
  for (int y = 0; y < kPointPixels; ++y)
    for (int x = 0; x < kPointPixels; ++x)
      img.pixels[y * kPointPixels + x] =
          (static_cast<uint32_t>(point_alpha(x, y)) << 24) | 0xFFFFFFu;
  return img;
}

// The picture with its colour multiplied by its alpha; drawn additively it keeps no alpha, so
// that blending it as premultiplied colour adds it to what is behind.
Image premultiply(const Image& img, bool additive) {
  Image out = img;
  for (uint32_t& p : out.pixels) {
    uint32_t a = p >> 24;
    auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
    p = (additive ? 0 : a << 24) | channel(16) | channel(8) | channel(0);
  }
  return out;
}

}  // namespace

Renderer::State::State(SDL_Renderer* r, TextMetrics& t, SpriteRasters& ras)
    : sdl(r), text(t), rasters(ras) {
  SDL_RendererInfo info{};
  // SDL's software renderer samples triangles without filtering: it gets whole copies.
  if (SDL_GetRendererInfo(sdl, &info) == 0 && info.name)
    pieces = std::strcmp(info.name, "software") != 0;
  if (pieces && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0) drawing = Drawing::kept_parts;
  worker = std::make_unique<RasterWorker>(rasters.asset_dir(), rasters.cache_dir(), pieces,
                                          kCoverCell);
}

Renderer::State::~State() {
  drop_sprites_and_text();
  drop_targets();
  drop_screen();
  free_retired();
}

uint64_t Renderer::State::serial_of(SDL_Texture* tex) {
  auto [it, added] = serials.try_emplace(tex, 0);
  if (added) it->second = ++next_serial;
  return it->second;
}

void Renderer::State::destroy(SDL_Texture* tex) {
  serials.erase(tex);
  if (recording) retired.push_back(tex);
  else SDL_DestroyTexture(tex);
}

void Renderer::State::free_retired() {
  for (SDL_Texture* t : retired) SDL_DestroyTexture(t);
  retired.clear();
}

void Renderer::State::drop_zoom(Zoom& z) {
  if (z.tex) destroy(z.tex);
  if (z.target) destroy(z.target);
  z = Zoom{};
}

void Renderer::State::drop_screen() {
  if (screen) destroy(screen);
  screen = nullptr;
  for (Under& u : unders) destroy(u.tex);
  unders.clear();
  last_rects.clear();
  for (Fade& f : fades) destroy(f.blended);
  drop_zoom(zoom);
  drop_zoom(next);
  fades.clear();
  last_fading.clear();
  screen_valid = false;
  last_valid = false;
}

void Renderer::State::drop_sprites_and_text() {
  if (worker) worker->forget();
  for (auto& [key, t] : sprites)
    if (t.tex && !t.shared) destroy(t.tex);
  sprites.clear();
  same_pixels.clear();
  for (auto& [key, block] : texts)
    for (auto& l : block.lines)
      if (l.tex) destroy(l.tex);
  texts.clear();
  for (auto& f : fonts) {
    if (f && shared_fonts) shared_fonts->release(f);
    else if (f) TTF_CloseFont(f);
    f = nullptr;
  }
  if (point) destroy(point);
  point = nullptr;
  if (sheet) destroy(sheet);
  sheet = nullptr;
  sheet_pictures.clear();
}

void Renderer::State::drop_target(size_t i) {
  if (targets[i].tex) {
    destroy(targets[i].tex);
    made_textures = true;  // its pixels go back to the system with the next trim
  }
  targets[i] = Target{};
}

void Renderer::State::drop_targets() {
  for (size_t i = 0; i < targets.size(); ++i) drop_target(i);
}

const Renderer::State::SpriteTex* Renderer::State::sprite_texture(SpriteId sprite, int frame, int w,
                                                                  int h) {
  auto key = std::make_tuple(sprite, frame, w, h);
  auto it = sprites.find(key);
  if (it == sprites.end()) {
    PreparedRaster p;
    if (!worker->take(key, p))
      p = prepare_raster(rasters.take(sprite, frame, w, h), sprite, pieces, kCoverCell);
    it = add_sprite(key, std::move(p));
  }
  return it->second.tex ? &it->second : nullptr;
}

std::map<std::tuple<int, int, int, int>, Renderer::State::SpriteTex>::iterator
Renderer::State::add_sprite(const std::tuple<int, int, int, int>& key, PreparedRaster p) {
  const Image& img = p.img;
  const auto look = std::make_tuple(std::get<0>(key), img.width, img.height, p.hash);
  if (auto same = same_pixels.find(look); same != same_pixels.end()) {
    auto first = sprites.find(same->second);
    if (first != sprites.end() && first->second.tex) {
      SpriteTex t = first->second;
      t.shared = true;
      return sprites.emplace(key, std::move(t)).first;
    }
  }
  same_pixels.emplace(look, key);
  SpriteTex t{nullptr, img.width, img.height, p.opaque, {}, {}, p.part};
  // Drawn by its cover, a picture needs no texture for the empty margins around it. An
  // animation's frame holds just the pixels that show and a ring of clear ones around them,
  // all that filtering reads, and its cover's cells are drawn only as far as that. Drawn at
  // the raster's own size, as it nearly always is, that changes no pixel; scaled (while the
  // scene zooms) a pixel here and there may round one step apart, the triangles being
  // others.
  if (pieces) {
    int solid_pixels = 0;
    for (const PixelRect& r : p.split.solid) solid_pixels += r.w * r.h;
    if (!t.opaque && solid_pixels >= kSolidPixels) {
      t.solid = std::move(p.split.solid);
      t.cover = std::move(p.split.rest);
    } else {
      t.cover = std::move(p.split.visible);
    }
  }
  t.tex = upload(sdl, img, t.part);
  made_textures = true;
  return sprites.emplace(key, std::move(t)).first;
}

void Renderer::State::prepare(const Canvas& canvas, const Mapping& m) {
  for (const DrawCmd& c : canvas.prepared()) {
    SpriteRaster r;
    if (!sprite_raster(c.sprite, c.frame, c.xscale, c.yscale, m.s, r)) continue;
    auto key = std::make_tuple(c.sprite, r.frame, r.w, r.h);
    if (!sprites.count(key)) worker->want(key);
  }
  RasterWorker::Key key;
  PreparedRaster p;
  for (int n = 0; n < kPreparedPerFrame && worker->take_any(key, p); ++n)
    if (!sprites.count(key)) add_sprite(key, std::move(p));
}

bool Renderer::State::place_sprite(SpriteId sprite, int frame, double x, double y, double xs,
                                   double ys, double angle, const Mapping& m, SpritePlace& p) {
  SpriteRaster r;
  if (!sprite_raster(sprite, frame, xs, ys, m.s, r)) return false;
  p.t = sprite_texture(sprite, r.frame, r.w, r.h);
  if (!p.t) return false;
  p.g = place_geometry(sprite_info(sprite), r.w, r.h, x, y, xs, ys, angle, m);
  return true;
}

std::vector<FRect> Renderer::State::visible_rects(const SpritePlace& p) {
  const FRect& d = p.g.dst;
  auto wider = [](FRect r) { return FRect{r.x - 1, r.y - 1, r.w + 2, r.h + 2}; };
  if (p.g.angle != 0 || p.g.flip_x || p.g.flip_y || (p.t->cover.empty() && p.t->solid.empty()))
    return {wider(d)};
  const float sx = d.w / static_cast<float>(p.t->w), sy = d.h / static_cast<float>(p.t->h);
  std::vector<FRect> out;
  for (const auto* cells : {&p.t->cover, &p.t->solid})
    for (const PixelRect& r : *cells)
      out.push_back(wider(FRect{d.x + r.x * sx, d.y + r.y * sy, r.w * sx, r.h * sy}));
  return out;
}

bool Renderer::State::paints_over(const DrawCmd& c, const Mapping& m, const SDL_Rect& area) {
  SpritePlace p;
  if (c.op != DrawOp::sprite || c.angle != 0 || level(c.alpha) != 255 ||
      !place_sprite(c.sprite, c.frame, c.x, c.y, c.xscale, c.yscale, 0, m, p) || !p.t->opaque)
    return false;
  const FRect& d = p.g.dst;
  return d.x <= area.x && d.y <= area.y && d.x + d.w >= area.x + area.w &&
         d.y + d.h >= area.y + area.h;
}

void Renderer::State::set_sprite_look(const SpriteTex& t, Color color, double alpha, bool additive,
                     bool nearest) {
  SDL_BlendMode blend = additive                      ? SDL_BLENDMODE_ADD
                        : t.opaque && level(alpha) == 255 ? SDL_BLENDMODE_NONE
                                                      : SDL_BLENDMODE_BLEND;
  set_look(t.tex, color, alpha, blend);
  set_scale_mode(t.tex, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

void Renderer::State::set_scale_mode(SDL_Texture* tex, SDL_ScaleMode mode) {
  SDL_ScaleMode now;
  if (SDL_GetTextureScaleMode(tex, &now) == 0 && now == mode) return;
  SDL_RenderFlush(sdl);
  SDL_SetTextureScaleMode(tex, mode);
}

void Renderer::State::draw_pieces(const SpriteTex& t, const SDL_Rect& src, const Affine& a,
                                  Color color, double alpha) {
  SDL_BlendMode blend;
  SDL_GetTextureBlendMode(t.tex, &blend);
  // Solid cells drawn at full alpha replace what is behind them: the same pixels as blending.
  if (!t.solid.empty() && blend == SDL_BLENDMODE_BLEND && level(alpha) == 255) {
    SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_NONE);
    draw_rects(t, t.solid, src, a, color, alpha);
    SDL_SetTextureBlendMode(t.tex, blend);
    draw_rects(t, t.cover, src, a, color, alpha);
    return;
  }
  draw_rects(t, t.cover, src, a, color, alpha);
  draw_rects(t, t.solid, src, a, color, alpha);
}

void Renderer::State::draw_rects(const SpriteTex& t, const std::vector<PixelRect>& rects,
                                 const SDL_Rect& src, const Affine& a, Color color, double alpha) {
  SDL_Color look{static_cast<Uint8>(color_red(color)), static_cast<Uint8>(color_green(color)),
                 static_cast<Uint8>(color_blue(color)), level(alpha)};
  vertices.clear();
  indices.clear();
  // Only within the texture's part: the cells reach past it only where nothing shows.
  const int left = std::max(src.x, t.part.x), right = std::min(src.x + src.w, t.part.x + t.part.w);
  const int top = std::max(src.y, t.part.y), bottom = std::min(src.y + src.h, t.part.y + t.part.h);
  for (const PixelRect& r : rects) {
    int x0 = std::max(r.x, left), x1 = std::min(r.x + r.w, right);
    int y0 = std::max(r.y, top), y1 = std::min(r.y + r.h, bottom);
    if (x0 < x1 && y0 < y1)
      add_quad(a, PixelRect{x0, y0, x1 - x0, y1 - y0}, look, t.part.x, t.part.y, t.part.w,
               t.part.h);
  }
  send_geometry(t.tex);
}

void Renderer::State::add_quad(const Affine& a, const PixelRect& r, SDL_Color look, int origin_x,
                               int origin_y, int tex_w, int tex_h) {
  int first = static_cast<int>(vertices.size());
  for (auto [u, v] :
       {std::pair{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}})
    vertices.push_back(SDL_Vertex{{static_cast<float>(a.ox + u * a.exx + v * a.eyx),
                                   static_cast<float>(a.oy + u * a.exy + v * a.eyy)},
                                  look,
                                  {static_cast<float>(u - origin_x) / tex_w,
                                   static_cast<float>(v - origin_y) / tex_h}});
  for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(first + i);
}

void Renderer::State::send_geometry(SDL_Texture* tex) {
  if (vertices.empty()) return;
  if (recording) {
    recording->add(texture_draw(tex, DrawRecord::Kind::geometry), vertices.data(),
                   static_cast<int>(vertices.size()), indices.data(),
                   static_cast<int>(indices.size()));
    return;
  }
  SDL_RenderGeometry(sdl, tex, vertices.data(), static_cast<int>(vertices.size()),
                     indices.data(), static_cast<int>(indices.size()));
}

DrawRecord Renderer::State::texture_draw(SDL_Texture* tex, DrawRecord::Kind kind) {
  DrawRecord d;
  d.kind = kind;
  d.tex = tex;
  d.texture = serial_of(tex);
  SDL_GetTextureColorMod(tex, &d.color.r, &d.color.g, &d.color.b);
  SDL_GetTextureAlphaMod(tex, &d.color.a);
  SDL_GetTextureBlendMode(tex, &d.blend);
  SDL_GetTextureScaleMode(tex, &d.scale);
  return d;
}

void Renderer::State::replay(const FrameRecord& f, const DrawRecord& d) {
  if (d.kind == DrawRecord::Kind::fill) {
    SDL_SetRenderDrawBlendMode(sdl, d.blend);
    SDL_SetRenderDrawColor(sdl, d.color.r, d.color.g, d.color.b, d.color.a);
    SDL_RenderFillRectF(sdl, &d.dst);
    return;
  }
  SDL_SetTextureColorMod(d.tex, d.color.r, d.color.g, d.color.b);
  SDL_SetTextureAlphaMod(d.tex, d.color.a);
  SDL_SetTextureBlendMode(d.tex, d.blend);
  set_scale_mode(d.tex, d.scale);
  if (d.kind == DrawRecord::Kind::geometry) {
    SDL_RenderGeometry(sdl, d.tex, &f.vertices[d.first_vertex], static_cast<int>(d.vertices),
                       &f.indices[d.first_index], static_cast<int>(d.indices));
  } else if (d.angle == 0 && d.flip == SDL_FLIP_NONE) {
    SDL_RenderCopyF(sdl, d.tex, d.has_src ? &d.src : nullptr, &d.dst);
  } else {
    SDL_RenderCopyExF(sdl, d.tex, d.has_src ? &d.src : nullptr, &d.dst, d.angle, &d.center,
                      static_cast<SDL_RendererFlip>(d.flip));
  }
}

SDL_FRect Renderer::State::whole(const SDL_FRect& r, SDL_FPoint* center) const {
  if (pieces) return r;
  FPoint c = center ? FPoint{center->x, center->y} : FPoint{};
  SDL_FRect out = sdl_rect(whole_pixels(frect(r), &c));
  if (center) *center = SDL_FPoint{c.x, c.y};
  return out;
}

void Renderer::State::copy(SDL_Texture* tex, const SDL_Rect* src, SDL_FRect dst, double angle,
          SDL_FPoint center, bool flip_x, bool flip_y) {
  dst = whole(dst, &center);
  int flip = (flip_x ? SDL_FLIP_HORIZONTAL : 0) | (flip_y ? SDL_FLIP_VERTICAL : 0);
  if (recording) {
    DrawRecord d = texture_draw(tex, DrawRecord::Kind::copy);
    d.has_src = src != nullptr;
    if (src) d.src = *src;
    d.dst = dst;
    d.angle = angle;
    d.center = center;
    d.flip = flip;
    recording->add(d);
    return;
  }
  if (angle == 0 && !flip_x && !flip_y) {
    SDL_RenderCopyF(sdl, tex, src, &dst);
    return;
  }
  SDL_RenderCopyExF(sdl, tex, src, &dst, angle, &center, static_cast<SDL_RendererFlip>(flip));
}

void Renderer::State::set_look(SDL_Texture* tex, Color color, double alpha, SDL_BlendMode blend) {
  SDL_SetTextureColorMod(tex, color_red(color), color_green(color), color_blue(color));
  SDL_SetTextureAlphaMod(tex, level(alpha));
  SDL_SetTextureBlendMode(tex, blend);
}

void Renderer::State::draw_sprite(SpriteId sprite, int frame, double x, double y, double xs,
                                  double ys, double angle, Color color, double alpha, bool additive,
                                  const Mapping& m) {
  SpritePlace p;
  if (alpha <= 0 || !place_sprite(sprite, frame, x, y, xs, ys, angle, m, p)) return;
  const SpriteTex& t = *p.t;
  set_sprite_look(t, color, alpha, additive, p.g.nearest);
  if (pieces) {
    draw_pieces(t, SDL_Rect{0, 0, t.w, t.h}, place_texture(t.w, t.h, p.g), color, alpha);
    return;
  }
  copy(t.tex, nullptr, sdl_rect(p.g.dst), p.g.angle, SDL_FPoint{p.g.center.x, p.g.center.y},
       p.g.flip_x, p.g.flip_y);
}

void Renderer::State::draw_sprite_part(const DrawCmd& c, const Mapping& m) {
  PartGeometry g;
  if (!place_sprite_part(c, m, g)) return;
  const SpriteTex* t = sprite_texture(c.sprite, g.raster.frame, g.raster.w, g.raster.h);
  if (!t) return;
  SDL_Rect src{g.src.x, g.src.y, g.src.w, g.src.h};
  set_sprite_look(*t, c.color, c.alpha, false, g.nearest);
  if (pieces) {
    draw_pieces(*t, src, place_part_texture(g), c.color, c.alpha);
    return;
  }
  copy(t->tex, &src, sdl_rect(g.dst), 0, {}, g.flip_x, g.flip_y);
}

TTF_Font* Renderer::State::pixel_font(FontId font) {
  if (!fonts[font]) {
    std::string path = font_path(font);
    if (path.empty()) return nullptr;
    int size = raster_pixels(font_info(font).size * scale);
    fonts[font] = shared_fonts ? static_cast<TTF_Font*>(shared_fonts->open(font, size))
                               : TTF_OpenFont(path.c_str(), size);
  }
  return fonts[font];
}

Renderer::State::TextBlock& Renderer::State::text_block(FontId font, const std::string& str,
                                                        double wrap) {
  std::string key = std::to_string(font) + '\x1f' + std::to_string(wrap) + '\x1f' + str;
  auto it = texts.find(key);
  if (it == texts.end()) {
    TextBlock block;
    TTF_Font* f = pixel_font(font);
    for (auto& line : text.lines(font, str, wrap)) {
      Line l;
      l.width = text.width(font, line);
      if (f && !line.empty()) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
        if (s) {
          l.tex = SDL_CreateTextureFromSurface(sdl, s);
          l.w = s->w;
          l.h = s->h;
          SDL_FreeSurface(s);
        }
      }
      block.lines.push_back(l);
    }
    it = texts.emplace(std::move(key), std::move(block)).first;
  }
  it->second.used = frame;
  return it->second;
}

void Renderer::State::draw_text(const DrawCmd& c, const Mapping& m) {
  if (c.text.empty() || c.font < 0 || c.font >= kFontCount || c.alpha <= 0) return;
  TextBlock& block = text_block(c.font, c.text, c.wrap_width);
  TextBlockGeometry b = place_text_block(c, text.line_height(c.font), block.lines.size());
  for (size_t i = 0; i < block.lines.size(); ++i) {
    const Line& l = block.lines[i];
    if (!l.tex) continue;
    SDL_FRect dst = sdl_rect(place_text_line(c, m, b, i, l.width, l.w, l.h));
    set_look(l.tex, c.color, c.alpha, SDL_BLENDMODE_BLEND);
    copy(l.tex, nullptr, dst);
  }
}

void Renderer::State::tidy() {
#ifdef __GLIBC__
  if (made_textures && frame % kTrimFrames == 0) {
    malloc_trim(0);
    made_textures = false;
  }
#endif
  for (Zoom* z : {&zoom, &next})
    if (z->tex && frame - z->used > kZoomUnusedFrames) {
      drop_zoom(*z);
      made_textures = true;
    }
  for (auto it = fades.begin(); it != fades.end();) {
    if (frame - it->used <= kFadeUnusedFrames) {
      ++it;
      continue;
    }
    destroy(it->blended);
    it = fades.erase(it);
    made_textures = true;
  }
  if (frame % kTextUnusedFrames != 0) return;
  for (auto it = texts.begin(); it != texts.end();) {
    if (frame - it->second.used < kTextUnusedFrames) {
      ++it;
      continue;
    }
    for (auto& l : it->second.lines)
      if (l.tex) destroy(l.tex);
    it = texts.erase(it);
    made_textures = true;
  }
}

void Renderer::State::draw_rect(const DrawCmd& c, const Mapping& m) {
  if (c.alpha <= 0) return;
  SDL_FRect rect = whole(sdl_rect(place_rect(c, m)));
  SDL_Color look{static_cast<Uint8>(color_red(c.color)), static_cast<Uint8>(color_green(c.color)),
                 static_cast<Uint8>(color_blue(c.color)), level(c.alpha)};
  if (recording) {
    DrawRecord d;
    d.kind = DrawRecord::Kind::fill;
    d.blend = SDL_BLENDMODE_BLEND;
    d.color = look;
    d.dst = rect;
    recording->add(d);
    return;
  }
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(sdl, look.r, look.g, look.b, look.a);
  SDL_RenderFillRectF(sdl, &rect);
}

SDL_Texture* Renderer::State::point_texture() {
  if (!point) point = upload(sdl, point_image());
  return point;
}

bool Renderer::State::build_sheet() {
  constexpr int kBorder = 2;
  sheet_w = 0;
  sheet_h = 0;
  for (auto& [key, pic] : sheet_pictures) {
    pic.at = PixelRect{sheet_w + kBorder, kBorder, pic.pixels.width, pic.pixels.height};
    sheet_w += pic.pixels.width + 2 * kBorder;
    sheet_h = std::max(sheet_h, pic.pixels.height + 2 * kBorder);
  }
  Image img;
  img.width = sheet_w;
  img.height = sheet_h;
  img.pixels.assign(static_cast<size_t>(sheet_w) * sheet_h, 0);
  for (auto& [key, pic] : sheet_pictures)
    for (int y = pic.at.y - kBorder; y < pic.at.y + pic.at.h + kBorder; ++y)
      for (int x = pic.at.x - kBorder; x < pic.at.x + pic.at.w + kBorder; ++x)
        img.pixels[static_cast<size_t>(y) * sheet_w + x] =
            pic.pixels.at(std::clamp(x - pic.at.x, 0, pic.at.w - 1),
                          std::clamp(y - pic.at.y, 0, pic.at.h - 1));
  if (sheet) destroy(sheet);
  sheet = upload(sdl, img);
  if (sheet && SDL_SetTextureBlendMode(sheet, premultiplied) != 0) {
    destroy(sheet);
    sheet = nullptr;
  }
  if (sheet) SDL_SetTextureScaleMode(sheet, SDL_ScaleModeLinear);
  made_textures = true;
  return sheet != nullptr;
}

const PixelRect* Renderer::State::sheet_picture(SpriteId sprite, bool additive, int w, int h) {
  auto key = std::make_tuple(static_cast<int>(sprite), additive, w, h);
  auto it = sheet_pictures.find(key);
  if (it == sheet_pictures.end()) {
    Image img = sprite < 0 ? point_image() : rasters.take(sprite, 0, w, h);
    it = sheet_pictures.emplace(key, SheetPicture{premultiply(img, additive), {}}).first;
    if (!build_sheet()) return nullptr;
  }
  return &it->second.at;
}

bool Renderer::State::draw_particles_from_sheet(const ParticleSnapshot& snap, const Mapping& m) {
  if (premultiplied == SDL_BLENDMODE_BLEND) return false;
  vertices.clear();
  indices.clear();
  for (const ParticleView& p : snap.particles) {
    if (p.size <= 0 || p.alpha <= 0) continue;
    int w = kPointPixels, h = kPointPixels;
    Affine a;
    if (p.sprite >= 0) {
      SpriteRaster r;
      if (!sprite_raster(p.sprite, 0, p.size * p.xscale, p.size * p.yscale, m.s, r)) continue;
      w = r.w;
      h = r.h;
      a = place_texture(w, h, place_geometry(sprite_info(p.sprite), w, h, p.x, p.y,
                                             p.size * p.xscale, p.size * p.yscale, p.angle, m));
    } else {
      DRect d = place_point(p, m);
      a = Affine{d.x, d.y, d.w / w, 0, 0, d.h / h};
    }
    const PixelRect* at = sheet_picture(p.sprite, p.additive, w, h);
    if (!at) return false;
    Uint8 alpha = level(p.alpha);
    auto scaled = [&](int v) { return static_cast<Uint8>((v * alpha + 127) / 255); };
    SDL_Color look{scaled(color_red(p.color)), scaled(color_green(p.color)),
                   scaled(color_blue(p.color)), alpha};
    add_quad(a, PixelRect{0, 0, w, h}, look, -at->x, -at->y, sheet_w, sheet_h);
  }
  send_geometry(sheet);
  return true;
}

void Renderer::State::draw_particles(const DrawCmd& c, const Mapping& m) {
  if (!c.particles) return;
  if (pieces && draw_particles_from_sheet(*c.particles, m)) return;
  for (const ParticleView& p : c.particles->particles) {
    if (p.sprite >= 0) {
      draw_sprite(p.sprite, 0, p.x, p.y, p.size * p.xscale, p.size * p.yscale, p.angle, p.color,
                  p.alpha, p.additive, m);
      continue;
    }
    SDL_Texture* tex = point_texture();
    if (!tex || p.size <= 0 || p.alpha <= 0) continue;
    DRect d = place_point(p, m);
    SDL_FRect dst{static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.w),
                  static_cast<float>(d.h)};
    set_look(tex, p.color, p.alpha, p.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    copy(tex, nullptr, dst);
  }
}

void Renderer::State::update_target(const Canvas& canvas, int id) {
  const auto& surfaces = canvas.surfaces();
  if (targets.size() < surfaces.size()) targets.resize(surfaces.size());
  const Surface& su = surfaces[id];
  Target& t = targets[id];
  if (!su.exists) {
    drop_target(id);
    return;
  }
  int w = image_pixels(su.width, scale), h = image_pixels(su.height, scale);
  t.shown = frame;
  if (t.tex && t.version == su.version && t.w == w && t.h == h) return;
  if (t.drawing) return;  // an image drawn into itself shows what it had
  if (!t.tex || t.w != w || t.h != h) {
    if (t.tex) destroy(t.tex);
    t.tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    t.w = w;
    t.h = h;
    if (!t.tex) return;
    // Drawing into a cleared target leaves premultiplied colour; compose it as such where
    // the backend can (the software renderer cannot and falls back to plain blending).
    t.premultiplied = SDL_SetTextureBlendMode(t.tex, premultiplied) == 0;
    if (!t.premultiplied) SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
  }
  t.drawing = true;
  for (const DrawCmd& c : su.content)
    if (c.op == DrawOp::surface && canvas.surface_exists(c.surface) && c.surface != id)
      update_target(canvas, c.surface);
  SDL_SetRenderTarget(sdl, t.tex);
  SDL_RenderSetClipRect(sdl, nullptr);
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
  SDL_RenderClear(sdl);
  Mapping inside = map_image(scale);
  for (const DrawCmd& c : su.content) draw_cmd(canvas, c, inside);
  serials.erase(t.tex);  // its pixels changed
  t.version = su.version;
  t.drawing = false;
}

void Renderer::State::draw_surface(const Canvas& canvas, const DrawCmd& c, const Mapping& m) {
  if (!canvas.surface_exists(c.surface) || c.surface >= static_cast<int>(targets.size())) return;
  const Surface& su = canvas.surfaces()[c.surface];
  const Target& t = targets[c.surface];
  if (!t.tex) return;
  ImagePart part;
  if (!place_image_part(c, su, t.w, t.h, m, part)) return;
  SDL_Rect src{part.src.x, part.src.y, part.src.w, part.src.h};
  SDL_FRect dst = sdl_rect(part.dst);
  Uint8 a = level(c.alpha), fade = t.premultiplied ? a : 255;
  SDL_SetTextureColorMod(t.tex, fade, fade, fade);
  SDL_SetTextureAlphaMod(t.tex, a);
  copy(t.tex, &src, dst);
}

void Renderer::State::draw_cmd(const Canvas& canvas, const DrawCmd& c, const Mapping& m) {
  switch (c.op) {
    case DrawOp::sprite:
      draw_sprite(c.sprite, c.frame, c.x, c.y, c.xscale, c.yscale, c.angle, c.color, c.alpha,
                  false, m);
      break;
    case DrawOp::sprite_part: draw_sprite_part(c, m); break;
    case DrawOp::text: draw_text(c, m); break;
    case DrawOp::rect: draw_rect(c, m); break;
    case DrawOp::surface: draw_surface(canvas, c, m); break;
    case DrawOp::particles: draw_particles(c, m); break;
  }
}

Renderer::Renderer(SDL_Renderer* sdl, TextMetrics& text, SpriteRasters& rasters)
    : state_(std::make_unique<State>(sdl, text, rasters)) {
  state_->premultiplied = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

Renderer::~Renderer() = default;

Placement Renderer::placement() const { return state_->placement; }

void Renderer::reset(Canvas& canvas, bool device_lost) {
  state_->drop_screen();
  state_->drop_targets();
  if (device_lost) state_->drop_sprites_and_text();
  canvas.lose_surfaces();
}

bool Renderer::draw(const Canvas& canvas, const View& view) {
  State& st = *state_;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(st.sdl, &out_w, &out_h);
  if (out_w <= 0 || out_h <= 0 || view.width <= 0 || view.height <= 0) return false;
  st.placement = place_view(view, out_w, out_h);
  double s = st.placement.scale;
  if (s != st.scale) {
    // Rasters and fonts are made for one scale; the off-screen images notice by their size.
    st.drop_sprites_and_text();
    st.scale = s;
  }

  // Only the off-screen images this frame shows are brought up to date. One not shown for a
  // while gives its pixels back (the statistics grid's three, when the screen is left), and is
  // drawn again from its recorded content when it shows again.
  const std::vector<Surface>& surfaces = canvas.surfaces();
  if (st.targets.size() < surfaces.size()) st.targets.resize(surfaces.size());
  for (const DrawCmd& c : canvas.frame())
    if (c.target < 0 && c.op == DrawOp::surface && c.surface >= 0 &&
        c.surface < static_cast<int>(surfaces.size()))
      st.update_target(canvas, c.surface);
  for (size_t i = 0; i < st.targets.size(); ++i)
    if (i >= surfaces.size() || !surfaces[i].exists ||
        (st.targets[i].tex && st.frame - st.targets[i].shown > kIdleTargetFrames))
      st.drop_target(i);

  SDL_SetRenderTarget(st.sdl, nullptr);
  SDL_RenderSetClipRect(st.sdl, nullptr);
  Mapping m = map_view(st.placement, view);
  const IRect vc = view_clip(m, view);
  SDL_Rect clip{vc.x, vc.y, vc.w, vc.h};
  // Clearing costs a pass over the output; it is not needed when the view fills the output
  // (no bars) and the first picture paints all of it.
  const std::vector<DrawCmd>& cmds = canvas.frame();
  auto first =
      std::find_if(cmds.begin(), cmds.end(), [](const DrawCmd& c) { return c.target < 0; });
  bool bars = clip.x > 0 || clip.y > 0 || clip.w < out_w || clip.h < out_h;
  bool clear = bars || first == cmds.end() || !st.paints_over(*first, m, clip);

  if (st.drawing == Drawing::direct) {
    if (clear) {
      SDL_SetRenderDrawColor(st.sdl, 0, 0, 0, 255);
      SDL_RenderClear(st.sdl);
    }
    SDL_RenderSetClipRect(st.sdl, &clip);
    for (const DrawCmd& c : cmds)
      if (c.target < 0) st.draw_cmd(canvas, c, m);
    SDL_RenderSetClipRect(st.sdl, nullptr);
    st.prepare(canvas, m);
    st.tidy();
    ++st.frame;
    st.shown = Shown::straight;
    st.redrawn = Redrawn{int64_t{out_w} * out_h, 0};
    return true;
  }

  st.now.clear();
  st.now.clip = clip;
  st.recording = &st.now;
  // The layers that zoom together are one composition where pairs of kept pictures are used.
  const ZoomGroup zoomed = st.drawing == Drawing::kept_parts && st.pieces ? find_zoom_group(cmds)
                                                                          : ZoomGroup{};
  bool composed = false;
  for (size_t i = 0; i < cmds.size(); ++i) {
    if (!zoomed.empty() && i == zoomed.begin && st.draw_zoom(cmds, zoomed, m)) {
      composed = true;
      if (zoomed.apart) st.draw_cmd(canvas, cmds[zoomed.apart_at()], m);
      i = zoomed.end - 1;
      continue;
    }
    if (cmds[i].target < 0) st.draw_cmd(canvas, cmds[i], m);
  }
  st.recording = nullptr;
  st.shown = Shown::nothing;
  st.redrawn = Redrawn{};
  st.redrawn.composed = composed;
  bool shown = st.show(out_w, out_h, clear);
  std::swap(st.last, st.now);
  st.last_valid = true;
  st.exposed = false;
  st.free_retired();
  st.prepare(canvas, m);
  st.tidy();
  ++st.frame;
  return shown;
}

Renderer::Shown Renderer::last_shown() const { return state_->shown; }

bool Renderer::check_output_kept() {
  State& st = *state_;
  st.output_kept = false;
  st.drop_screen();
  if (st.drawing != Drawing::kept_parts && st.drawing != Drawing::kept_exact) return false;
  // Three presents of a different corner pixel; a window that swaps between buffers shows an
  // older one (or garbage) afterwards.
  SDL_SetRenderTarget(st.sdl, nullptr);
  SDL_RenderSetClipRect(st.sdl, nullptr);
  SDL_SetRenderDrawBlendMode(st.sdl, SDL_BLENDMODE_NONE);
  SDL_Rect corner{0, 0, 1, 1};
  for (Uint8 v : {1, 2, 3}) {
    SDL_SetRenderDrawColor(st.sdl, v, static_cast<Uint8>(v + 1), static_cast<Uint8>(v + 2), 255);
    SDL_RenderFillRect(st.sdl, &corner);
    SDL_RenderPresent(st.sdl);
  }
  uint32_t pixel = 0;
  if (SDL_RenderReadPixels(st.sdl, &corner, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) return false;
  st.output_kept = (pixel & 0xFFFFFFu) == 0x030405u;
  return st.output_kept;
}

Renderer::Redrawn Renderer::last_redrawn() const { return state_->redrawn; }

void Renderer::window_exposed() { state_->exposed = true; }

void Renderer::set_drawing(Drawing how) {
  State& st = *state_;
  st.drawing = how;
  st.drop_screen();
}

void prepare_gl() {
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  const std::string threads = std::to_string(std::clamp(SDL_GetCPUCount(), 1, kDrawingThreads));
  setenv("LP_NUM_THREADS", threads.c_str(), 0);
}

}  // namespace pr
