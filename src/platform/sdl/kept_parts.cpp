#include "platform/sdl/renderer_state.h"

namespace pr {

namespace {

// A frame that changes more than this share of the view is drawn whole: drawing each of its
// parts and the draws under them would cost more.
constexpr double kWholeFrameShare = 0.5;
// At most this many parts of the window keep a picture of their unchanging first draws.
constexpr size_t kMaxUnders = 8;
// A fading picture smaller than this is drawn again exactly: a pair would save little.
constexpr int64_t kMinFadePixels = 128 * 128;

}  // namespace

bool Renderer::State::show(int out_w, int out_h, bool clear) {
  const SDL_Rect& clip = now.clip;
  std::vector<SDL_Rect> rects;
  if ((screen || output_kept) && (screen_w != out_w || screen_h != out_h)) drop_screen();
  if (output_kept) {
    screen_w = out_w;
    screen_h = out_h;
  } else if (!screen) {
    screen = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, out_w,
                               out_h);
    if (!screen) return show_straight(out_w, out_h, clear);
    screen_w = out_w;
    screen_h = out_h;
    SDL_SetTextureBlendMode(screen, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(screen, SDL_ScaleModeNearest);
  }
  bool whole = !last_valid || !screen_valid || drawing == Drawing::kept_whole;
  if (whole && output_kept) return show_straight(out_w, out_h, clear);
  // The fading pictures shown from their kept pair of pictures, with their alpha.
  std::vector<std::pair<Fade*, Uint8>> faded;
  std::vector<SDL_Rect> fading_now;
  // Fading pictures are followed also while the kept picture is being made again.
  if (last_valid && drawing != Drawing::kept_whole) {
    Damage damage = find_damage_and_fades(last, now, kMaxDamageRects);
    rects = damage.rects;  // damage.rects stays what changed besides the fading pictures
    // Small fading pictures are drawn again; they are holes in the large ones' boxes too.
    std::vector<size_t> large;
    for (size_t j : damage.fading) {
      const SDL_Rect& box = now.draws[j].box;
      // A pair holds one large fading picture: where another large one fades over or under it
      // (a panel and its shadow), both are drawn again. A small one is a hole drawn on top.
      bool alone = std::none_of(damage.fading.begin(), damage.fading.end(), [&](size_t k) {
        const SDL_Rect& other = now.draws[k].box;
        return k != j && area(other) >= kMinFadePixels && SDL_HasIntersection(&other, &box);
      });
      if (area(box) < kMinFadePixels || drawing == Drawing::kept_exact || !alone)
        rects.push_back(box);
      else large.push_back(j);
    }
    std::vector<SDL_Rect> holes = rects;
    for (size_t j : large) {
      const SDL_Rect& box = now.draws[j].box;
      fading_now.push_back(box);
      std::vector<SDL_Rect> more;
      Fade* f = find_fade(box, j, holes, more);
      // A picture that faded in the last frame too is likely to go on fading, unless most of
      // its box changes besides (a screen sliding in as it fades): its pair would not serve the
      // next frame either.
      int64_t moved = 0;
      for (const SDL_Rect& r : damage.rects) {
        SDL_Rect common{};
        if (SDL_IntersectRect(&r, &box, &common)) moved += area(common);
      }
      if (!f && 2 * moved <= area(box) &&
          std::any_of(last_fading.begin(), last_fading.end(),
                      [&](const SDL_Rect& q) { return SDL_RectEquals(&q, &box); }))
        f = make_fade(box, j);
      if (f) {
        faded.emplace_back(f, draw_alpha(now, now.draws[j]));
        rects.insert(rects.end(), more.begin(), more.end());
      } else {
        rects.push_back(box);
      }
    }
    // Holes grow when merged: whatever their draws left of a kept pair is drawn over.
    rects = merge_rects(std::move(rects), kMaxDamageRects);
    last_fading = std::move(fading_now);
    if (!whole && rects.empty() && faded.empty() && !exposed) return false;
    int64_t changed = 0;
    for (const SDL_Rect& r : rects) changed += area(r);
    // Most of the view changes (the scene zooms, the screen changes): drawn straight into the
    // window, as without a kept picture, which costs a copy of the window less. The kept
    // picture is drawn whole again when the frames come to rest.
    if (!whole && changed > kWholeFrameShare * static_cast<double>(area(clip)))
      return show_straight(out_w, out_h, clear);
  } else {
    last_fading.clear();
  }
  if (whole) {
    rects.assign(1, SDL_Rect{0, 0, out_w, out_h});
    redrawn.pixels = int64_t{out_w} * out_h;
    faded.clear();
  }
  SDL_SetRenderTarget(sdl, screen);  // the window itself when it keeps its pixels
  for (auto [f, alpha] : faded) show_fade(*f, alpha);
  std::vector<SDL_Rect> parts;
  for (const SDL_Rect& r : rects) {
    SDL_Rect inside{};
    if (whole || !SDL_IntersectRect(&r, &clip, &inside) || !SDL_RectEquals(&r, &inside)) {
      // The bars around the view are black.
      SDL_RenderSetClipRect(sdl, &r);
      SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
      SDL_RenderFillRect(sdl, &r);
    }
    if (!SDL_IntersectRect(&r, &clip, &inside)) continue;
    if (whole) {
      SDL_RenderSetClipRect(sdl, &inside);
      for (const DrawRecord& d : now.draws)
        if (SDL_HasIntersection(&d.box, &inside)) replay(now, d);
    } else {
      redraw_part(inside);
      parts.push_back(inside);
    }
  }
  last_rects = std::move(parts);
  screen_valid = true;
  SDL_SetRenderTarget(sdl, nullptr);
  SDL_RenderSetClipRect(sdl, nullptr);
  if (!output_kept) SDL_RenderCopy(sdl, screen, nullptr, nullptr);
  shown = whole ? Shown::whole : Shown::parts;
  return true;
}

bool Renderer::State::show_straight(int out_w, int out_h, bool clear) {
  SDL_SetRenderTarget(sdl, nullptr);
  SDL_RenderSetClipRect(sdl, nullptr);
  if (clear) {
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
  }
  SDL_RenderSetClipRect(sdl, &now.clip);
  for (const DrawRecord& d : now.draws) replay(now, d);
  SDL_RenderSetClipRect(sdl, nullptr);
  screen_valid = output_kept;
  last_rects.clear();
  redrawn.pixels = int64_t{out_w} * out_h;
  shown = Shown::straight;
  return true;
}

bool Renderer::State::read_pixels(const SDL_Rect& r, std::vector<uint32_t>& pixels,
                                  Uint32 format) {
  pixels.resize(static_cast<size_t>(r.w) * r.h);
  SDL_RenderSetClipRect(sdl, nullptr);
  return SDL_RenderReadPixels(sdl, &r, format, pixels.data(), r.w * 4) == 0;
}

SDL_Texture* Renderer::State::read_back(const SDL_Rect& r) {
  std::vector<uint32_t> pixels;
  if (!read_pixels(r, pixels)) return nullptr;
  SDL_Texture* tex =
      SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, r.w, r.h);
  if (tex && SDL_UpdateTexture(tex, nullptr, pixels.data(), r.w * 4) != 0) {
    SDL_DestroyTexture(tex);
    tex = nullptr;
  }
  if (tex) SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
  return tex;
}

