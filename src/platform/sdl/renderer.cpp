#include "platform/sdl/renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <list>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/draw_geometry.h"
#include "engine/particles.h"
#include "engine/zoom_group.h"
#include "platform/sdl/damage.h"
#include "platform/sdl/pixel_mix.h"
#include "platform/sdl/raster_worker.h"
#include "platform/sdl/ttf_text_metrics.h"

namespace pr {

namespace {

using Mapping = ViewMapping;

SDL_FRect sdl_rect(const FRect& r) { return SDL_FRect{r.x, r.y, r.w, r.h}; }
FRect frect(const SDL_FRect& r) { return FRect{r.x, r.y, r.w, r.h}; }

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
// A frame that changes more than this share of the view is drawn whole: drawing each of its
// parts and the draws under them would cost more.
constexpr double kWholeFrameShare = 0.5;
// At most this many separate rectangles of a frame are redrawn; more are merged.
constexpr int kMaxDamageRects = 8;
// At most this many parts of the window keep a picture of their unchanging first draws.
constexpr size_t kMaxUnders = 8;
// Mesa's software OpenGL (llvmpipe) starts one drawing thread per core. Every thread costs
// time whenever a frame is drawn, even a small part of one; fewer threads take longer over a
// whole frame. Measured at 540x960 (docs/desktop.md): 8 keep the 99th percentile of a
// fast-tapping frame, gnomes swinging too, under 16 ms at about the least CPU, where 6 let it
// pass 16 ms and 12 or more cost more CPU without a shorter 99th percentile.
constexpr int kDrawingThreads = 8;
// An off-screen image not shown for this many frames gives its texture back.
constexpr int64_t kIdleTargetFrames = 60;
// At most this many fading pictures keep their pair of pictures.
constexpr size_t kMaxFades = 4;
// A pair not shown for this many frames (the light stands still, another screen shows) gives
// its memory back; it is made again when the picture fades again.
constexpr int64_t kFadeUnusedFrames = 150;
// The fade pairs' pixel format: the one Mesa's OpenGL stores the texture in, so that putting a
// blended pair into it is a copy rather than a conversion of every pixel.
constexpr Uint32 kFadeFormat = SDL_PIXELFORMAT_ABGR8888;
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
// A composition not drawn for this many frames gives its memory back.
constexpr int64_t kZoomUnusedFrames = 150;
// A fading picture smaller than this is drawn again exactly: a pair would save little.
constexpr int64_t kMinFadePixels = 128 * 128;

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
      img.pixels[y * kPointPixels + x] = (static_cast<uint32_t>(point_alpha(x, y)) << 24) | 0xFFFFFFu;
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

// Everything the renderer keeps between frames.
struct Renderer::State {
  // One line of rasterized text.
  struct Line {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;     // pixels
    double width = 0;     // scene units, as TextMetrics measures it
  };
  // A drawn text after line breaking, with when it was last drawn.
  struct TextBlock {
    std::vector<Line> lines;
    int64_t used = 0;
  };
  // A sprite frame's texture and what drawing it needs to know of its pixels.
  struct SpriteTex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;              // the raster's size
    bool opaque = false;           // nothing drawn before it shows through
    std::vector<PixelRect> cover;  // the pixels worth drawing (but the solid ones)
    std::vector<PixelRect> solid;  // pixels that hide what is behind them, when worth apart
    PixelRect part;                // the part of the raster in the texture: all, or the cover's
    bool shared = false;           // the texture belongs to an earlier frame of the same pixels
  };
  // An off-screen image and the content version it shows.
  struct Target {
    SDL_Texture* tex = nullptr;
    unsigned version = 0;
    int w = 0, h = 0;
    bool drawing = false;
    bool premultiplied = false;
    int64_t shown = 0;  // the last frame that showed it
  };

  State(SDL_Renderer* r, TextMetrics& t, SpriteRasters& ras) : sdl(r), text(t), rasters(ras) {
    SDL_RendererInfo info{};
    // SDL's software renderer samples triangles without filtering: it gets whole copies.
    if (SDL_GetRendererInfo(sdl, &info) == 0 && info.name)
      pieces = std::strcmp(info.name, "software") != 0;
    if (pieces && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0) drawing = Drawing::kept_parts;
    worker = std::make_unique<RasterWorker>(rasters.asset_dir(), rasters.cache_dir(), pieces,
                                            kCoverCell);
  }

