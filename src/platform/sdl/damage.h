#pragma once
// What a frame sent to SDL's renderer, as plain records, and which parts of the output differ
// between two such frames. A window that keeps its last picture redraws only those parts.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace pr {

// One draw as the renderer received it: the primitive, its texture (by a number that changes
// whenever the texture's pixels may have), the 8-bit colour and alpha, blending and sampling,
// and the exact float positions. Two equal records put the same pixels in the same places.
struct DrawRecord {
  enum class Kind : uint8_t { geometry, copy, fill };
  Kind kind = Kind::fill;
  SDL_Texture* tex = nullptr;  // for drawing it again; not compared
  uint64_t texture = 0;        // the texture's content number; 0 without a texture
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  SDL_ScaleMode scale = SDL_ScaleModeNearest;
  SDL_Color color{};           // texture colour and alpha mods, or the fill's colour
  bool has_src = false;        // copy: a part of the texture, else all of it
  SDL_Rect src{};
  SDL_FRect dst{};             // copy and fill
  double angle = 0;            // copy: turned about dst's corner plus center
  SDL_FPoint center{};
  int flip = SDL_FLIP_NONE;
  uint32_t first_vertex = 0, vertices = 0, first_index = 0, indices = 0;  // geometry
  SDL_Rect box{};              // the output pixels it can touch
  // A geometry of several separate pieces (a frame's particles, a picture drawn by its cover):
  // the boxes of the pieces in the frame's `pieces`, which together hold every pixel it can
  // touch; none when it is one piece.
  uint32_t first_piece = 0, piece_count = 0;
  uint64_t hash = 0;
};

// A frame's draws in order, with the vertices and indices of its geometry.
struct FrameRecord {
  std::vector<DrawRecord> draws;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<SDL_Rect> pieces;  // the geometries' pieces' boxes
  SDL_Rect clip{};   // every draw is clipped to it
  void clear();
  // Adds a draw, working out its box (clipped to the frame's clip) and hash; a geometry's
  // vertices and indices are copied in.
  void add(DrawRecord d, const SDL_Vertex* v = nullptr, int nv = 0, const int* idx = nullptr,
           int ni = 0);
  // Adds a copy of a draw of another frame, with its own vertices, so that it outlives that
  // frame.
  void add_from(const FrameRecord& f, const DrawRecord& d);
};

// Whether two records (each with its frame) draw the same.
bool same_draw(const FrameRecord& fa, const DrawRecord& a, const FrameRecord& fb,
               const DrawRecord& b);

// The output pixels where two frames may differ, as at most max_rects rectangles inside the
// clip. Draws are matched in order (a longest common subsequence): a pixel that only matched
// draws touch is drawn by the same draws in the same order in both. A differing geometry of
// several pieces adds its pieces' boxes, not the one box around them. A frame of a different
// clip, or too many draws to match, is one rectangle: the whole clip; so is a frame whose
// draws that the other frame lacks altogether cover more than whole_share of the clip.
std::vector<SDL_Rect> find_damage(const FrameRecord& before, const FrameRecord& now,
                                  int max_rects = 8, double whole_share = 1);

// Whether two records draw the same but for their alpha (a blended picture fading in or out).
bool same_but_alpha(const FrameRecord& fa, const DrawRecord& a, const FrameRecord& fb,
                    const DrawRecord& b);
// The alpha a draw is blended with: its vertices' for geometry, else its colour's.
Uint8 draw_alpha(const FrameRecord& f, const DrawRecord& d);

// Where two frames differ: draws of now that differ from one of the last frame only in their
// alpha (fading), and the rectangles of every other difference, as find_damage gives them.
struct Damage {
  std::vector<SDL_Rect> rects;
  std::vector<size_t> fading;  // now's draws
};
Damage find_damage_and_fades(const FrameRecord& before, const FrameRecord& now, int max_rects);

// Rectangles merged until at most max_rects remain and none overlap another.
std::vector<SDL_Rect> merge_rects(std::vector<SDL_Rect> rects, int max_rects);

inline int64_t area(const SDL_Rect& r) { return static_cast<int64_t>(r.w) * r.h; }

}  // namespace pr