void Renderer::State::copy_kept(SDL_Texture* from, const SDL_Rect& at, const SDL_Rect& r,
                                Uint8 alpha) {
  SDL_RenderSetClipRect(sdl, &r);
  SDL_SetTextureBlendMode(from, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(from, 255, 255, 255);
  SDL_SetTextureAlphaMod(from, alpha);
  SDL_Rect src{r.x - at.x, r.y - at.y, r.w, r.h};
  SDL_RenderCopy(sdl, from, &src, &r);
}

std::pair<Renderer::State::Under*, size_t> Renderer::State::find_under(
    const SDL_Rect& r, const std::vector<size_t>& drawn) {
  for (Under& u : unders) {
    SDL_Rect common{};
    if (!SDL_IntersectRect(&u.rect, &r, &common) || !SDL_RectEquals(&common, &r)) continue;
    // Its draws that touch r must be the first draws touching r now, in the same order;
    // the ones that do not touch r left none of its pixels.
    size_t k = 0;
    bool same = true;
    for (const DrawRecord& d : u.draws.draws) {
      if (!SDL_HasIntersection(&d.box, &r)) continue;
      if (k >= drawn.size() || !same_draw(u.draws, d, now, now.draws[drawn[k]])) {
        same = false;
        break;
      }
      ++k;
    }
    if (same && k > 0) {
      u.used = frame;
      return {&u, k};
    }
  }
  return {nullptr, 0};
}

void Renderer::State::keep_under(const SDL_Rect& r, const std::vector<size_t>& drawn,
                                 size_t count) {
  // One that r overlaps is out of date; so is the least used when there are too many.
  unders.erase(std::remove_if(unders.begin(), unders.end(),
                              [&](const Under& u) {
                                if (!SDL_HasIntersection(&u.rect, &r)) return false;
                                destroy(u.tex);
                                return true;
                              }),
               unders.end());
  if (unders.size() >= kMaxUnders) {
    auto old = std::min_element(unders.begin(), unders.end(),
                                [](const Under& a, const Under& b) { return a.used < b.used; });
    destroy(old->tex);
    unders.erase(old);
  }
  Under u;
  u.rect = r;
  u.used = frame;
  u.draws.clip = now.clip;
  u.tex = read_back(r);
  if (!u.tex) return;
  for (size_t k = 0; k < count; ++k) u.draws.add_from(now, now.draws[drawn[k]]);
  unders.push_back(std::move(u));
}

void Renderer::State::redraw_part(const SDL_Rect& r) {
  std::vector<size_t> drawn;
  for (size_t i = 0; i < now.draws.size(); ++i)
    if (SDL_HasIntersection(&now.draws[i].box, &r)) drawn.push_back(i);
  redrawn.pixels += area(r);
  auto [kept, start] = find_under(r, drawn);
  if (kept) {
    redrawn.from_kept += area(r);
    copy_kept(kept->tex, kept->rect, r);
  } else {
    SDL_RenderSetClipRect(sdl, &r);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderFillRect(sdl, &r);
    // The draws touching r that are the same as in the last frame, from the first on, are kept
    // when r was redrawn in the last frame too: it is likely to be again. Their picture is read
    // back from where it was drawn, so that copied back it is the same to the last bit.
    bool again = std::any_of(last_rects.begin(), last_rects.end(), [&](const SDL_Rect& q) {
      SDL_Rect common{};
      return SDL_IntersectRect(&q, &r, &common) && SDL_RectEquals(&common, &r);
    });
    size_t same = 0;
    if (again) {
      for (const DrawRecord& d : last.draws) {
        if (!SDL_HasIntersection(&d.box, &r)) continue;
        if (same >= drawn.size() || !same_draw(last, d, now, now.draws[drawn[same]])) break;
        ++same;
      }
    }
    if (same >= 2) {
      SDL_RenderSetClipRect(sdl, &r);
      for (size_t k = 0; k < same; ++k) replay(now, now.draws[drawn[k]]);
      keep_under(r, drawn, same);
      start = same;
    }
  }
  SDL_RenderSetClipRect(sdl, &r);
  for (size_t k = start; k < drawn.size(); ++k) replay(now, now.draws[drawn[k]]);
}

}  // namespace pr