  SDL_Renderer* sdl;
  TextMetrics& text;
  SpriteRasters& rasters;
  double scale = 0;
  Placement placement;
  int64_t frame = 0;
  SDL_BlendMode premultiplied = SDL_BLENDMODE_BLEND;
  // Whether sprites are drawn as the rectangles of their covers rather than as whole copies.
  bool pieces = true;
  bool made_textures = false;  // since the heap was last trimmed
  std::map<std::tuple<int, int, int, int>, SpriteTex> sprites;
  // Rasterizes the pictures a frame asks to have ready, away from the drawing.
  std::unique_ptr<RasterWorker> worker;
  // The frame first made of each picture's raster, by its size and pixels: an animation that
  // holds a pose repeats a frame, and the repeat shares the texture instead of a copy.
  std::map<std::tuple<int, int, int, uint64_t>, std::tuple<int, int, int, int>> same_pixels;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::unordered_map<std::string, TextBlock> texts;
  std::vector<TTF_Font*> fonts = std::vector<TTF_Font*>(kFontCount, nullptr);
  // The measuring fonts' owner, when it is the game's own: drawing shares its opened files.
  TtfTextMetrics* shared_fonts = dynamic_cast<TtfTextMetrics*>(&text);
  std::vector<Target> targets;
  SDL_Texture* point = nullptr;
  // Every picture particles are drawn with, premultiplied, side by side in one texture, so that
  // a frame's particles, additive or not, are one draw: each change of texture or blending
  // between draws costs a software OpenGL noticeable time.
  struct SheetPicture {
    Image pixels;
    PixelRect at;  // where it is in the sheet
  };
  std::map<std::tuple<int, bool, int, int>, SheetPicture> sheet_pictures;
  SDL_Texture* sheet = nullptr;
  int sheet_w = 0, sheet_h = 0;

