#include "platform/sdl/offscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ore.h"
#include "engine/particles.h"
#include "platform/sdl/sprite_cache.h"
#include "runner/headless_host.h"
#include <SDL_ttf.h>

namespace pr {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "pebblerage-render-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

struct Rgb {
  int r, g, b;
};

Rgb rgb(uint32_t argb) {
  return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
          static_cast<int>(argb & 0xFF)};
}

::testing::AssertionResult near(const Image& img, int x, int y, Rgb want, int tolerance = 6) {
  Rgb got = rgb(img.at(x, y));
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b
         << ", expected " << want.r << "," << want.g << "," << want.b;
}

void write_file(const std::string& file, const std::string& text) {
  fs::create_directories(fs::path(file).parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The ore chip's picture in a test asset folder: left half red, right half blue, so
// mirroring and turning show where its halves land.
const char* const kHalvesSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
    R"(<rect x="0" y="0" width="32" height="64" fill="#ff0000"/>)"
    R"(<rect x="32" y="0" width="32" height="64" fill="#0000ff"/></svg>)";
const char* const kWhiteSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
    R"(<rect x="0" y="0" width="64" height="64" fill="#ffffff"/></svg>)";

// What draws the pixels: SDL's software renderer (screenshots, headless runs) or the renderer a
// window gets (OpenGL where there is one), which draws sprites as the rectangles of their covers.
enum class Backend { software, window };

std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::software ? "Software" : "Window";
}

// The chip as a red frame 16 units wide around a transparent hole 32 units across, and as a
// red square 16 units across in the bottom right quarter of an otherwise empty frame.
const char* const kFrameSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
    R"(<path d="M0 0H64V64H0ZM16 16V48H48V16Z" fill="#ff0000" fill-rule="evenodd"/></svg>)";
const char* const kSquareSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
    R"(<rect x="40" y="40" width="16" height="16" fill="#ff0000"/></svg>)";

class RendererTest : public ::testing::TestWithParam<Backend> {
 protected:
  // Draws the canvas's view into width x height pixels with the backend under test.
  Image render(const Canvas& canvas, const View& view, int width, int height,
               const std::string& asset_dir = default_asset_dir()) {
    Image img;
    std::string error;
    if (GetParam() == Backend::window) {
      if (!render_in_hidden_window(canvas, view, width, height, text_, img, error, asset_dir))
        ADD_FAILURE() << error;
      return img;
    }
    std::string png = out_.file("shot.png");
    EXPECT_TRUE(render_screenshot(canvas, view, width, height, text_, png, error, asset_dir))
        << error;
    EXPECT_TRUE(read_png(png, img, error)) << error;
    return img;
  }
  // Renders the canvas at one pixel per unit (a 200 x 200 view).
  Image shoot(const Canvas& canvas, const std::string& asset_dir, int size = 200) {
    return render(canvas, View{0, 0, 200, 200}, size, size, asset_dir);
  }
  std::string chip_assets(const char* svg) {
    write_file(sprite_file(assets_.path(), spr("sp_ore_chip"), 0), svg);
    return assets_.path();
  }

  void SetUp() override {
    if (GetParam() != Backend::window) return;
    // Machines without any accelerated (or software OpenGL) renderer only have the other path.
    Image probe;
    std::string error;
    if (!render_in_hidden_window(Canvas{}, View{0, 0, 8, 8}, 8, 8, text_, probe, error))
      GTEST_SKIP() << "no window renderer here: " << error;
  }

  TtfTextMetrics text_;
  TempDir out_, assets_;
};

INSTANTIATE_TEST_SUITE_P(Backends, RendererTest,
                         ::testing::Values(Backend::software, Backend::window), backend_name);

TEST_P(RendererTest, ScreenshotOfARecordedFrameShowsItsCalls) {
  // A phone-shaped view drawn small: 270 x 480 pixels for 1152 x 2048 units.
  Canvas canvas;
  canvas.begin_frame();
  canvas.rect(100, 100, 600, 600, make_color(10, 200, 30));
  canvas.sprite(spr("sp_main_ore"), 0, 576, 1200, 1, 1, 0, make_color(255, 147, 51));
  canvas.text(fnt("main_font2"), "12 345", 576, 1800, HAlign::center, VAlign::middle,
              make_color(242, 242, 215));
  Image img = render(canvas, View{0, 0, 1152, 2048}, 270, 480);
  ASSERT_EQ(img.width, 270);
  EXPECT_EQ(img.height, 480);

  const double s = 480.0 / 2048;
  // The rectangle's colour where it was drawn, black outside it.
  EXPECT_TRUE(near(img, static_cast<int>(350 * s), static_cast<int>(350 * s), {10, 200, 30}, 2));
  EXPECT_TRUE(near(img, static_cast<int>(700 * s), static_cast<int>(350 * s), {0, 0, 0}, 2));
  // The ore is there, tinted: its pixels are lit and warmer in red than in blue.
  Rgb ore = rgb(img.at(static_cast<int>(576 * s), static_cast<int>(1200 * s)));
  EXPECT_GT(ore.r, 40);
  EXPECT_GT(ore.r, ore.b);
  // The text lights some pixels in its line and none far below it.
  int lit = 0;
  for (int y = static_cast<int>(1760 * s); y < static_cast<int>(1840 * s); ++y)
    for (int x = 0; x < img.width; ++x) lit += rgb(img.at(x, y)).g > 150;
  EXPECT_GT(lit, 20);
  std::set<uint32_t> colours(img.pixels.begin(), img.pixels.end());
  EXPECT_GT(colours.size(), 50u);
}

TEST(Screenshot, WorksWithoutADisplay) {
  const char* display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  Canvas canvas;
  canvas.rect(0, 0, 200, 200, make_color(1, 2, 3));
  TtfTextMetrics text;
  TempDir out;
  std::string png = out.file("shot.png"), error;
  bool made = render_screenshot(canvas, View{0, 0, 200, 200}, 20, 20, text, png, error);
  if (display) setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_TRUE(made) << error;
  Image img;
  ASSERT_TRUE(read_png(png, img, error)) << error;
  ASSERT_EQ(img.width, 20);
  EXPECT_TRUE(near(img, 10, 10, {1, 2, 3}, 0));
}

TEST(PlaceView, FillsTheHeightOrTheWidthAndCentres) {
  struct Case {
    double view_w, view_h;
    int out_w, out_h;
    double scale, x, y;
  };
  const Case cases[] = {
      {1152, 2048, 1080, 1920, 0.9375, 0, 0},                  // the phone the view was made for
      {1152, 2048, 1920, 1080, 1080.0 / 2048, 656.25, 0},      // a landscape window: bars left and right
      {1152, 2048, 576, 1920, 0.5, 0, 448},                    // a narrow window: bars above and below
      {1152, 2048, 0, 1920, 1, 0, 0},                          // nothing to draw into
  };
  for (const Case& c : cases) {
    Placement p = place_view(View{432, 0, c.view_w, c.view_h}, c.out_w, c.out_h);
    EXPECT_DOUBLE_EQ(p.scale, c.scale) << c.out_w << "x" << c.out_h;
    EXPECT_DOUBLE_EQ(p.x, c.x) << c.out_w << "x" << c.out_h;
    EXPECT_DOUBLE_EQ(p.y, c.y) << c.out_w << "x" << c.out_h;
  }
}

TEST_P(RendererTest, TheViewIsLetterboxedAndNothingSpillsIntoTheBars) {
  // A rectangle, and an opaque picture wider than the view that paints all of it first.
  std::string assets = chip_assets(kWhiteSvg);
  Canvas rect, picture;
  rect.rect(-100, 0, 300, 200, make_color(200, 100, 0));  // wider than the 200-unit view
  picture.sprite(spr("sp_ore_chip"), 0, 100, 100, 6, 6, 0, make_color(200, 100, 0));
  for (const Canvas* canvas : {&rect, &picture}) {
    Image img = render(*canvas, View{0, 0, 200, 200}, 300, 100, assets);
    ASSERT_EQ(img.width, 300);
    EXPECT_TRUE(near(img, 100, 50, {200, 100, 0}, 1));
    EXPECT_TRUE(near(img, 195, 50, {200, 100, 0}, 1));
    EXPECT_TRUE(near(img, 40, 50, {0, 0, 0}, 0));
    EXPECT_TRUE(near(img, 260, 50, {0, 0, 0}, 0));
  }
}

TEST_P(RendererTest, SpritesAreMirroredAndTurnedAboutTheirOrigin) {
  // The chip is 64 units square with its origin in the middle, drawn at (100, 100).
  struct Case {
    const char* what;
    double xscale, yscale, angle;
    int red_x, red_y, blue_x, blue_y;
  };
  const Case cases[] = {
      {"plain", 1, 1, 0, 84, 100, 116, 100},
      {"mirrored", -1, 1, 0, 116, 100, 84, 100},
      {"turned a quarter counter-clockwise", 1, 1, 90, 100, 116, 100, 84},
      {"turned a quarter clockwise", 1, 1, -90, 100, 84, 100, 116},
      {"twice as wide", 2, 1, 0, 50, 100, 150, 100},
  };
  std::string assets = chip_assets(kHalvesSvg);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas;
    canvas.sprite(spr("sp_ore_chip"), 0, 100, 100, c.xscale, c.yscale, c.angle);
    Image img = shoot(canvas, assets);
    EXPECT_TRUE(near(img, c.red_x, c.red_y, {255, 0, 0}));
    EXPECT_TRUE(near(img, c.blue_x, c.blue_y, {0, 0, 255}));
  }
}

