// The page's drawing: carries out the game's lists of drawing operations (built by
// web_renderer.cpp, already placed in device pixels) on the page's canvas with the 2D context.
// Pictures are the game's SVG art, rasterized by the browser at exactly the size the list
// asks for and kept; fonts are the game's TrueType files. One global: PebbleRenderer.
"use strict";
window.PebbleRenderer = (function () {
  // The list's operation codes; web_renderer.cpp writes them.
  const FRAME = 1, IMAGE = 2, TEXT = 3, FILL = 4, IMAGE_BEGIN = 5, IMAGE_END = 6, IMAGE_DRAW = 7;
  const ADDITIVE = 1, SMOOTH = 2;
  // Operation sizes, code included.
  const SIZE = [0, 8, 18, 16, 7, 4, 1, 11];  // a frame adds 4 a damaged rectangle, a text 3 a glyph

  let manifest = null;
  let svgs = [];         // [sprite][frame]: decoded pictures
  let pointCanvas = null;
  const rasters = new Map();  // raster key -> { canvas, tints: Map(colour -> canvas) }
  // Lines of text drawn as the desktop draws them, by font, size, colour and text: each a
  // canvas with a margin of TEXT_PAD pixels, kept until too many have been made.
  const textRasters = new Map();
  const TEXT_PAD = 2, MAX_TEXT_RASTERS = 500, TEXT_SIZE = 16;
  let fontFamilies = [];      // per font id
  const fontStrings = new Map();  // font id * 4096 + pixel size -> CSS font
  const colours = new Map();      // game colour -> CSS colour
  let screen = null, screenCtx = null;
  let images = [];       // the off-screen images' canvases, by id
  let lost = false;
  let module = null;

  // SVG art stretches to the size it is drawn at, as the desktop's rasterizer stretches it:
  // the picture's own aspect is not kept.
  function stretchable(text) {
    return text.replace(/<svg\b([^>]*)>/, (all, attrs) =>
      "<svg" + attrs.replace(/\spreserveAspectRatio="[^"]*"/, "") + ' preserveAspectRatio="none">');
  }

  async function loadSvg(url) {
    const res = await fetch(url);
    if (!res.ok) throw new Error("cannot load " + url);
    const blob = new Blob([stretchable(await res.text())], { type: "image/svg+xml" });
    const img = new Image();
    img.src = URL.createObjectURL(blob);
    await img.decode();
    return img;
  }

  // Pictures not on the main screen at rest: the items, the upgrades, the achievements and
  // the gnomes' work cycles.
  function laterPicture(name) {
    return /^sp_(item_|upgr_|achiev_|gnoome_[12]$)/.test(name);
  }

  const reading = new Map();  // sprite * 64 + frame -> the read under way
  let missed = false, missedInImage = false, redrawSoon = false;

  // The picture if it has been read; else null, and its read is started.
  function picture(sprite, frame) {
    const img = svgs[sprite] && svgs[sprite][frame];
    if (img) return img;
    if (svgs[sprite]) request(sprite, frame);
    return null;
  }

  function request(sprite, frame) {
    const key = sprite * 64 + frame;
    if (svgs[sprite][frame]) return Promise.resolve();
    let r = reading.get(key);
    if (!r) {
      r = loadSvg("art/" + manifest.sprites[sprite][0] + "/" + frame + ".svg").then((img) => {
        svgs[sprite][frame] = img;
        reading.delete(key);
        if (missed) arrived();
      });
      reading.set(key, r);
    }
    return r;
  }

  // A picture a frame went without has come: the game draws its frame (and, when an
  // off-screen image went without it, its off-screen images) again.
  function arrived() {
    if (redrawSoon) return;
    redrawSoon = true;
    setTimeout(() => {
      redrawSoon = false;
      if (!module) return;
      if (missedInImage) module._pr_web_pictures_lost();
      else module._pr_web_redraw();
      missed = missedInImage = false;
    }, 0);
  }

  // Reads the pictures of the list a few at a time, between frames.
  function readLater(list) {
    let next = 0;
    const step = () => {
      const batch = list.slice(next, next + 8);
      next += batch.length;
      if (batch.length) Promise.all(batch.map(([s, f]) => request(s, f))).then(() => setTimeout(step, 0));
    };
    setTimeout(step, 0);
  }

  async function loadFonts(files) {
    const byFile = new Map();
    await Promise.all([...new Set(files)].map(async (file, i) => {
      const res = await fetch("fonts/" + file);
      if (!res.ok) throw new Error("cannot load fonts/" + file);
      const buf = await res.arrayBuffer();
      const family = "pebblerage-" + file.replace(/\W/g, "_");
      const face = new FontFace(family, buf);
      await face.load();
      document.fonts.add(face);
      byFile.set(file, { family });
    }));
    fontFamilies = files.map((f) => byFile.get(f).family);
  }

  function makePoint(alpha, n) {
    const c = document.createElement("canvas");
    c.width = c.height = n;
    const g = c.getContext("2d");
    const data = g.createImageData(n, n);
    for (let i = 0; i < n * n; ++i) {
      data.data[4 * i] = data.data[4 * i + 1] = data.data[4 * i + 2] = 255;
      data.data[4 * i + 3] = alpha[i];
    }
    g.putImageData(data, 0, 0);
    return c;
  }

  // Loads the art and the fonts the module's manifest names; call once before the first frame.
  // all: every picture read before it resolves (a script's screenshots draw at once).
  async function load(mod, canvas, all) {
    module = mod;
    // Every game of the page (the played one, each script run) draws with the same pictures.
    if (svgs.length) {
      if (all) await Promise.all(svgs.flatMap((frames, sprite) => frames.map((_, f) => request(sprite, f))));
      return;
    }
    manifest = JSON.parse(mod.UTF8ToString(mod._pr_web_art_manifest()));
    screen = canvas || document.getElementById("game");
    screenCtx = screen.getContext("2d");
    screen.addEventListener("contextlost", () => { lost = true; });
    screen.addEventListener("contextrestored", () => {
      lost = false;
      rasters.clear();
      images = [];
      if (module) module._pr_web_pictures_lost();
    });
    const fonts = loadFonts(manifest.fonts);
    svgs = manifest.sprites.map(([, frames]) => new Array(frames).fill(null));
    // Some five hundred pictures take the browser seconds to read: the main screen's come
    // first, the rest after the first frame, a few at a time; a picture asked for before
    // it is read is read at once and its frame drawn again when it is there.
    const first = [], later = [];
    manifest.sprites.forEach(([name, frames], sprite) => {
      for (let frame = 0; frame < frames; ++frame)
        (laterPicture(name) ? later : first).push([sprite, frame]);
    });
    await Promise.all(first.map(([sprite, frame]) => request(sprite, frame)));
    if (all) await Promise.all(later.map(([sprite, frame]) => request(sprite, frame)));
    else readLater(later);
    await fonts;
    pointCanvas = makePoint(manifest.point, manifest.point_size);
  }

  // The picture's raster at w x h, made on first use, tinted by the colour (the game's
  // blue * 65536 + green * 256 + red) when not white: each channel multiplied, alpha kept.
  function raster(sprite, frame, w, h, colour) {
    if (sprite < 0) return colour === 0xFFFFFF ? pointCanvas : tinted(pointEntry(), colour);
    const key = ((sprite * 64 + frame) * 8192 + w) * 8192 + h;
    let r = rasters.get(key);
    if (!r) {
      const img = picture(sprite, frame);
      if (!img) return null;
      const c = document.createElement("canvas");
      c.width = w;
      c.height = h;
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0, w, h);
      r = { canvas: c, tints: null };
      rasters.set(key, r);
    }
    return colour === 0xFFFFFF ? r.canvas : tinted(r, colour);
  }

  let pointR = null;
  function pointEntry() {
    if (!pointR || pointR.canvas !== pointCanvas) pointR = { canvas: pointCanvas, tints: null };
    return pointR;
  }

  function tinted(r, colour) {
    if (!r.tints) r.tints = new Map();
    let t = r.tints.get(colour);
    if (t) return t;
    const w = r.canvas.width, h = r.canvas.height;
    t = document.createElement("canvas");
    t.width = w;
    t.height = h;
    const g = t.getContext("2d", { willReadFrequently: true });
    g.drawImage(r.canvas, 0, 0);
    const data = g.getImageData(0, 0, w, h);
    const p = data.data, cr = colour & 255, cg = (colour >> 8) & 255, cb = (colour >> 16) & 255;
    for (let i = 0; i < p.length; i += 4) {
      p[i] = (p[i] * cr + 127) / 255 | 0;
      p[i + 1] = (p[i + 1] * cg + 127) / 255 | 0;
      p[i + 2] = (p[i + 2] * cb + 127) / 255 | 0;
    }
    g.putImageData(data, 0, 0);
    r.tints.set(colour, t);
    return t;
  }

  function css(colour) {
    let s = colours.get(colour);
    if (!s) {
      s = "rgb(" + (colour & 255) + "," + ((colour >> 8) & 255) + "," + ((colour >> 16) & 255) + ")";
      colours.set(colour, s);
    }
    return s;
  }

  function fontKey(font, px) { return font * 4096 + px; }
  function cssFont(font, px) {
    const k = fontKey(font, px);
    let s = fontStrings.get(k);
    if (!s) {
      s = px + "px \"" + fontFamilies[font] + "\"";
      fontStrings.set(k, s);
    }
    return s;
  }

  // The line of the text operation at f[at]: its glyphs drawn one by one where SDL_ttf draws
  // them in its raster (the browser's own spacing differs from the hinted desktop's by up to a
  // pixel a glyph), baseline at the raster's ascent.
  function textRaster(f, at, text) {
    const font = f[at + 1], px = f[at + 2], colour = f[at + 9];
    const str = text.substr(f[at + 3], f[at + 4]);
    const key = font + "/" + px + "/" + colour + "/" + str;
    let c = textRasters.get(key);
    if (c) {
      textRasters.delete(key);  // most recently used last
      textRasters.set(key, c);
      return c;
    }
    const w = f[at + 11], h = f[at + 12], xstart = f[at + 13], ascent = f[at + 14], n = f[at + 15];
    if (w <= 0 || h <= 0) return null;
    c = document.createElement("canvas");
    c.width = w + 2 * TEXT_PAD;
    c.height = h + 2 * TEXT_PAD;
    const tg = c.getContext("2d");
    tg.font = cssFont(font, px);
    tg.fillStyle = css(colour);
    tg.textAlign = "left";
    tg.textBaseline = "alphabetic";
    for (let i = 0, p = at + TEXT_SIZE; i < n; ++i, p += 3)
      tg.fillText(str.substr(f[p], f[p + 1]), TEXT_PAD + xstart + f[p + 2], TEXT_PAD + ascent);
    if (textRasters.size >= MAX_TEXT_RASTERS) {
      for (const k of [...textRasters.keys()].slice(0, MAX_TEXT_RASTERS / 5)) textRasters.delete(k);
    }
    textRasters.set(key, c);
    return c;
  }

  // The drawing state last set on the context, so that unchanged state is not set again.
  let g = null, curAlpha = -1, curOp = "", curSmooth = -1, curFill = "", curFont = "", identity = false;
  function use(ctx) {
    g = ctx;
    curAlpha = -1; curOp = ""; curSmooth = -1; curFill = ""; curFont = ""; identity = false;
  }
  function alpha(a) { if (a !== curAlpha) { g.globalAlpha = a; curAlpha = a; } }
  function op(o) { if (o !== curOp) { g.globalCompositeOperation = o; curOp = o; } }
  function smooth(s) { if (s !== curSmooth) { g.imageSmoothingEnabled = s === 1; curSmooth = s; } }
  function fill(s) { if (s !== curFill) { g.fillStyle = s; curFill = s; } }
  function toIdentity() { if (!identity) { g.setTransform(1, 0, 0, 1, 0, 0); identity = true; } }

  // Carries out count values of the list at f[at..] (text from the pool's bytes). Off-screen
  // images are drawn into the canvases of `pics`; frames into `out`'s context.
  function run(f, at, count, bytes, pool, poolBytes, ctx, pics) {
    const text = poolBytes > 0 ? decoder.decode(bytes.subarray(pool, pool + poolBytes)) : "";
    const end = at + count;
    let clipped = false;
    use(ctx);
    while (at < end) {
      const code = f[at];
      switch (code) {
        case FRAME: {
          const w = f[at + 1], h = f[at + 2];
          if (ctx.canvas.width !== w || ctx.canvas.height !== h) {
            ctx.canvas.width = w;
            ctx.canvas.height = h;
            ctx.textAlign = "center";
            ctx.textBaseline = "alphabetic";
            use(ctx);
          }
          toIdentity(); alpha(1); op("source-over"); fill("#000");
          // The view is drawn on black, as the desktop's is; the bars around it are left
          // clear, so the page's backdrop (the cave) shows through them.
          const n = f[at + 7];
          g.save();
          if (n > 0) {
            // Only where the frame differs from the one on the canvas: the rest stays.
            g.beginPath();
            for (let k = 0, r = at + 8; k < n; ++k, r += 4) g.rect(f[r], f[r + 1], f[r + 2], f[r + 3]);
            g.clip();
          }
          g.clearRect(0, 0, w, h);
          g.fillRect(f[at + 3], f[at + 4], f[at + 5], f[at + 6]);
          g.beginPath();
          g.rect(f[at + 3], f[at + 4], f[at + 5], f[at + 6]);
          g.clip();
          clipped = true;
          break;
        }
        case IMAGE: {
          const flags = f[at + 17];
          const src = raster(f[at + 1], f[at + 2], f[at + 3], f[at + 4], f[at + 15]);
          if (!src) {
            missed = true;
            if (g !== ctx) missedInImage = true;
            break;
          }
          const sx = f[at + 5], sy = f[at + 6], sw = f[at + 7], sh = f[at + 8];
          const a = f[at + 9], b = f[at + 10], c = f[at + 11], d = f[at + 12], e = f[at + 13], ty = f[at + 14];
          alpha(f[at + 16]);
          op(flags & ADDITIVE ? "lighter" : "source-over");
          smooth(flags & SMOOTH ? 1 : 0);
          if (b === 0 && c === 0 && a > 0 && d > 0) {
            toIdentity();
            g.drawImage(src, sx, sy, sw, sh, e + sx * a, ty + sy * d, sw * a, sh * d);
          } else {
            g.setTransform(a, b, c, d, e, ty);
            identity = false;
            g.drawImage(src, sx, sy, sw, sh, sx, sy, sw, sh);
          }
          break;
        }
        case TEXT: {
          const line = textRaster(f, at, text);
          if (line) {
            alpha(f[at + 10]);
            op("source-over");
            g.setTransform(f[at + 7], 0, 0, f[at + 8], f[at + 5], f[at + 6]);
            identity = false;
            g.drawImage(line, -TEXT_PAD, -TEXT_PAD);
          }
          break;
        }
        case FILL: {
          toIdentity();
          fill(css(f[at + 5]));
          alpha(f[at + 6]);
          op("source-over");
          g.fillRect(f[at + 1], f[at + 2], f[at + 3], f[at + 4]);
          break;
        }
        case IMAGE_BEGIN: {
          const id = f[at + 1], w = f[at + 2], h = f[at + 3];
          let c = pics[id];
          if (!c) {
            c = document.createElement("canvas");
            pics[id] = c;
          }
          if (c.width !== w || c.height !== h) {
            c.width = w;
            c.height = h;
          }
          const cg = c.getContext("2d");
          cg.setTransform(1, 0, 0, 1, 0, 0);
          cg.clearRect(0, 0, w, h);
          cg.textAlign = "center";
          cg.textBaseline = "alphabetic";
          use(cg);
          break;
        }
        case IMAGE_END:
          use(ctx);
          break;
        case IMAGE_DRAW: {
          const c = pics[f[at + 1]];
          if (c && c.width > 0) {
            toIdentity();
            alpha(f[at + 10]);
            op("source-over");
            smooth(0);
            g.drawImage(c, f[at + 2], f[at + 3], f[at + 4], f[at + 5], f[at + 6], f[at + 7], f[at + 8], f[at + 9]);
          }
          break;
        }
        default:
          throw new Error("unknown drawing operation " + code);
      }
      at += code === TEXT ? TEXT_SIZE + 3 * f[at + 15] : code === FRAME ? 8 + 4 * f[at + 7] : SIZE[code];
    }
    if (clipped) ctx.restore();
    use(ctx);
  }
  const decoder = new TextDecoder();

  // One frame into the page's canvas.
  function draw(f, at, count, bytes, pool, poolBytes) {
    if (lost || !screenCtx) return;
    screenCtx.textAlign = "center";
    screenCtx.textBaseline = "alphabetic";
    run(f, at, count, bytes, pool, poolBytes, screenCtx, images);
  }

  // A frame at its own size into a canvas of its own, written as a PNG file into the module's
  // file system. The reason it failed, or "" when it did not.
  function screenshot(f, at, count, bytes, pool, poolBytes, w, h, file, fs) {
    try {
      const c = document.createElement("canvas");
      c.width = w;
      c.height = h;
      const ctx = c.getContext("2d");
      ctx.textAlign = "center";
      ctx.textBaseline = "alphabetic";
      run(f, at, count, bytes, pool, poolBytes, ctx, []);
      const url = c.toDataURL("image/png");
      const bin = atob(url.slice(url.indexOf(",") + 1));
      const out = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; ++i) out[i] = bin.charCodeAt(i);
      fs.writeFile(file, out);
      return "";
    } catch (e) {
      return "cannot draw the screenshot " + file + ": " + (e && e.message ? e.message : e);
    }
  }

  return { load, draw, screenshot };
})();
