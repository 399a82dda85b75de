#pragma once
// The window renderer's state and what it does with it, declared for the files that make it up:
// renderer.cpp (the frame recorded and drawn), kept_parts.cpp (only what changed shown again),
// fade_pairs.cpp (fading pictures blended from kept pictures) and zoom_composition.cpp (the
// zooming layers drawn from one picture). Nothing outside them includes it.
#include "platform/sdl/renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
#include "platform/sdl/raster_worker.h"
#include "platform/sdl/ttf_text_metrics.h"

namespace pr {

using Mapping = ViewMapping;

// At most this many separate rectangles of a frame are redrawn; more are merged.
inline constexpr int kMaxDamageRects = 8;
// The fade pairs' pixel format: the one Mesa's OpenGL stores the texture in, so that putting a
// blended pair into it is a copy rather than a conversion of every pixel.
inline constexpr Uint32 kFadeFormat = SDL_PIXELFORMAT_ABGR8888;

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

  State(SDL_Renderer* r, TextMetrics& t, SpriteRasters& ras);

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

  ~State();

  // The texture's content number, given on first sight.
  uint64_t serial_of(SDL_Texture* tex);

  // Textures a frame's recorded draws still use are destroyed once it is drawn.
  void destroy(SDL_Texture* tex);

  // Destroys the textures retired while a frame was recorded.
  void free_retired();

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
  // The last step of build_zoom: the cells where the four pictures differ; it can be drawn.
  bool finish_zoom();
  // Frees a composition's textures and pictures.
  void drop_zoom(Zoom& z);

  // Frees the kept picture of the window and everything kept from it (parts, pairs,
  // compositions): the next frame is drawn whole.
  void drop_screen();
  // Frees every sprite texture, the particle sheet and the rasterized texts.
  void drop_sprites_and_text();
  // Frees an off-screen image's texture.
  void drop_target(size_t i);
  // Frees every off-screen image's texture.
  void drop_targets();

  // ---- pictures ----

  // The frame's texture, made on first use (from the raster worker's picture when it has
  // one); null when the renderer cannot make it.
  const SpriteTex* sprite_texture(SpriteId sprite, int frame, int w, int h);

  // A texture for a prepared raster. The texture holds the pixels from now on; the raster
  // itself is not kept.
  std::map<std::tuple<int, int, int, int>, SpriteTex>::iterator add_sprite(
      const std::tuple<int, int, int, int>& key, PreparedRaster p);

  // Hands the frame's wishes to the raster worker, and makes textures of a few of the
  // pictures it finished (each is a copy of its pixels, so a frame takes only some).
  void prepare(const Canvas& canvas, const Mapping& m);

  // Where a sprite lands: its texture and where the shared geometry puts it.
  struct SpritePlace {
    const SpriteTex* t = nullptr;
    SpriteGeometry g;
  };

  // Where a sprite frame drawn so lands, with its texture; false when it has none.
  bool place_sprite(SpriteId sprite, int frame, double x, double y, double xs, double ys,
                    double angle, const Mapping& m, SpritePlace& p);

  // The output rectangles a placed picture can put pixels in, with a pixel more on each side for
  // its filtering: its cells of visible pixels, or its whole box when turned or mirrored.
  std::vector<FRect> visible_rects(const SpritePlace& p);

  // Whether a command paints every pixel of the area with an opaque picture, hiding what was
  // drawn there before.
  bool paints_over(const DrawCmd& c, const Mapping& m, const SDL_Rect& area);

  // Sets how a sprite texture is sampled and blended; an opaque picture drawn at full alpha
  // replaces what is behind it instead of being blended with it.
  void set_sprite_look(const SpriteTex& t, Color color, double alpha, bool additive,
                       bool nearest);

  // SDL applies a texture's scale mode at once, to its draws still queued as well: those are
  // sent on first when the mode changes (a particle's picture is drawn both ways in a frame).
  void set_scale_mode(SDL_Texture* tex, SDL_ScaleMode mode);

  // Draws the part src of a sprite texture as the rectangles of its cover, mapped by a.
  void draw_pieces(const SpriteTex& t, const SDL_Rect& src, const Affine& a, Color color,
                   double alpha);

