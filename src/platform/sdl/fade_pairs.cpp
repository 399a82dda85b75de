#include "platform/sdl/renderer_state.h"

#include "platform/sdl/pixel_mix.h"

namespace pr {

namespace {

// At most this many fading pictures keep their pair of pictures.
constexpr size_t kMaxFades = 4;

}  // namespace

// Whether a draw lies wholly inside one of the rectangles.
static bool within(const DrawRecord& d, const std::vector<SDL_Rect>& rects) {
  for (const SDL_Rect& r : rects) {
    SDL_Rect common{};
    if (SDL_IntersectRect(&d.box, &r, &common) && SDL_RectEquals(&common, &d.box)) return true;
  }
  return false;
}

Renderer::State::Fade* Renderer::State::find_fade(const SDL_Rect& box, size_t j,
                                                  const std::vector<SDL_Rect>& holes,
                                                  std::vector<SDL_Rect>& more) {
  for (Fade& f : fades) {
    if (!SDL_RectEquals(&f.rect, &box)) continue;
    // Outside the holes (drawn again whole afterwards) the same draws must touch the box in
    // the same order, the fading one at the same place among them.
    const auto& kept = f.draws.draws;
    size_t k = 0, i = 0, n = now.draws.size();
    bool same = true;
    auto next_kept = [&] {
      while (k < kept.size() && k != f.at && within(kept[k], holes)) ++k;
    };
    auto next_now = [&] {
      while (i < n && (!SDL_HasIntersection(&now.draws[i].box, &box) ||
                       (i != j && within(now.draws[i], holes))))
        ++i;
    };
    for (next_kept(), next_now(); same && (k < kept.size() || i < n); ++k, ++i, next_kept(),
                                                                        next_now()) {
      if (k >= kept.size() || i >= n || (k == f.at) != (i == j)) same = false;
      else if (k == f.at) same = same_but_alpha(f.draws, kept[k], now, now.draws[i]);
      else same = same_draw(f.draws, kept[k], now, now.draws[i]);
    }
    if (same) {
      f.used = frame;
      return &f;
    }
  }
  // Another draw in the box may differ from the pair's while the last frame showed it as now
  // (an idle gnome holds each pose for two frames): the pair still serves outside where the
  // draws differ, which is drawn again on top, as holes are.
  FrameRecord box_now;
  box_now.clip = now.clip;
  size_t at = now.draws.size();
  for (size_t i = 0; i < now.draws.size(); ++i) {
    const DrawRecord& d = now.draws[i];
    if (!SDL_HasIntersection(&d.box, &box)) continue;
    if (i == j) at = box_now.draws.size();
    if (d.kind == DrawRecord::Kind::geometry)
      box_now.add(d, &now.vertices[d.first_vertex], static_cast<int>(d.vertices),
                  &now.indices[d.first_index], static_cast<int>(d.indices));
    else
      box_now.add(d);
  }
  for (Fade& f : fades) {
    if (!SDL_RectEquals(&f.rect, &box) || f.draws.draws.size() != box_now.draws.size()) continue;
    if (!same_but_alpha(f.draws, f.draws.draws[f.at], box_now, box_now.draws[at])) continue;
    Damage d = find_damage_and_fades(f.draws, box_now, kMaxDamageRects);
    std::vector<SDL_Rect> differ = std::move(d.rects);
    for (size_t k : d.fading)
      if (k != at) differ.push_back(box_now.draws[k].box);
    int64_t covered = 0;
    bool fading_one_differs = false;
    for (SDL_Rect& r : differ) {
      fading_one_differs |= SDL_RectEquals(&r, &box);
      SDL_Rect inside{};
      SDL_IntersectRect(&r, &box, &inside);  // outside the box the frame's own damage serves
      r = inside;
      covered += area(r);
    }
    differ.erase(std::remove_if(differ.begin(), differ.end(),
                                [](const SDL_Rect& r) { return area(r) == 0; }),
                 differ.end());
    // When most of the box differs, a pair made again serves the next frames better.
    if (fading_one_differs || 2 * covered > area(box)) continue;
    f.used = frame;
    more = std::move(differ);
    return &f;
  }
  return nullptr;
}

Renderer::State::Fade* Renderer::State::make_fade(const SDL_Rect& box, size_t j) {
  // A pair of the same box, or else the least used one when there are too many, gives way;
  // not one the frame shows.
  auto drop = fades.end();
  for (auto it = fades.begin(); it != fades.end(); ++it) {
    if (it->used == frame) continue;
    if (SDL_RectEquals(&it->rect, &box)) {
      drop = it;
      break;
    }
    if (fades.size() >= kMaxFades && (drop == fades.end() || it->used < drop->used)) drop = it;
  }
  if (drop != fades.end()) {
    destroy(drop->blended);
    fades.erase(drop);
  }
  if (fades.size() >= kMaxFades) return nullptr;
  Fade f;
  f.rect = box;
  f.used = frame;
  f.draws.clip = now.clip;
  // The pair is drawn where the kept picture has the box (which the frame then draws over) and
  // read back, so that its edges fall as they do there.
  std::vector<size_t> drawn;
  for (size_t i = 0; i < now.draws.size(); ++i)
    if (SDL_HasIntersection(&now.draws[i].box, &box)) drawn.push_back(i);
  SDL_SetRenderTarget(sdl, screen);  // the window itself when it keeps its pixels
  std::vector<uint32_t> pixels[2];
  for (bool with : {false, true}) {
    SDL_RenderSetClipRect(sdl, &box);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderFillRect(sdl, &box);
    for (size_t i : drawn) {
      if (i != j) {
        replay(now, now.draws[i]);
      } else if (with) {
        // The fading picture at full alpha.
        const DrawRecord& d = now.draws[i];
        FrameRecord full;
        full.clip = now.clip;
        DrawRecord e = d;
        e.color.a = 255;
        if (d.kind == DrawRecord::Kind::geometry) {
          std::vector<SDL_Vertex> v(now.vertices.begin() + d.first_vertex,
                                    now.vertices.begin() + d.first_vertex + d.vertices);
          for (SDL_Vertex& x : v) x.color.a = 255;
          full.add(e, v.data(), static_cast<int>(v.size()), &now.indices[d.first_index],
                   static_cast<int>(d.indices));
        } else {
          full.add(e);
        }
        replay(full, full.draws[0]);
      }
    }
    if (!read_pixels(box, pixels[with], kFadeFormat)) return nullptr;
  }
  f.differs = differing_cells(box, pixels[0], pixels[1]);
  if (!f.differs.empty()) {
    f.span = f.differs[0];
    for (const SDL_Rect& r : f.differs) SDL_UnionRect(&f.span, &r, &f.span);
    f.blended = SDL_CreateTexture(sdl, kFadeFormat, SDL_TEXTUREACCESS_STATIC,
                                  f.span.w, f.span.h);
    if (!f.blended) return nullptr;
    SDL_SetTextureBlendMode(f.blended, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(f.blended, SDL_ScaleModeNearest);
  }
  // Only the differing cells are kept: elsewhere the kept picture is right at every alpha.
  for (const SDL_Rect& r : f.differs)
    for (int y = r.y - box.y; y < r.y - box.y + r.h; ++y) {
      size_t row = static_cast<size_t>(y) * box.w + (r.x - box.x);
      f.without.insert(f.without.end(), pixels[0].begin() + row, pixels[0].begin() + row + r.w);
      f.with.insert(f.with.end(), pixels[1].begin() + row, pixels[1].begin() + row + r.w);
    }
  for (size_t i : drawn) {
    if (i == j) f.at = f.draws.draws.size();
    f.draws.add_from(now, now.draws[i]);
  }
  fades.push_back(std::move(f));
  return &fades.back();
}

void Renderer::State::show_fade(Fade& f, Uint8 alpha) {
  // The kept picture holds the box as the pair's draws leave it at some alpha; where the pair
  // is the same, that is already the picture at this alpha too.
  if (f.alpha != alpha) {
    // A band of rows at a time, so that no second copy of the whole pair is held.
    constexpr int kBandRows = 32;
    size_t at = 0;
    for (const SDL_Rect& r : f.differs)
      for (int y = 0; y < r.h; y += kBandRows) {
        SDL_Rect band{r.x - f.span.x, r.y - f.span.y + y, r.w, std::min(kBandRows, r.h - y)};
        size_t n = static_cast<size_t>(band.w) * band.h;
        fade_pixels.resize(n);
        blend_pair(&f.without[at], &f.with[at], n, alpha, fade_pixels.data());
        SDL_UpdateTexture(f.blended, &band, fade_pixels.data(), band.w * 4);
        at += n;
      }
    f.alpha = alpha;
  }
  for (const SDL_Rect& r : f.differs) {
    copy_kept(f.blended, f.span, r);
    redrawn.pixels += area(r);
    redrawn.from_kept += area(r);
    redrawn.faded += area(r);
  }
}

}  // namespace pr