  // What the window shows is kept: the draws of the last frame shown, and (when that frame was
  // drawn into it) an image of the window's picture. A frame is compared with the last one as
  // the draws SDL receives, and only the rectangles where they differ are drawn again.
  Drawing drawing = Drawing::direct;
  FrameRecord* recording = nullptr;  // while set, draws are recorded instead of sent
  FrameRecord last, now;
  bool last_valid = false;          // `last` is what the window shows
  SDL_Texture* screen = nullptr;    // the window's picture, output-sized
  int screen_w = 0, screen_h = 0;
  bool screen_valid = false;        // it holds the last frame shown
  // The window's own back buffer keeps its pixels from one present to the next (checked, as
  // Mesa's software OpenGL does): it is then the kept picture, which needs no copying.
  bool output_kept = false;
  bool exposed = false;             // the window must be shown again
  Renderer::Shown shown = Renderer::Shown::whole;  // by the last draw
  Renderer::Redrawn redrawn;                       // by the last draw
  // A part of the window redrawn in frame after frame whose first draws stay the same while a
  // later one changes (a light pulsing over a still scene): the picture those first draws leave
  // is kept, so that a frame copies it and draws only the rest on top. The light is then
  // blended over exactly the pixels a whole redraw blends it over, so the result is the same to
  // the last bit, which blending two kept pictures at the light's alpha would not be.
  struct Under {
    SDL_Rect rect{};     // output pixels inside the view
    FrameRecord draws;   // the draws touching it that the picture holds, in order
    int64_t used = 0;    // the frame it was last copied in
    SDL_Texture* tex = nullptr;  // rect-sized: the picture, read back from where it was drawn
  };
  std::vector<Under> unders;
  // A part of the window where one blended picture fades while everything else stays: blending
  // is linear in its alpha, so the part is the picture without it blended with the picture
  // with it at full alpha, at its alpha. Up to rounding: where later draws blend over it, the
  // result may differ from drawing it at that alpha by a few levels. The pair is blended here,
  // on the CPU, and the result copied into the window: one opaque copy costs the rasterizer
  // about half of what an opaque copy and a blended one cost it, and the blend itself far less.
  struct Fade {
    SDL_Rect rect{};                 // the fading picture's box
    FrameRecord draws;               // the draws touching it, in order
    size_t at = 0;                   // the fading one among them
    // Where the pair differs, in 32-pixel cells of the box: elsewhere the fading picture is
    // hidden or clear, its alpha changes nothing there, and those pixels are left as they are.
    std::vector<SDL_Rect> differs;
    // The pixels of the differs rectangles, one after the other, each row by row (kFadeFormat):
    // without the fading picture and with it at full alpha.
    std::vector<uint32_t> without, with;
    SDL_Rect span{};                 // the differs rectangles' bounds
    SDL_Texture* blended = nullptr;  // span-sized: the pair blended at `alpha`, where it differs
    int alpha = -1;                  // the alpha `blended` holds; -1 for none yet
    int64_t used = 0;
  };
  std::list<Fade> fades;  // pointers to them stay valid while others come and go
  // While the combo zooms the scene, the background, the ore's two lights, the ore and the
  // stone cover scale together about one point and cover most of the window: drawing each of
  // them whole in every frame is most of what tapping costs. They are composed at a detail a
  // little above the zoom's and drawn as one opaque picture, scaled. The lights' alphas change
  // in nearly every frame; as blending is linear in each (whatever is blended over them at
  // alphas that stay), four compositions are kept (each light off or at full alpha) and mixed
  // at the two alphas on the CPU, only in the cells where the four differ. Up to rounding and
  // the resampling of the composition: a few levels where edges are sharp.
  struct Zoom {
    std::vector<DrawCmd> layers;  // what it holds: the group's composed calls, their scale aside
    size_t lights = 0;            // how many of them after the first are mixed at their alphas
    // The output pixels the layers over the one drawn apart can reach, at the scale composed at
    // (with a pixel more on each side): where the one drawn apart must not reach.
    std::vector<FRect> over;
    double scale = 0;             // the scale composed at
    double view_scale = 0;        // the output's scale then
    SDL_Rect box{};               // its pixels, in output pixels at that scale
    std::vector<SDL_Rect> differs;  // cells of box (from its corner) where the four differ
    // Drawn into, the box at its corner: the first picture (neither light), mixed in the
    // differs cells.
    SDL_Texture* tex = nullptr;
    int alpha_a = 0, alpha_b = 0;  // the alphas tex holds
    bool ready = false;            // made: it can be drawn
    int64_t used = 0;
    // The part of the box the lights can reach (only there can the four differ) and the four
    // pictures of it, as read back.
    SDL_Rect lit{};
    std::vector<uint32_t> full[4];
    // While it is made, a step a frame (each step reads back what the last one drew, so that
    // no frame waits for the rasterizer): how many steps are done, the texture the lit
    // pictures are drawn in (lit at its corner), and the mappings that put the box's and lit's
    // corners at the textures' own.
    int built = 0;
    SDL_Texture* target = nullptr;
    Mapping mapping, lit_mapping;
  };
  Zoom zoom, next;        // the one drawn, and the one being made
  DrawCmd zoom_last;      // the zoom group's first call when it was last drawn
  int zoom_still = 0;     // how many draws since then had its scale
  std::vector<SDL_Rect> last_fading;  // the boxes of the pictures that faded in the last frame
  std::vector<SDL_Rect> last_rects;    // the rectangles the last frame shown redrew
  std::vector<uint32_t> fade_pixels;   // a band of a pair blended, before it goes into its texture
  // A number per texture that changes whenever its pixels may have: a texture destroyed and
  // another made at its address, or an off-screen image redrawn, gets a new one.
  std::unordered_map<SDL_Texture*, uint64_t> serials;
  uint64_t next_serial = 0;
  std::vector<SDL_Texture*> retired;  // destroyed once the frame being recorded is drawn

  ~State() {
    drop_sprites_and_text();
    drop_targets();
    drop_screen();
    free_retired();
  }

  uint64_t serial_of(SDL_Texture* tex) {
    auto [it, added] = serials.try_emplace(tex, 0);
    if (added) it->second = ++next_serial;
    return it->second;
  }

  // Textures a frame's recorded draws still use are destroyed once it is drawn.
  void destroy(SDL_Texture* tex) {
    serials.erase(tex);
    if (recording) retired.push_back(tex);
    else SDL_DestroyTexture(tex);
  }

  void free_retired() {
    for (SDL_Texture* t : retired) SDL_DestroyTexture(t);
    retired.clear();
  }