TEST_P(RendererTest, FramesThatAreTheSamePictureShareItAndTheOthersKeepTheirOwn) {
  // An animation holding a pose repeats a frame: frames 0, 1 and 3 are one red square, frame 2
  // a blue one. Each drawn frame shows its own pixels, and the renderer closes cleanly.
  const char* red =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 160 160">)"
      R"(<rect x="40" y="40" width="80" height="80" fill="#ff0000"/></svg>)";
  const char* blue =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 160 160">)"
      R"(<rect x="40" y="40" width="80" height="80" fill="#0000ff"/></svg>)";
  const SpriteId badge = spr("sp_achiev_upgrade_nums");
  for (int f : {0, 1, 3}) write_file(sprite_file(assets_.path(), badge, f), red);
  write_file(sprite_file(assets_.path(), badge, 2), blue);
  Canvas canvas;
  const int order[] = {0, 2, 1, 3, 2};
  for (int i = 0; i < 5; ++i) canvas.sprite(badge, order[i], 100 + 160 * i, 100);
  Image img = render(canvas, View{0, 0, 820, 200}, 820, 200, assets_.path());
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Rgb want = order[i] == 2 ? Rgb{0, 0, 255} : Rgb{255, 0, 0};
    EXPECT_TRUE(near(img, 100 + 160 * i, 100, want));
  }
}

