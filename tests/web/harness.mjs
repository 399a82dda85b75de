// What the browser tests share: the page served from the web build's folder, Debian's Chromium
// driven by playwright-core (no browser download), the headless game for comparison, and a
// small PNG reader for comparing screenshots.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { before, after } from "node:test";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
export const site = process.env.PEBBLERAGE_WEB_SITE || path.join(root, "build-web/site");
export const game = path.resolve(process.env.PEBBLERAGE_BINARY || path.join(root, "build/pebblerage"));

// The first chromium on PATH, or the one CHROMIUM names.
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error("no chromium on PATH (./check installs Debian's)");
}

// Serves the site on a free port of 127.0.0.1; resolves to { url, close }.
export function serve(dir = site) {
  if (!fs.existsSync(path.join(dir, "index.html")))
    throw new Error(`no web build in ${dir}: cmake --preset web && cmake --build --preset web`);
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(root, "tools/serve_web.js"), dir, "--port", "0"],
                        { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve({ url: m[0], close: () => child.kill("SIGTERM") });
    });
    child.on("exit", (code) => reject(new Error(`the server ended (${code}): ${out}`)));
  });
}

// The site served and Chromium launched for a test file's tests, both closed after them:
// { server, browser } once the tests run.
export function servedBrowser() {
  const env = {};
  before(async () => {
    env.server = await serve();
    env.browser = await launch();
  });
  after(async () => {
    await env.browser?.close();
    env.server?.close();
  });
  return env;
}

// Debian's Chromium, headless, with nothing of its own reaching the closed network.
const browserOptions = () => ({
  executablePath: chromiumPath(),
  headless: true,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--autoplay-policy=user-gesture-required"],
});

export function launch() {
  return chromium.launch(browserOptions());
}

// A browser on a fresh profile of its own, not an incognito context: what Chromium says of
// installing a page, for one, needs a real profile. The profile's folder goes with close().
export async function launchProfile(contextOptions = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pebblerage-profile-"));
  const context = await chromium.launchPersistentContext(dir, { ...browserOptions(), ...contextOptions });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return context;
}

// A page that fails the test on any console error, page error or failed request.
export async function watchedPage(context) {
  const page = await context.newPage();
  page.problems = [];
  page.on("console", (m) => { if (m.type() === "error") page.problems.push(`console: ${m.text()}`); });
  page.on("pageerror", (e) => page.problems.push(`page error: ${e.message}`));
  // What is still being read when the page reloads or leaves (the pictures read after the
  // first frame) is aborted with it: not a failure. A missing file answers 404, below.
  page.on("requestfailed", (r) => {
    if (r.failure()?.errorText === "net::ERR_ABORTED") return;
    page.problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`);
  });
  page.on("response", (r) => { if (r.status() >= 400) page.problems.push(`HTTP ${r.status()}: ${r.url()}`); });
  return page;
}

// Runs a script in the page's runner; { code, errors, files } with files' texts (PNGs as
// base64 "data:" addresses).
export async function runInPage(page, script, { seed = 1, display = "1080x1920", lang = "en", save } = {}) {
  return page.evaluate(async ({ script, seed, display, lang, save }) => {
    const r = await window.pebblerage.runScript(script, { seed, display, lang, save });
    const files = {};
    for (const [name, data] of Object.entries(r.files)) {
      if (typeof data === "string") { files[name] = data; continue; }
      let bin = "";
      for (let i = 0; i < data.length; i += 0x8000) bin += String.fromCharCode(...data.subarray(i, i + 0x8000));
      files[name] = "data:application/octet-stream;base64," + btoa(bin);
    }
    return { code: r.code, errors: r.errors, files };
  }, { script, seed, display, lang, save });
}

// Runs the same script headless in a fresh folder: { code, stderr, files } (files as Buffers).
export function runHeadless(script, { seed = 1, display = "1080x1920", lang = "en", save } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pebblerage-web-test-"));
  try {
    fs.mkdirSync(path.join(dir, "data"));
    if (save !== undefined) fs.writeFileSync(path.join(dir, "data/Save.sav"), save);
    fs.writeFileSync(path.join(dir, "scenario.script"), script);
    const r = spawnSync(game, ["--headless", "--data-dir", "data", "--script", "scenario.script",
                               "--seed", String(seed), "--display", display, "--lang", lang],
                        { cwd: dir, encoding: "buffer" });
    const files = {};
    for (const name of fs.readdirSync(dir))
      if (name !== "data" && name !== "scenario.script" && name !== "cache")
        files[name] = fs.readFileSync(path.join(dir, name));
    return { code: r.status, stderr: r.stderr.toString(), files };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The bytes of a file the page wrote.
export function pageBytes(text) {
  if (text.startsWith("data:")) return Buffer.from(text.slice(text.indexOf(",") + 1), "base64");
  return Buffer.from(text, "utf8");
}

// Decodes an 8-bit, non-interlaced RGB or RGBA PNG into { width, height, rgba }.
export function readPng(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
  let pos = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), kind = buf.toString("ascii", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      type = data[9];
      if (data[8] !== 8 || data[12] !== 0 || (type !== 2 && type !== 6))
        throw new Error(`unsupported PNG: depth ${data[8]} type ${type} interlace ${data[12]}`);
    } else if (kind === "IDAT") idat.push(data);
    else if (kind === "IEND") break;
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride), line = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let v = src[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4;
      out[o] = line[x * bpp]; out[o + 1] = line[x * bpp + 1]; out[o + 2] = line[x * bpp + 2];
      out[o + 3] = bpp === 4 ? line[x * bpp + 3] : 255;
    }
    [prev, line] = [line, prev];
  }
  return { width, height, rgba: out };
}

// The share of pixels whose colour differs by more than `levels` in any channel.
export function differingShare(a, b, levels = 16) {
  if (a.width !== b.width || a.height !== b.height)
    throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let n = 0;
  for (let i = 0; i < a.rgba.length; i += 4)
    for (let c = 0; c < 3; ++c)
      if (Math.abs(a.rgba[i + c] - b.rgba[i + c]) > levels) { ++n; break; }
  return n / (a.width * a.height);
}