  // Shows the recorded frame: nothing when it draws what the window shows, else the rectangles
  // where it differs (into the kept picture, then copied to the window), or all of it. Whether
  // the window needs presenting.
  bool show(int out_w, int out_h, bool clear);
  // Draws the recorded frame whole straight into the output (cleared first when clear says);
  // the kept picture then no longer holds what the window shows.
  bool show_straight(int out_w, int out_h, bool clear);
  // Brings the part r of the kept picture to the frame being shown: its draws in order, starting
  // from a kept picture of the first of them where one still holds.
  void redraw_part(const SDL_Rect& r);
  // The kept picture under r that holds the first draws of `drawn` (now's draws touching r),
  // with how many it holds; null when none does.
  std::pair<Under*, size_t> find_under(const SDL_Rect& r, const std::vector<size_t>& drawn);
  // Keeps the picture the first `count` draws of `drawn` have just left in r.
  void keep_under(const SDL_Rect& r, const std::vector<size_t>& drawn, size_t count);
  // Reads the pixels in r of the current target (row by row); false when it cannot.
  bool read_pixels(const SDL_Rect& r, std::vector<uint32_t>& pixels,
                   Uint32 format = SDL_PIXELFORMAT_ARGB8888);
  // A static texture of the pixels in r of the current target; null when it cannot be read.
  SDL_Texture* read_back(const SDL_Rect& r);
  // Copies the part r of a texture of what lies at `at` to r in the current target, blended at
  // alpha unless that is 255.
  void copy_kept(SDL_Texture* from, const SDL_Rect& at, const SDL_Rect& r, Uint8 alpha = 255);
  // The kept pair for the fading draw j of now, whose box is box, where the draws outside the
  // holes are still the pair's, or else outside the holes it adds to more (the parts where
  // other draws differ from the pair's, to be drawn again on top); null when there is none.
  Fade* find_fade(const SDL_Rect& box, size_t j, const std::vector<SDL_Rect>& holes,
                  std::vector<SDL_Rect>& more);
  // Draws and keeps the pair for the fading draw j of now; null when it cannot.
  Fade* make_fade(const SDL_Rect& box, size_t j);
  // Shows a kept pair blended at the fading draw's alpha.
  void show_fade(Fade& f, Uint8 alpha);
  // Records the zoom group [g.begin, g.end) of the frame's calls as one draw of its
  // composition, and makes the next one a step further; false when no composition serves
  // this frame (the group is then drawn layer by layer).
  bool draw_zoom(const std::vector<DrawCmd>& cmds, const ZoomGroup& g, const Mapping& m);
  // Whether a composition holds the group's layers as this frame draws them, scale aside.
  bool same_layers(const Zoom& z, const std::vector<DrawCmd>& cmds, const ZoomGroup& g,
                   const Mapping& m) const;
  // Begins the next composition, for the zoom at scale s and growing; nothing when the layers
  // cannot be composed.
  void start_zoom(const std::vector<DrawCmd>& cmds, const ZoomGroup& g, const Mapping& m,
                  double s);
  // Takes the next composition a step further: draws a picture, reads back the one drawn in
  // the last step, and after the fourth keeps the cells where they differ; false when it fails.
  bool build_zoom(const std::vector<DrawCmd>& cmds, const ZoomGroup& g);
  // Draws the group's first layer and the lights of mask k (bit 0 the first light) for the
  // composition z with the mapping given.
  void draw_zoom_picture(const Zoom& z, const std::vector<DrawCmd>& cmds, const ZoomGroup& g,
                         int k, const Mapping& m);
  bool finish_zoom();
  void drop_zoom(Zoom& z) {
    if (z.tex) destroy(z.tex);
    if (z.target) destroy(z.target);
    z = Zoom{};
  }