TEST_P(RendererTest, APictureShowsWhatIsBehindItsTransparentParts) {
  // The chip at (100, 100) over green: its red parts red, the rest green.
  struct Case {
    const char* what;
    const char* svg;
    double xscale, yscale, angle;
    std::vector<std::pair<int, int>> red, green;
  };
  const Case cases[] = {
      {"frame twice the size", kFrameSvg, 2, 2, 0, {{44, 100}, {100, 44}, {156, 156}},
       {{100, 100}, {75, 120}, {20, 20}}},
      {"frame a third larger, mirrored", kFrameSvg, -1.3, 1.3, 0,
       {{65, 100}, {135, 100}, {100, 135}}, {{100, 100}, {150, 100}, {100, 40}}},
      {"frame turned an eighth", kFrameSvg, 2, 2, 45, {{100, 50}, {150, 100}},
       {{100, 100}, {125, 100}, {40, 40}}},
      // At scale 2 the chip spans 36 to 164 and the square 116 to 148 on both axes.
      {"square twice the size", kSquareSvg, 2, 2, 0, {{120, 120}, {144, 144}},
       {{100, 100}, {155, 155}, {60, 60}, {130, 100}}},
      {"square mirrored both ways", kSquareSvg, -2, -2, 0, {{56, 56}, {80, 80}},
       {{100, 100}, {120, 120}, {45, 45}}},
      {"square turned a quarter clockwise", kSquareSvg, 2, 2, -90, {{56, 120}, {80, 144}},
       {{120, 120}, {100, 100}, {56, 56}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Screenshots keep rasters by asset folder: a folder of its own for each picture.
    TempDir assets;
    write_file(sprite_file(assets.path(), spr("sp_ore_chip"), 0), c.svg);
    Canvas canvas;
    canvas.rect(0, 0, 200, 200, make_color(0, 200, 0));
    canvas.sprite(spr("sp_ore_chip"), 0, 100, 100, c.xscale, c.yscale, c.angle);
    Image img = shoot(canvas, assets.path());
    for (auto [x, y] : c.red) EXPECT_TRUE(near(img, x, y, {255, 0, 0}, 8));
    for (auto [x, y] : c.green) EXPECT_TRUE(near(img, x, y, {0, 200, 0}, 8));
  }
}

TEST_P(RendererTest, TintAndAlphaMultiplyThePicture) {
  std::string assets = chip_assets(kWhiteSvg);
  Canvas canvas;
  canvas.rect(0, 0, 200, 200, make_color(0, 0, 200));
  canvas.sprite(spr("sp_ore_chip"), 0, 50, 100, 1, 1, 0, make_color(224, 26, 26));
  canvas.sprite(spr("sp_ore_chip"), 0, 150, 100, 1, 1, 0, kUntinted, 0.5);
  Image img = shoot(canvas, assets);
  EXPECT_TRUE(near(img, 50, 100, {224, 26, 26}));
  EXPECT_TRUE(near(img, 150, 100, {128, 128, 228}));
  // The frame number wraps around the frame count, as the game's indices do.
  Canvas wrapped;
  wrapped.sprite(spr("sp_ore_chip"), 3, 100, 100);
  EXPECT_TRUE(near(shoot(wrapped, assets), 100, 100, {255, 255, 255}));
}

TEST_P(RendererTest, SpritePartDrawsTheChosenRectangleAtItsTopLeft) {
  std::string assets = chip_assets(kHalvesSvg);
  Canvas canvas;
  // The right half (blue) of the frame, its corner at (20, 20), twice the size.
  canvas.sprite_part(spr("sp_ore_chip"), 0, 32, 0, 32, 64, 20, 20, 2, 2);
  Image img = shoot(canvas, assets);
  EXPECT_TRUE(near(img, 40, 60, {0, 0, 255}));
  EXPECT_TRUE(near(img, 80, 140, {0, 0, 255}));
  EXPECT_TRUE(near(img, 100, 60, {0, 0, 0}));  // it is 64 units wide, not 128
  EXPECT_TRUE(near(img, 40, 160, {0, 0, 0}));

  // The whole frame mirrored: it reaches left from x 150 and its red half is on the right.
  Canvas mirrored;
  mirrored.sprite_part(spr("sp_ore_chip"), 0, 0, 0, 64, 64, 150, 20, -1, 1);
  img = shoot(mirrored, assets);
  EXPECT_TRUE(near(img, 140, 50, {255, 0, 0}));
  EXPECT_TRUE(near(img, 95, 50, {0, 0, 255}));
  EXPECT_TRUE(near(img, 80, 50, {0, 0, 0}));
}

TEST_P(RendererTest, PicturesThatMeetBetweenPixelsLeaveNoGap) {
  // A button's stretched middle and its cap meet wherever the layout puts them; each pair here
  // meets at another fraction of a pixel. Nothing of the black behind may show between them.
  std::string assets = chip_assets(kWhiteSvg);
  Canvas canvas;
  const double edges[][3] = {{10.6, 50.3, 90.7}, {20.2, 60.5, 100.1}, {5.9, 45.9, 95.4}};
  for (int row = 0; row < 3; ++row) {
    const double* e = edges[row];
    for (int piece = 0; piece < 2; ++piece) {
      double scale = (e[piece + 1] - e[piece]) / 64;
      canvas.sprite(spr("sp_ore_chip"), 0, e[piece] + 32 * scale, 30 + row * 60, scale, 0.5);
    }
  }
  Image img = shoot(canvas, assets);
  for (int row = 0; row < 3; ++row)
    for (int x = static_cast<int>(edges[row][0]) + 1; x < static_cast<int>(edges[row][2]); ++x)
      ASSERT_GT(rgb(img.at(x, 30 + row * 60)).r, 200) << "row " << row << ", x " << x;
}

TEST_P(RendererTest, AStretchedOneUnitSliceFillsItsWholeWidth) {
  // The combo meter's middle: a one-unit column of a 64-unit frame, widened by the game.
  const double s = 1080.0 / 1152;
  Canvas canvas;
  canvas.sprite(spr("sp_main_button"), 6, 100, 200, 150, 1);
  Image img = render(canvas, View{0, 0, 1152, 2048}, 1080, 1920);
  ASSERT_EQ(img.width, 1080);
  int y = static_cast<int>(200 * s);
  Rgb body = rgb(img.at(static_cast<int>(105 * s), y));
  EXPECT_GT(body.r + body.g, 20);
  EXPECT_TRUE(near(img, static_cast<int>(245 * s), y, body, 2)) << "the slice fades along its width";
  EXPECT_TRUE(near(img, static_cast<int>(255 * s), y, {0, 0, 0}, 0)) << "it reaches too far";
}

TEST_P(RendererTest, TextIsAlignedAndBrokenIntoLines) {
  Canvas canvas;
  // Right-aligned at x 150, two lines from "#", from y 20 down.
  canvas.text(fnt("font5"), "MM#MM", 150, 20, HAlign::right, VAlign::top, kUntinted);
  Image img = shoot(canvas, default_asset_dir());
  int left = img.width, right = -1, top = img.height, bottom = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (rgb(img.at(x, y)).g > 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  double width = text_.width(fnt("font5"), "MM"), line = text_.line_height(fnt("font5"));
  EXPECT_NEAR(right, 150, 4);
  EXPECT_NEAR(left, 150 - width, 6);
  EXPECT_GT(top, 20);
  EXPECT_GT(bottom - top, line);  // a second line below the first
  EXPECT_LT(bottom, 20 + 2 * line);
}

TEST_P(RendererTest, SurfacesShowTheirRecordedContent) {
  Canvas canvas;
  int id = canvas.surface_create("grid", 100, 100);
  canvas.surface_set_target(id);
  canvas.rect(0, 0, 50, 100, make_color(255, 255, 0));
  canvas.surface_reset_target();
  canvas.begin_frame();  // the content stays with the image across frames
  canvas.draw_surface(id, 20, 20);
  canvas.draw_surface_part(id, 0, 0, 50, 50, 150, 150);
  Image img = shoot(canvas, default_asset_dir());
  EXPECT_TRUE(near(img, 40, 60, {255, 255, 0}));
  EXPECT_TRUE(near(img, 90, 60, {0, 0, 0}));  // the image's empty half
  EXPECT_TRUE(near(img, 175, 175, {255, 255, 0}));
  EXPECT_TRUE(near(img, 175, 140, {0, 0, 0}));
}

TEST_P(RendererTest, ParticlesDrawAsSpritesOrSoftPoints) {
  std::string assets = chip_assets(kWhiteSvg);
  auto snap = std::make_shared<ParticleSnapshot>();
  ParticleView chip{};
  chip.sprite = spr("sp_ore_chip");
  chip.x = 50;
  chip.y = 50;
  chip.size = 1;
  chip.xscale = chip.yscale = 0.5;  // 32 units across
  chip.color = make_color(100, 200, 50);
  chip.alpha = 1;
  ParticleView dust = chip;
  dust.sprite = -1;
  dust.x = 150;
  dust.size = 3;
  dust.xscale = dust.yscale = 1;
  dust.color = make_color(64, 64, 64);
  dust.additive = true;
  snap->particles = {chip, dust, dust};
  Canvas canvas;
  canvas.particles(snap, 3);
  Image img = shoot(canvas, assets);
  EXPECT_TRUE(near(img, 50, 50, {100, 200, 50}));
  EXPECT_TRUE(near(img, 50, 75, {0, 0, 0}));
  // Two additive dust points over each other add up; the point is soft at its edge.
  Rgb centre = rgb(img.at(150, 50));
  EXPECT_GT(centre.r, 80);
  EXPECT_LT(rgb(img.at(150, 60)).r, centre.r);
}

TEST(FontSharing, FontsOfOneFileAndSizeAreOpenedOnceAndLastUntilTheirLastHolderLetsGo) {
  TtfTextMetrics text;
  // font1 and font2_1 are the same file at the same size; font4_2 is that file smaller.
  const FontId a = fnt("font1"), b = fnt("font2_1"), smaller = fnt("font4_2");
  ASSERT_EQ(font_path(a), font_path(b));
  ASSERT_EQ(font_info(a).size, font_info(b).size);
  const int size = static_cast<int>(font_info(a).size);
  const double measured = text.line_width(a, "Upgrades 1 234");  // measuring holds it too
  void* first = text.open(a, size);
  void* second = text.open(b, size);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  void* other = text.open(smaller, size / 2);
  EXPECT_NE(other, first);
  // Drawing's holders let go; measuring still has its font, and the same widths.
  text.release(first);
  text.release(second);
  text.release(other);
  EXPECT_EQ(text.line_width(a, "Upgrades 1 234"), measured);
  EXPECT_EQ(text.line_width(b, "Upgrades 1 234"), measured);
  // A size nobody measures with is closed when its last holder lets go and opened afresh.
  void* again = text.open(smaller, size / 2);
  ASSERT_NE(again, nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(TTF_SizeUTF8(static_cast<TTF_Font*>(again), "Shop", &w, &h), 0);
  EXPECT_GT(w, 0);
  text.release(again);
  EXPECT_EQ(text.open(-1, 10), nullptr);
  EXPECT_EQ(text.open(kFontCount, 10), nullptr);
}

TEST(SpriteArt, EveryManifestPictureHasItsFiles) {
  std::vector<std::string> missing = missing_sprite_files(default_asset_dir());
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front();
}

TEST(SpriteArt, EveryFrameRasterizesAtTheSizeAsked) {
  // The sizes for a 1080 x 1920 display (0.9375 pixels per unit), with one stretched axis.
  SpriteRasters rasters(default_asset_dir(), "");
  for (SpriteId s = 0; s < kSpriteCount; ++s) {
    const SpriteInfo& info = sprite_info(s);
    for (int f = 0; f < info.frames; ++f) {
      SCOPED_TRACE(std::string(info.name) + " frame " + std::to_string(f));
      int w = std::max(1, static_cast<int>(std::lround(info.width * 0.9375)));
      int h = std::max(1, static_cast<int>(std::lround(info.height * 0.9375)));
      for (auto [ww, hh] : {std::pair{w, h}, std::pair{static_cast<int>(info.width), h}}) {
        const Image& img = rasters.get(s, f, ww, hh);
        ASSERT_EQ(img.width, ww);
        ASSERT_EQ(img.height, hh);
        bool drawn = false;
        for (uint32_t p : img.pixels) drawn = drawn || (p >> 24) > 0;
        EXPECT_TRUE(drawn) << "the frame is empty";
      }
    }
  }
  EXPECT_TRUE(rasters.problems().empty()) << rasters.problems().front();
}

TEST(SpriteArt, TheDiskCacheIsUsedAndFollowsEditedArt) {
  TempDir assets, cache;
  SpriteId chip = spr("sp_ore_chip");
  std::string svg_file = sprite_file(assets.path(), chip, 0);
  write_file(svg_file, kHalvesSvg);
  std::string first_file;
  {
    SpriteRasters rasters(assets.path(), cache.path());
    const Image& img = rasters.get(chip, 0, 40, 40);
    EXPECT_TRUE(near(img, 5, 20, {255, 0, 0}));
    first_file = rasters.cache_file(chip, 0, 40, 40);
    ASSERT_FALSE(first_file.empty());
    EXPECT_TRUE(fs::exists(first_file));
  }
  {
    // A second start reads the cached PNG: spoil it and the spoiled pixels come back.
    Image cached;
    std::string error;
    ASSERT_TRUE(read_png(first_file, cached, error)) << error;
    cached.pixels[20 * 40 + 5] = 0xFF00FF00u;
    ASSERT_TRUE(write_png(first_file, cached, error)) << error;
    SpriteRasters rasters(assets.path(), cache.path());
    EXPECT_TRUE(near(rasters.get(chip, 0, 40, 40), 5, 20, {0, 255, 0}, 0));
  }
  {
    // Edited art gets a new cache file and is rasterized afresh.
    write_file(svg_file, kWhiteSvg);
    SpriteRasters rasters(assets.path(), cache.path());
    EXPECT_NE(rasters.cache_file(chip, 0, 40, 40), first_file);
    EXPECT_TRUE(near(rasters.get(chip, 0, 40, 40), 5, 20, {255, 255, 255}));
    EXPECT_TRUE(fs::exists(rasters.cache_file(chip, 0, 40, 40)));
  }
}

TEST(SpriteArt, MissingArtGivesAVisiblePlaceholderReportedOnce) {
  TempDir empty;
  std::vector<std::string> missing = missing_sprite_files(empty.path());
  size_t frames = 0;
  for (const SpriteInfo& info : kSprites) frames += static_cast<size_t>(info.frames);
  EXPECT_EQ(missing.size(), frames);
  EXPECT_EQ(missing.front(), sprite_file(empty.path(), 0, 0));

  SpriteRasters rasters(empty.path(), empty.file("cache"));
  const Image& a = rasters.get(spr("sp_main_plash"), 0, 540, 128);
  ASSERT_EQ(a.width, 540);
  ASSERT_EQ(a.height, 128);
  std::set<uint32_t> colours(a.pixels.begin(), a.pixels.end());
  EXPECT_GT(colours.size(), 2u) << "a box with a label";
  EXPECT_GT(a.at(270, 64) >> 24, 0u);
  rasters.get(spr("sp_main_plash"), 0, 1080, 256);
  EXPECT_EQ(rasters.problems().size(), 1u);
  EXPECT_FALSE(fs::exists(empty.file("cache")));  // placeholders are not cached
}

// The window draws sprites by the cells of their covers, opaque pictures without blending and
// pictures at their own size unfiltered; none of that may change what the player sees. The
// real main screen, zoomed by a combo and full of chips, is drawn both ways and compared in
// blocks of 32 x 32 pixels: a lost part of a picture changes a block's average a lot, while
// the renderers' own ways of placing, filtering and turning pictures change it a little.
TEST(WindowRenderer, DrawsTheMainScreenAsTheSoftwareRendererDoes) {
  TtfTextMetrics text;
  Image window;
  std::string error;
  if (!render_in_hidden_window(Canvas{}, View{0, 0, 8, 8}, 8, 8, text, window, error))
    GTEST_SKIP() << "no window renderer here: " << error;
  TempDir data, out;
  HeadlessSettings settings;
  settings.data_dir = data.path();
  settings.display_width = 540;
  settings.display_height = 960;
  settings.seed = 7;
  HeadlessHost host(settings);
  World& world = host.game().world();
  host.run_frames(90);
  const Entity::Box ore = world.first<Ore>()->area();
  TouchPoint& touch = world.input.touch[0];
  for (int i = 0; i < 12; ++i) {
    touch.x = (ore.left + ore.right) / 2 + i * 7;
    touch.y = (ore.top + ore.bottom) / 2 - i * 5;
    touch.pressed = touch.held = true;
    host.run_frames(1);
    touch.released = true;
    touch.held = false;
    host.run_frames(1);
  }
  const Canvas& canvas = host.platform().canvas;
  ASSERT_TRUE(render_in_hidden_window(canvas, world.view, 540, 960, text, window, error)) << error;
  Image software;
  ASSERT_TRUE(render_screenshot(canvas, world.view, 540, 960, text, out.file("shot.png"), error))
      << error;
  ASSERT_TRUE(read_png(out.file("shot.png"), software, error)) << error;
  ASSERT_EQ(window.width, software.width);
  ASSERT_EQ(window.height, software.height);

  constexpr int kBlock = 32;
  double worst = 0, total = 0;
  int blocks = 0, worst_x = 0, worst_y = 0;
  for (int by = 0; by + kBlock <= window.height; by += kBlock)
    for (int bx = 0; bx + kBlock <= window.width; bx += kBlock) {
      double diff = 0;
      for (int shift : {16, 8, 0}) {
        double a = 0, b = 0;
        for (int y = by; y < by + kBlock; ++y)
          for (int x = bx; x < bx + kBlock; ++x) {
            a += (window.at(x, y) >> shift) & 0xFF;
            b += (software.at(x, y) >> shift) & 0xFF;
          }
        diff = std::max(diff, std::fabs(a - b) / (kBlock * kBlock));
      }
      total += diff;
      ++blocks;
      if (diff > worst) {
        worst = diff;
        worst_x = bx;
        worst_y = by;
      }
    }
  EXPECT_LT(total / blocks, 2.5) << "the pictures differ all over";
  EXPECT_LT(worst, 12) << "the block at (" << worst_x << ", " << worst_y << ") differs";
}

// ---- which pixels of a picture are drawn ----

TEST(WindowRenderer, AnAnimationFrameCutToItsVisiblePixelsDrawsAsTheWholeFrame) {
  // A frame of a gnome's animation holding a small square with a translucent stripe, drawn
  // over green in many ways: once alone, when the window's texture holds only the square and
  // a clear ring around it, and once with faint dots in the four corners, which keep the
  // whole frame in the texture. Around the square the two must be the same: drawn at the
  // raster's own size to the last bit, scaled or turned within one step of a channel (the
  // cut changes the drawn triangles, and with them the rounding of where each pixel samples).
  // A texture cut one pixel too tight, or placed one pixel off, shows at the square's edges.
  TtfTextMetrics text;
  Image probe;
  std::string error;
  if (!render_in_hidden_window(Canvas{}, View{0, 0, 8, 8}, 8, 8, text, probe, error))
    GTEST_SKIP() << "no window renderer here: " << error;
  const std::string square =
      R"(<rect x="180" y="130" width="96" height="80" fill="#ff0000"/>)"
      R"(<rect x="210" y="150" width="30" height="44" fill="#ffff00" fill-opacity="0.5"/>)";
  std::string dots;
  for (int x : {0, 516})
    for (int y : {0, 476})
      dots += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
              R"(" width="4" height="4" fill="#0000ff" fill-opacity="0.02"/>)";
  auto svg = [](const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="520" height="480" )"
           R"(viewBox="0 0 520 480">)" +
           body + "</svg>";
  };
  struct Case {
    const char* what;
    double x, y, xscale, yscale, angle;
    int tolerance;
  };
  // A view of 800 units in 200 pixels: the frame's raster is 130 x 120 pixels.
  const Case cases[] = {
      {"at its own size, between pixels", 401.3, 598.6, 1, 1, 0, 0},
      {"mirrored at its own size", 300.7, 600.2, -1, 1, 0, 0},
      {"a little larger", 400.25, 600.5, 1.37, 1.37, 0, 1},
      {"smaller", 399.5, 600.2, 0.71, 0.71, 0, 1},
      {"turned", 400.4, 599.3, 1.2, 1.2, 30, 1},
  };
  const SpriteId gnome = spr("sp_gnoome_1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image shots[2];
    for (int k = 0; k < 2; ++k) {
      TempDir assets;
      for (int frame = 0; frame < sprite_info(gnome).frames; ++frame)
        write_file(sprite_file(assets.path(), gnome, frame), svg(k == 0 ? square : square + dots));
      Canvas canvas;
      canvas.rect(0, 0, 800, 800, make_color(0, 200, 0));
      canvas.sprite(gnome, 0, c.x, c.y, c.xscale, c.yscale, c.angle);
      ASSERT_TRUE(render_in_hidden_window(canvas, View{0, 0, 800, 800}, 200, 200, text,
                                          shots[k], error, assets.path()))
          << error;
    }
    // Compared where the square shows and three pixels around it (the dots are far away).
    const uint32_t green = shots[0].at(0, 0);
    std::vector<char> near_square(200 * 200, 0);
    int shown = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        if (shots[0].at(x, y) == green) continue;
        ++shown;
        for (int ny = std::max(0, y - 3); ny <= std::min(199, y + 3); ++ny)
          for (int nx = std::max(0, x - 3); nx <= std::min(199, x + 3); ++nx)
            near_square[ny * 200 + nx] = 1;
      }
    EXPECT_GT(shown, 200) << "the square is drawn";
    int differing = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        if (!near_square[y * 200 + x]) continue;
        Rgb a = rgb(shots[0].at(x, y)), b = rgb(shots[1].at(x, y));
        differing += std::abs(a.r - b.r) > c.tolerance || std::abs(a.g - b.g) > c.tolerance ||
                     std::abs(a.b - b.b) > c.tolerance;
      }
    EXPECT_EQ(differing, 0) << "pixels around the square differ";
  }
}

