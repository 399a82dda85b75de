#include "platform/sdl/renderer_state.h"

#include "platform/sdl/pixel_mix.h"

namespace pr {

namespace {

// The layers that zoom together are composed at this much more than the zoom's scale, and the
// composition serves while the zoom is between this share of that scale and that scale (drawn
// a little smaller, never larger, so it never has less detail than the window): the combo's
// slow growth composes again every 80 frames or so at fast tapping, its quick return to rest
// once.
constexpr double kZoomHeadroom = 1.05;
constexpr double kZoomLeast = 0.85;
// The next composition is begun once the zoom comes within this factor of the scale the one
// drawn was composed at: its six steps take about a 300th of that at fast tapping.
constexpr double kZoomRenew = 1.01;
// The zooming layers are drawn one by one again once their scale has stood this many frames.
constexpr int kZoomStillFrames = 3;

}  // namespace

bool Renderer::State::same_layers(const Zoom& z, const std::vector<DrawCmd>& cmds,
                                  const ZoomGroup& g, const Mapping& m) const {
  const std::vector<size_t> layers = g.composed();
  if (z.view_scale != m.s || z.layers.size() != layers.size() || z.lights != g.lights)
    return false;
  for (size_t j = 0; j < layers.size(); ++j) {
    const DrawCmd &a = cmds[layers[j]], &b = z.layers[j];
    const bool light = j >= 1 && j <= z.lights;
    if (a.sprite != b.sprite || a.frame != b.frame || a.x != b.x || a.y != b.y ||
        a.color != b.color || (!light && a.alpha != b.alpha))
      return false;
  }
  return true;
}

bool Renderer::State::draw_zoom(const std::vector<DrawCmd>& cmds, const ZoomGroup& g,
                                const Mapping& m) {
  const DrawCmd& first = cmds[g.begin];
  const double s = first.xscale;
  // Only while the scale changes (a frame drawn again aside): a scene that stays scaled (the
  // bar raised) is drawn in parts, its light from a fading pair. Compositions are begun only
  // while the scale grows about a point that stays: the combo's zoom, not a screen's slide.
  zoom_still = s == zoom_last.xscale ? zoom_still + 1 : 0;
  const bool growing = s > zoom_last.xscale && first.x == zoom_last.x && first.y == zoom_last.y;
  zoom_last = first;
  if (zoom_still >= kZoomStillFrames) return false;
  if (next.tex && !same_layers(next, cmds, g, m)) drop_zoom(next);
  const bool same = zoom.ready && same_layers(zoom, cmds, g, m);
  auto serves = [&](const Zoom& z) { return s <= z.scale && s >= z.scale * kZoomLeast; };
  // The next composition is made a step a frame, ahead of the zoom outgrowing this one, so that
  // no frame composes all four; until the first is made the layers are drawn one by one.
  if (!next.tex && growing && (!same || s * kZoomRenew > zoom.scale))
    start_zoom(cmds, g, m, s);
  if (next.tex) {
    FrameRecord* rec = recording;
    recording = nullptr;  // composing draws into textures of its own: nothing is recorded
    const bool ok = build_zoom(cmds, g);
    recording = rec;
    SDL_SetRenderTarget(sdl, nullptr);
    if (!ok) {
      drop_zoom(next);
    } else if (next.ready && serves(next)) {
      drop_zoom(zoom);
      std::swap(zoom, next);
    } else if (next.ready) {
      drop_zoom(next);  // outgrown while it was made
    }
  }
  if (!zoom.ready || !same_layers(zoom, cmds, g, m) || !serves(zoom)) return false;
  // Scaled about the anchor's point in the output, from the scale composed at to this one.
  const double k = s / zoom.scale;
  const double ax = m.px(cmds[g.begin].x), ay = m.py(cmds[g.begin].y);
  // The one drawn apart goes over the composition, which holds the layers over it too: the
  // same pixels only while it stays clear of them.
  if (g.apart && !zoom.over.empty()) {
    const DrawCmd& c = cmds[g.apart_at()];
    SpritePlace p;
    if (!place_sprite(c.sprite, c.frame, c.x, c.y, c.xscale, c.yscale, c.angle, m, p)) return false;
    for (const FRect& q : visible_rects(p))
      for (const FRect& o : zoom.over) {
        const double ox = ax + (o.x - ax) * k, oy = ay + (o.y - ay) * k;
        if (q.x < ox + o.w * k && ox < q.x + q.w && q.y < oy + o.h * k && oy < q.y + q.h)
          return false;
      }
  }
  zoom.used = frame;
  // The lights' alphas, each 0 when the group lacks it.
  const Uint8 a = g.lights >= 1 ? level(cmds[g.begin + 1].alpha) : 0;
  const Uint8 b = g.lights >= 2 ? level(cmds[g.begin + 2].alpha) : 0;
  if (a != zoom.alpha_a || b != zoom.alpha_b) {
    constexpr int kBandRows = 32;
    const SDL_Rect& lit = zoom.lit;
    for (const SDL_Rect& r : zoom.differs)
      for (int y = 0; y < r.h; y += kBandRows) {
        SDL_Rect band{r.x, r.y + y, r.w, std::min(kBandRows, r.h - y)};
        fade_pixels.resize(static_cast<size_t>(band.w) * band.h);
        for (int row = 0; row < band.h; ++row) {
          const size_t at =
              static_cast<size_t>(band.y + row - lit.y) * lit.w + (band.x - lit.x);
          const uint32_t* p[4] = {&zoom.full[0][at], &zoom.full[1][at], &zoom.full[2][at],
                                  &zoom.full[3][at]};
          blend_four(p, band.w, a, b, &fade_pixels[static_cast<size_t>(row) * band.w]);
        }
        SDL_UpdateTexture(zoom.tex, &band, fade_pixels.data(), band.w * 4);
      }
    zoom.alpha_a = a;
    zoom.alpha_b = b;
    serials.erase(zoom.tex);  // new pixels: a new content number
  }
  SDL_FRect dst{static_cast<float>(ax + (zoom.box.x - ax) * k),
                static_cast<float>(ay + (zoom.box.y - ay) * k),
                static_cast<float>(zoom.box.w * k), static_cast<float>(zoom.box.h * k)};
  set_look(zoom.tex, kUntinted, 1, SDL_BLENDMODE_NONE);
  set_scale_mode(zoom.tex, SDL_ScaleModeLinear);
  const SDL_Rect part{0, 0, zoom.box.w, zoom.box.h};
  copy(zoom.tex, &part, dst);
  return true;
}

void Renderer::State::start_zoom(const std::vector<DrawCmd>& cmds, const ZoomGroup& g,
                                 const Mapping& m, double s) {
  drop_zoom(next);
  const double scale = s * kZoomHeadroom;
  const std::vector<size_t> layers = g.composed();
  const size_t n = layers.size();
  // Where each layer lands at that scale; the first must be opaque and the lights blended, so
  // that the four pictures mix as the layers blend.
  std::vector<SpritePlace> places(n);
  for (size_t i = 0; i < n; ++i) {
    const DrawCmd& c = cmds[layers[i]];
    if (!place_sprite(c.sprite, c.frame, c.x, c.y, scale, scale, 0, m, places[i])) return;
    if ((i == 0 && !places[i].t->opaque) || (i >= 1 && i <= g.lights && places[i].t->opaque))
      return;
  }
  const FRect& under = places[0].g.dst;
  // What the output can show of it while it serves: the view's clip, seen from the anchor at
  // the smallest scale it is drawn at.
  const double ax = m.px(cmds[g.begin].x), ay = m.py(cmds[g.begin].y);
  const SDL_Rect& clip = now.clip;
  const double x0 = ax + (clip.x - ax) / kZoomLeast - 2, y0 = ay + (clip.y - ay) / kZoomLeast - 2;
  const double x1 = ax + (clip.x + clip.w - ax) / kZoomLeast + 2;
  const double y1 = ay + (clip.y + clip.h - ay) / kZoomLeast + 2;
  // The part of the opaque layer that can show; the lights must not reach past it there.
  const double l = std::max<double>(x0, under.x), t = std::max<double>(y0, under.y);
  const double r = std::min<double>(x1, under.x + under.w);
  const double b = std::min<double>(y1, under.y + under.h);
  if (l >= r || t >= b) return;
  for (size_t i = 1; i < n; ++i) {
    const FRect& d = places[i].g.dst;
    const double sl = std::max<double>(d.x, x0), st = std::max<double>(d.y, y0);
    const double sr = std::min<double>(d.x + d.w, x1), sb = std::min<double>(d.y + d.h, y1);
    if (sl < sr && st < sb &&
        (sl < under.x || st < under.y || sr > under.x + under.w || sb > under.y + under.h))
      return;
  }
  // Whole pixels inside the opaque layer, so that none of the composition's is half clear.
  const int bx0 = static_cast<int>(std::ceil(l)), by0 = static_cast<int>(std::ceil(t));
  const int bx1 = static_cast<int>(std::floor(r)), by1 = static_cast<int>(std::floor(b));
  if (bx1 <= bx0 || by1 <= by0) return;
  const SDL_Rect box{bx0, by0, bx1 - bx0, by1 - by0};
  // The lights' pixels, with a pixel more on each side for their filtering, within the box.
  double lx0 = box.x + box.w, ly0 = box.y + box.h, lx1 = box.x, ly1 = box.y;
  for (size_t i = 1; i <= g.lights; ++i) {
    const FRect& d = places[i].g.dst;
    lx0 = std::min<double>(lx0, d.x - 1);
    ly0 = std::min<double>(ly0, d.y - 1);
    lx1 = std::max<double>(lx1, d.x + d.w + 1);
    ly1 = std::max<double>(ly1, d.y + d.h + 1);
  }
  const int px0 = std::max(box.x, static_cast<int>(std::floor(lx0)));
  const int py0 = std::max(box.y, static_cast<int>(std::floor(ly0)));
  const int px1 = std::min(box.x + box.w, static_cast<int>(std::ceil(lx1)));
  const int py1 = std::min(box.y + box.h, static_cast<int>(std::ceil(ly1)));
  if (px1 <= px0 || py1 <= py0) return;
  next.box = box;
  next.lit = SDL_Rect{px0 - box.x, py0 - box.y, px1 - px0, py1 - py0};
  // Both textures are of one size for a view, whatever the scale: SDL's OpenGL renderer keeps a
  // framebuffer for each size of render target it has drawn into, holding the last texture
  // drawn into it, so targets of ever new sizes would each keep one alive.
  const int w = static_cast<int>(std::ceil(clip.w / kZoomLeast)) + 6;
  const int h = static_cast<int>(std::ceil(clip.h / kZoomLeast)) + 6;
  if (box.w > w || box.h > h) return;
  next.tex = SDL_CreateTexture(sdl, kFadeFormat, SDL_TEXTUREACCESS_TARGET, w, h);
  next.target = SDL_CreateTexture(sdl, kFadeFormat, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!next.tex || !next.target) {
    drop_zoom(next);
    return;
  }
  next.layers.clear();
  for (size_t i : layers) next.layers.push_back(cmds[i]);
  next.lights = g.lights;
  for (size_t i = 1 + g.lights; i < n; ++i) {
    std::vector<FRect> cells = visible_rects(places[i]);
    next.over.insert(next.over.end(), cells.begin(), cells.end());
  }
  next.scale = scale;
  next.view_scale = m.s;
  next.mapping = m;
  next.mapping.ox -= box.x;
  next.mapping.oy -= box.y;
  next.lit_mapping = next.mapping;
  next.lit_mapping.ox -= next.lit.x;
  next.lit_mapping.oy -= next.lit.y;
}

void Renderer::State::draw_zoom_picture(const Zoom& z, const std::vector<DrawCmd>& cmds,
                                        const ZoomGroup& g, int k, const Mapping& m) {
  SDL_RenderSetClipRect(sdl, nullptr);
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_RenderClear(sdl);
  const std::vector<size_t> layers = g.composed();
  for (size_t i = 0; i < layers.size(); ++i) {
    const bool light = i >= 1 && i <= g.lights;
    if (light && !(k & (1 << (i - 1)))) continue;
    const DrawCmd& c = cmds[layers[i]];
    draw_sprite(c.sprite, c.frame, c.x, c.y, z.scale, z.scale, 0, c.color, light ? 1 : c.alpha,
                false, m);
  }
}

bool Renderer::State::build_zoom(const std::vector<DrawCmd>& cmds, const ZoomGroup& g) {
  Zoom& z = next;
  z.used = frame;
  // Step 0 draws the first picture into the texture; steps 1 to 4 each read back the picture
  // drawn in the step before and draw the next lit one; step 5 keeps what differs.
  const int step = z.built;
  if (step >= 5) return finish_zoom();
  if (step >= 1) {
    const int k = step - 1;  // the picture read now
    if (SDL_SetRenderTarget(sdl, k == 0 ? z.tex : z.target) != 0) return false;
    const SDL_Rect from = k == 0 ? z.lit : SDL_Rect{0, 0, z.lit.w, z.lit.h};
    if (!read_pixels(from, z.full[k], kFadeFormat)) return false;
  }
  if (step <= 3) {
    if (SDL_SetRenderTarget(sdl, step == 0 ? z.tex : z.target) != 0) return false;
    draw_zoom_picture(z, cmds, g, step, step == 0 ? z.mapping : z.lit_mapping);
  }
  ++z.built;
  return true;
}

bool Renderer::State::finish_zoom() {
  Zoom& z = next;
  destroy(z.target);
  z.target = nullptr;
  z.differs = differing_cells(z.lit, {&z.full[0], &z.full[1], &z.full[2], &z.full[3]});
  z.ready = true;
  made_textures = true;
  return true;
}

}  // namespace pr