  void drop_screen() {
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

  void drop_sprites_and_text() {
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

  void drop_target(size_t i) {
    if (targets[i].tex) {
      destroy(targets[i].tex);
      made_textures = true;  // its pixels go back to the system with the next trim
    }
    targets[i] = Target{};
  }

  void drop_targets() {
    for (size_t i = 0; i < targets.size(); ++i) drop_target(i);
  }

  // ---- pictures ----

  // The frame's texture, made on first use (from the raster worker's picture when it has
  // one); null when the renderer cannot make it.
  const SpriteTex* sprite_texture(SpriteId sprite, int frame, int w, int h) {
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

  // A texture for a prepared raster. The texture holds the pixels from now on; the raster
  // itself is not kept.
  std::map<std::tuple<int, int, int, int>, SpriteTex>::iterator add_sprite(
      const std::tuple<int, int, int, int>& key, PreparedRaster p) {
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

  // Hands the frame's wishes to the raster worker, and makes textures of a few of the
  // pictures it finished (each is a copy of its pixels, so a frame takes only some).
  void prepare(const Canvas& canvas, const Mapping& m) {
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

  // Where a sprite lands: its texture and where the shared geometry puts it.
  struct SpritePlace {
    const SpriteTex* t = nullptr;
    SpriteGeometry g;
  };

  bool place_sprite(SpriteId sprite, int frame, double x, double y, double xs, double ys,
                    double angle, const Mapping& m, SpritePlace& p) {
    SpriteRaster r;
    if (!sprite_raster(sprite, frame, xs, ys, m.s, r)) return false;
    p.t = sprite_texture(sprite, r.frame, r.w, r.h);
    if (!p.t) return false;
    p.g = place_geometry(sprite_info(sprite), r.w, r.h, x, y, xs, ys, angle, m);
    return true;
  }

  // The output rectangles a placed picture can put pixels in, with a pixel more on each side for
  // its filtering: its cells of visible pixels, or its whole box when turned or mirrored.
  std::vector<FRect> visible_rects(const SpritePlace& p) {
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

  // Whether a command paints every pixel of the area with an opaque picture, hiding what was
  // drawn there before.
  bool paints_over(const DrawCmd& c, const Mapping& m, const SDL_Rect& area) {
    SpritePlace p;
    if (c.op != DrawOp::sprite || c.angle != 0 || level(c.alpha) != 255 ||
        !place_sprite(c.sprite, c.frame, c.x, c.y, c.xscale, c.yscale, 0, m, p) || !p.t->opaque)
      return false;
    const FRect& d = p.g.dst;
    return d.x <= area.x && d.y <= area.y && d.x + d.w >= area.x + area.w &&
           d.y + d.h >= area.y + area.h;
  }

  // Sets how a sprite texture is sampled and blended; an opaque picture drawn at full alpha
  // replaces what is behind it instead of being blended with it.
  void set_sprite_look(const SpriteTex& t, Color color, double alpha, bool additive,
                       bool nearest) {
    SDL_BlendMode blend = additive                      ? SDL_BLENDMODE_ADD
                          : t.opaque && level(alpha) == 255 ? SDL_BLENDMODE_NONE
                                                        : SDL_BLENDMODE_BLEND;
    set_look(t.tex, color, alpha, blend);
    set_scale_mode(t.tex, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  }

  // SDL applies a texture's scale mode at once, to its draws still queued as well: those are
  // sent on first when the mode changes (a particle's picture is drawn both ways in a frame).
  void set_scale_mode(SDL_Texture* tex, SDL_ScaleMode mode) {
    SDL_ScaleMode now;
    if (SDL_GetTextureScaleMode(tex, &now) == 0 && now == mode) return;
    SDL_RenderFlush(sdl);
    SDL_SetTextureScaleMode(tex, mode);
  }

  // Draws the part src of a sprite texture as the rectangles of its cover, mapped by a.
  void draw_pieces(const SpriteTex& t, const SDL_Rect& src, const Affine& a, Color color,
                   double alpha) {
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

  // Draws the parts of the rectangles inside src as one geometry.
  void draw_rects(const SpriteTex& t, const std::vector<PixelRect>& rects, const SDL_Rect& src,
                  const Affine& a, Color color, double alpha) {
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

  // Adds the pixels r of a picture, mapped by a, to the geometry being built. The picture's
  // pixel (u, v) is the texture's pixel (u - origin_x, v - origin_y) of tex_w x tex_h.
  void add_quad(const Affine& a, const PixelRect& r, SDL_Color look, int origin_x, int origin_y,
                int tex_w, int tex_h) {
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

  void send_geometry(SDL_Texture* tex) {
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

  // A draw of the texture as it is set up now: colour and alpha mods, blending, sampling.
  DrawRecord texture_draw(SDL_Texture* tex, DrawRecord::Kind kind) {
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

  // Sends a recorded draw to SDL as it was first meant to be sent.
  void replay(const FrameRecord& f, const DrawRecord& d) {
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

  // SDL's software renderer cuts a rectangle's corner and its size to whole pixels each on its
  // own, which leaves a pixel's gap between pictures that meet (a button's stretched middle and
  // its cap); it is given rectangles whose edges are rounded already. A turning point relative
  // to the rectangle moves with its corner.
  SDL_FRect whole(const SDL_FRect& r, SDL_FPoint* center = nullptr) const {
    if (pieces) return r;
    FPoint c = center ? FPoint{center->x, center->y} : FPoint{};
    SDL_FRect out = sdl_rect(whole_pixels(frect(r), &c));
    if (center) *center = SDL_FPoint{c.x, c.y};
    return out;
  }

  // Copies the part src of a texture (all of it when null) into dst, mirrored, then turned by
  // angle degrees clockwise about dst's corner plus center, with dst's edges rounded as whole()
  // says.
  void copy(SDL_Texture* tex, const SDL_Rect* src, SDL_FRect dst, double angle = 0,
            SDL_FPoint center = {}, bool flip_x = false, bool flip_y = false) {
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

  void set_look(SDL_Texture* tex, Color color, double alpha, SDL_BlendMode blend) {
    SDL_SetTextureColorMod(tex, color_red(color), color_green(color), color_blue(color));
    SDL_SetTextureAlphaMod(tex, level(alpha));
    SDL_SetTextureBlendMode(tex, blend);
  }

  void draw_sprite(SpriteId sprite, int frame, double x, double y, double xs, double ys,
                   double angle, Color color, double alpha, bool additive, const Mapping& m) {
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

  // A sub-rectangle of a frame (in the frame's units), its top-left corner at (x, y).
  void draw_sprite_part(const DrawCmd& c, const Mapping& m) {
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

  // ---- text ----

  TTF_Font* pixel_font(FontId font) {
    if (!fonts[font]) {
      std::string path = font_path(font);
      if (path.empty()) return nullptr;
      int size = raster_pixels(font_info(font).size * scale);
      fonts[font] = shared_fonts ? static_cast<TTF_Font*>(shared_fonts->open(font, size))
                                 : TTF_OpenFont(path.c_str(), size);
    }
    return fonts[font];
  }

  TextBlock& text_block(FontId font, const std::string& str, double wrap) {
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

  void draw_text(const DrawCmd& c, const Mapping& m) {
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

  // Drops the texts not drawn for a while and now and then trims the heap.
  void tidy() {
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

  // ---- rectangles, particles ----

  void draw_rect(const DrawCmd& c, const Mapping& m) {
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

  SDL_Texture* point_texture() {
    if (!point) point = upload(sdl, point_image());
    return point;
  }

  // Lays the sheet's pictures out in a row, each with a border of copies of its edge pixels
  // (filtering at its edge then reads what a texture of its own would clamp to), and uploads it.
  bool build_sheet() {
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

  // Where a picture of the sheet is (the point when sprite is negative), added on first use.
  const PixelRect* sheet_picture(SpriteId sprite, bool additive, int w, int h) {
    auto key = std::make_tuple(static_cast<int>(sprite), additive, w, h);
    auto it = sheet_pictures.find(key);
    if (it == sheet_pictures.end()) {
      Image img = sprite < 0 ? point_image() : rasters.take(sprite, 0, w, h);
      it = sheet_pictures.emplace(key, SheetPicture{premultiply(img, additive), {}}).first;
      if (!build_sheet()) return nullptr;
    }
    return &it->second.at;
  }

  // The particles as one draw from the sheet, blended as premultiplied colour. False when the
  // renderer cannot blend that way or make the sheet.
  bool draw_particles_from_sheet(const ParticleSnapshot& snap, const Mapping& m) {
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

  void draw_particles(const DrawCmd& c, const Mapping& m) {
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

  // ---- off-screen images ----

  // Brings an off-screen image's texture up to its recorded content. Leaves the render target
  // pointing at it; the caller sets the target it wants next.
  void update_target(const Canvas& canvas, int id) {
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

  void draw_surface(const Canvas& canvas, const DrawCmd& c, const Mapping& m) {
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

  void draw_cmd(const Canvas& canvas, const DrawCmd& c, const Mapping& m) {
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
};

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
    const DrawRecord& d = now.draws[i];
    if (i == j) f.at = f.draws.draws.size();
    if (d.kind == DrawRecord::Kind::geometry)
      f.draws.add(d, &now.vertices[d.first_vertex], static_cast<int>(d.vertices),
                  &now.indices[d.first_index], static_cast<int>(d.indices));
    else
      f.draws.add(d);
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
  for (size_t k = 0; k < count; ++k) {
    const DrawRecord& d = now.draws[drawn[k]];
    // A copy of the record, with its own vertices, so that it outlives the frame.
    if (d.kind == DrawRecord::Kind::geometry)
      u.draws.add(d, &now.vertices[d.first_vertex], static_cast<int>(d.vertices),
                  &now.indices[d.first_index], static_cast<int>(d.indices));
    else
      u.draws.add(d);
  }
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

void prepare_gl() {
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  const std::string threads = std::to_string(std::clamp(SDL_GetCPUCount(), 1, kDrawingThreads));
  setenv("LP_NUM_THREADS", threads.c_str(), 0);
}

}  // namespace pr