// An image of w x h fully transparent pixels with the listed pixels set to colour.
Image pixels_at(int w, int h, std::vector<std::pair<int, int>> at, uint32_t colour = 0x80FF0000u) {
  Image img;
  img.width = w;
  img.height = h;
  img.pixels.assign(static_cast<size_t>(w) * h, 0);
  for (auto [x, y] : at) img.pixels[static_cast<size_t>(y) * w + x] = colour;
  return img;
}

TEST(SpriteCover, HoldsEveryVisiblePixelAndItsNeighboursWithoutOverlap) {
  Image ring = pixels_at(96, 96, {});
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x)
      if (x < 16 || y < 16 || x >= 80 || y >= 80)
        ring.pixels[static_cast<size_t>(y) * 96 + x] = ~0u;
  Image full = pixels_at(40, 20, {});
  full.pixels.assign(full.pixels.size(), 0xFF102030u);
  struct Case {
    const char* what;
    Image img;
    int area;  // pixels covered
  };
  const Case cases[] = {
      {"nothing visible", pixels_at(50, 40, {}), 0},
      // A pixel at a cell's last column and row: its neighbours reach three more cells.
      {"one pixel at a corner of cells", pixels_at(64, 64, {{15, 15}}), 32 * 32},
      {"one pixel inside a cell", pixels_at(64, 64, {{40, 8}}), 16 * 16},
      {"pixels in two far corners", pixels_at(100, 70, {{0, 0}, {99, 69}}), 16 * 16 + 4 * 6},
      {"fully opaque", full, 40 * 20},
      // The hole's cells next to the frame hold its neighbours; the four inner ones are free.
      {"a frame around a hole", ring, 96 * 96 - 4 * 16 * 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PixelRect> cover = visible_cover(c.img, 16);
    std::vector<int> hits(c.img.pixels.size(), 0);
    int area = 0;
    for (const PixelRect& r : cover) {
      ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= c.img.width &&
                  r.y + r.h <= c.img.height);
      area += r.w * r.h;
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) ++hits[static_cast<size_t>(y) * c.img.width + x];
    }
    EXPECT_EQ(area, c.area);
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int n) { return n <= 1; }))
        << "rectangles overlap";
    for (int y = 0; y < c.img.height; ++y)
      for (int x = 0; x < c.img.width; ++x) {
        if ((c.img.at(x, y) >> 24) == 0) continue;
        for (int ny = std::max(0, y - 1); ny <= std::min(c.img.height - 1, y + 1); ++ny)
          for (int nx = std::max(0, x - 1); nx <= std::min(c.img.width - 1, x + 1); ++nx)
            ASSERT_EQ(hits[static_cast<size_t>(ny) * c.img.width + nx], 1)
                << "(" << nx << ", " << ny << ") next to visible (" << x << ", " << y << ")";
      }
  }
  EXPECT_LE(visible_cover(ring, 16).size(), 4u) << "rows of the same cells make one rectangle";
}