  // Draws the parts of the rectangles inside src as one geometry.
  void draw_rects(const SpriteTex& t, const std::vector<PixelRect>& rects, const SDL_Rect& src,
                  const Affine& a, Color color, double alpha);

  // Adds the pixels r of a picture, mapped by a, to the geometry being built. The picture's
  // pixel (u, v) is the texture's pixel (u - origin_x, v - origin_y) of tex_w x tex_h.
  void add_quad(const Affine& a, const PixelRect& r, SDL_Color look, int origin_x, int origin_y,
                int tex_w, int tex_h);

  // Sends the geometry built so far, textured by tex, as one draw.
  void send_geometry(SDL_Texture* tex);

  // A draw of the texture as it is set up now: colour and alpha mods, blending, sampling.
  DrawRecord texture_draw(SDL_Texture* tex, DrawRecord::Kind kind);

  // Sends a recorded draw to SDL as it was first meant to be sent.
  void replay(const FrameRecord& f, const DrawRecord& d);

  // SDL's software renderer cuts a rectangle's corner and its size to whole pixels each on its
  // own, which leaves a pixel's gap between pictures that meet (a button's stretched middle and
  // its cap); it is given rectangles whose edges are rounded already. A turning point relative
  // to the rectangle moves with its corner.
  SDL_FRect whole(const SDL_FRect& r, SDL_FPoint* center = nullptr) const;

  // Copies the part src of a texture (all of it when null) into dst, mirrored, then turned by
  // angle degrees clockwise about dst's corner plus center, with dst's edges rounded as whole()
  // says.
  void copy(SDL_Texture* tex, const SDL_Rect* src, SDL_FRect dst, double angle = 0,
            SDL_FPoint center = {}, bool flip_x = false, bool flip_y = false);

  // Sets a texture's colour, alpha and blending for its next draws.
  void set_look(SDL_Texture* tex, Color color, double alpha, SDL_BlendMode blend);

  // A sprite frame drawn at (x, y) with those scales and the game's angle.
  void draw_sprite(SpriteId sprite, int frame, double x, double y, double xs, double ys,
                   double angle, Color color, double alpha, bool additive, const Mapping& m);

  // A sub-rectangle of a frame (in the frame's units), its top-left corner at (x, y).
  void draw_sprite_part(const DrawCmd& c, const Mapping& m);

  // ---- text ----

  // The font at its pixel size for the output's scale, opened on first use.
  TTF_Font* pixel_font(FontId font);

  // The text laid out and rasterized line by line, kept between frames.
  TextBlock& text_block(FontId font, const std::string& str, double wrap);

  // A text call, each line from its raster.
  void draw_text(const DrawCmd& c, const Mapping& m);

  // Drops the texts not drawn for a while and now and then trims the heap.
  void tidy();

  // ---- rectangles, particles ----

  // A filled rectangle call.
  void draw_rect(const DrawCmd& c, const Mapping& m);

  // The point particle's texture, made on first use.
  SDL_Texture* point_texture();

  // Lays the sheet's pictures out in a row, each with a border of copies of its edge pixels
  // (filtering at its edge then reads what a texture of its own would clamp to), and uploads it.
  bool build_sheet();

  // Where a picture of the sheet is (the point when sprite is negative), added on first use.
  const PixelRect* sheet_picture(SpriteId sprite, bool additive, int w, int h);

  // The particles as one draw from the sheet, blended as premultiplied colour. False when the
  // renderer cannot blend that way or make the sheet.
  bool draw_particles_from_sheet(const ParticleSnapshot& snap, const Mapping& m);

  // A particles call: from the sheet, else each particle as a sprite or a point.
  void draw_particles(const DrawCmd& c, const Mapping& m);

  // ---- off-screen images ----

  // Brings an off-screen image's texture up to its recorded content. Leaves the render target
  // pointing at it; the caller sets the target it wants next.
  void update_target(const Canvas& canvas, int id);

  // A call that shows a part of an off-screen image.
  void draw_surface(const Canvas& canvas, const DrawCmd& c, const Mapping& m);

  // One recorded call of the canvas, whatever its kind.
  void draw_cmd(const Canvas& canvas, const DrawCmd& c, const Mapping& m);
};

}  // namespace pr