TEST(SpriteCover, VisibleBoundsHoldTheShownPixelsAndAClearRingAroundThem) {
  Image clear_colour = pixels_at(30, 20, {{5, 5}}, 0x00FF0000u);  // a colour but no alpha
  struct Case {
    const char* what;
    Image img;
    PixelRect want;
  };
  const Case cases[] = {
      {"nothing visible", pixels_at(30, 20, {}), {0, 0, 0, 0}},
      {"colour without alpha", clear_colour, {0, 0, 0, 0}},
      {"one pixel inside", pixels_at(30, 20, {{10, 7}}), {9, 6, 3, 3}},
      {"two pixels far apart", pixels_at(30, 20, {{3, 15}, {20, 4}}), {2, 3, 20, 14}},
      {"at the top left corner", pixels_at(30, 20, {{0, 0}}), {0, 0, 2, 2}},
      {"at the bottom right corner", pixels_at(30, 20, {{29, 19}}), {28, 18, 2, 2}},
      {"a faint pixel counts", pixels_at(30, 20, {{12, 12}}, 0x01000000u), {11, 11, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PixelRect r = visible_bounds(c.img);
    EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::tie(c.want.x, c.want.y, c.want.w, c.want.h));
  }
}

TEST(SpriteCover, SolidCellsHoldOnlyOpaquePixelsWithOpaqueNeighbours) {
  // An opaque square from (20, 20) to (80, 80) in a half-transparent 100 x 100 picture, with
  // one translucent pixel at (50, 50) inside it.
  Image img = pixels_at(100, 100, {});
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      img.pixels[static_cast<size_t>(y) * 100 + x] =
          x >= 20 && x < 80 && y >= 20 && y < 80 ? 0xFF808080u : 0x40808080u;
  img.pixels[50 * 100 + 50] = 0xFE808080u;
  SplitCover split = split_cover(img, 16);
  std::vector<int> hits(img.pixels.size(), 0), solid(img.pixels.size(), 0);
  for (const auto* rects : {&split.solid, &split.rest})
    for (const PixelRect& r : *rects)
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
          ++hits[static_cast<size_t>(y) * 100 + x];
          if (rects == &split.solid) solid[static_cast<size_t>(y) * 100 + x] = 1;
        }
  EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int n) { return n == 1; }))
      << "every pixel shows something, so each is drawn exactly once";
  int solid_pixels = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      if (!solid[static_cast<size_t>(y) * 100 + x]) continue;
      ++solid_pixels;
      for (int ny = std::max(0, y - 1); ny <= std::min(99, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(99, x + 1); ++nx)
          ASSERT_EQ(img.at(nx, ny) >> 24, 255u) << "solid (" << x << ", " << y << ")";
    }
  // Of the cells inside the square, those at (32..63, 32..63) have no translucent neighbour;
  // the one holding the translucent pixel is not solid either.
  EXPECT_EQ(solid_pixels, 3 * 16 * 16);
}

TEST(SpriteCover, OnlyPicturesWithoutAnyTranslucentPixelAreOpaque) {
  Image img = pixels_at(8, 8, {});
  img.pixels.assign(img.pixels.size(), 0xFFABCDEFu);
  EXPECT_TRUE(fully_opaque(img));
  img.pixels[63] = 0xFEABCDEFu;
  EXPECT_FALSE(fully_opaque(img));
  EXPECT_FALSE(fully_opaque(pixels_at(8, 8, {{1, 1}}, 0xFF000000u)));
}

TEST(SpriteArt, RastersTakenByATextureAreKeptOnlyWhenAsked) {
  TempDir assets, cache;
  SpriteId chip = spr("sp_ore_chip");
  write_file(sprite_file(assets.path(), chip, 0), kHalvesSvg);
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    SpriteRasters rasters(assets.path(), cache.path(), keep);
    Image first = rasters.take(chip, 0, 40, 40);
    EXPECT_TRUE(near(first, 5, 20, {255, 0, 0}));
    // Spoil the disk cache: only rasters that were not kept in memory are read from it again.
    std::string file = rasters.cache_file(chip, 0, 40, 40), error;
    Image spoiled = first;
    spoiled.pixels[20 * 40 + 5] = 0xFF00FF00u;
    ASSERT_TRUE(write_png(file, spoiled, error)) << error;
    Image again = rasters.take(chip, 0, 40, 40);
    EXPECT_TRUE(near(again, 5, 20, keep ? Rgb{255, 0, 0} : Rgb{0, 255, 0}, 0));
    fs::remove(file);
  }
}

}  // namespace
}  // namespace pr
