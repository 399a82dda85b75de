// The page's cost beside its floor and the desktop build, in one run under one X server, in
// alternating rounds:
//   floor    an empty page running animation frames at 30 a second (bench/floor/web_floor.html)
//   rest     the game's page at rest on its main screen
//   five     the game's page with the ore clicked five times a second
//   desktop  the desktop build in a window of the same size: at rest, and tapped five a second
// Each is the CPU share of one core of the whole process tree (Chromium's browser, renderer, GPU
// and utility processes; the desktop game's process) over the measured seconds, and its memory
// (PSS of the tree, from /proc/PID/smaps_rollup). Also the time from navigation to the page's
// first drawn frame, cold (a new profile) and warm (a reload), and the bytes the page transfers
// (as sent, gzip where the server compressed).
//
//   xvfb-run -a -s "-screen 0 1080x1920x24" node bench/web_bench.mjs [ROUNDS] [SECONDS]
//   (bench/web_bench.sh does that)
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { chromium } from "playwright-core";
import { serve, root, site, game } from "../tests/web/harness.mjs";

const rounds = Number(process.argv[2] || 3), seconds = Number(process.argv[3] || 10);
const W = 540, H = 960;

// Every process under pid, pid included.
function tree(pid) {
  const children = new Map();
  for (const d of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch { /* gone */ }
  }
  const out = [], todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    out.push(p);
    todo.push(...(children.get(p) || []));
  }
  return out;
}

// CPU seconds (user + system) of a process tree.
function cpu(pid) {
  let t = 0;
  for (const p of tree(pid)) {
    try {
      const f = fs.readFileSync(`/proc/${p}/stat`, "utf8").slice(0).split(") ")[1].split(" ");
      t += (Number(f[11]) + Number(f[12])) / 100;
    } catch { /* gone */ }
  }
  return t;
}

// PSS of a process tree in MiB.
function pss(pid) {
  let kb = 0;
  for (const p of tree(pid)) {
    try {
      const m = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+)/m);
      if (m) kb += Number(m[1]);
    } catch { /* gone */ }
  }
  return kb / 1024;
}

// The CPU share (% of a core) of a tree over `s` seconds while `during` runs.
async function share(pid, s, during = async () => {}) {
  const c0 = cpu(pid), t0 = performance.now();
  const done = during(s);
  await new Promise((r) => setTimeout(r, s * 1000));
  await done;
  return (100 * (cpu(pid) - c0)) / ((performance.now() - t0) / 1000);
}

// A headed Chromium of its own: the browser and the process at the root of its tree.
async function browser() {
  const server = await chromium.launchServer({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: false,
    args: [`--window-size=${W},${H}`, "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-quic"],
  });
  const b = await chromium.connect(server.wsEndpoint());
  return { b, pid: server.process().pid, close: async () => { await b.close(); await server.close(); } };
}

async function webRound(server, floorUrl) {
  const r = {};
  const { b, pid, close } = await browser();
  const ctx = await b.newContext({ viewport: { width: W, height: H } });
  const page = await ctx.newPage();
  await page.goto(floorUrl);
  await page.waitForTimeout(2000);
  r.floor = await share(pid, seconds);
  r.floor_pss = pss(pid);
  // Cold: a fresh profile's first visit; warm: the same profile again.
  const cdp = await ctx.newCDPSession(page);
  await cdp.send("Network.enable");
  let bytes = 0;
  cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
  await page.goto(server.url);
  await page.waitForFunction(() => window.pebblerage && window.pebblerage.firstFrameAt > 0);
  r.first_cold = await page.evaluate(() => window.pebblerage.firstFrameAt);
  // Everything the visit fetches: the pictures read after the first frame and the offline
  // copy of the site included.
  await page.waitForTimeout(12000);
  r.bytes = bytes;
  await page.reload();
  await page.waitForFunction(() => window.pebblerage && window.pebblerage.firstFrameAt > 0);
  r.first_warm = await page.evaluate(() => window.pebblerage.firstFrameAt);
  // At rest once the pictures read after the first frame are all in (some seconds).
  await page.waitForTimeout(12000);
  r.rest = await share(pid, seconds);
  const ore = await page.evaluate(() => window.pebblerage.where("ore", {}));
  r.five = await share(pid, seconds, async (s) => {
    for (let i = 0; i < s * 5; ++i) {
      const t = performance.now();
      await page.mouse.click(ore.x, ore.y);
      await new Promise((res) => setTimeout(res, Math.max(0, 200 - (performance.now() - t))));
    }
  });
  r.pss = pss(pid);
  await close();
  return r;
}

// The desktop game in a window of the same size: at rest, then tapped five times a second.
async function desktopRound() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pebblerage-bench-"));
  const frames = 30 * seconds;
  const taps = Array.from({ length: 5 * seconds }, () => "tap-on ore\nframes 4").join("\n");
  fs.writeFileSync(path.join(dir, "s.script"), `frames 90\nframes ${frames}\n${taps}\nquit\n`);
  const child = spawn(game, ["--script", "s.script", "--data-dir", "data", "--display", `${W}x${H}`, "--seed", "1"],
                      { cwd: dir, env: { ...process.env, SDL_AUDIODRIVER: "dummy" }, stdio: "ignore" });
  await new Promise((r) => setTimeout(r, 3000));
  const rest = await share(child.pid, seconds - 0.5);
  await new Promise((r) => setTimeout(r, 500));
  const five = await share(child.pid, seconds - 1);
  const mem = pss(child.pid);
  await new Promise((r) => child.on("exit", r));
  fs.rmSync(dir, { recursive: true, force: true });
  return { rest, five, pss: mem };
}

// The whole site as the server sends it (gzip where it compresses): what a first visit that
// keeps the offline copy fetches at most.
function siteBytes(dir) {
  let n = 0;
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) n += siteBytes(p);
    else n += Math.min(fs.statSync(p).size, zlib.gzipSync(fs.readFileSync(p)).length);
  }
  return n;
}

const floorDir = fs.mkdtempSync(path.join(os.tmpdir(), "pebblerage-floor-"));
fs.copyFileSync(path.join(root, "bench/floor/web_floor.html"), path.join(floorDir, "index.html"));
const server = await serve(site), floorServer = await serve(floorDir);
const all = [];
try {
  for (let i = 1; i <= rounds; ++i) {
    const web = await webRound(server, floorServer.url);
    const desktop = fs.existsSync(game) ? await desktopRound() : null;
    const r = { ...web, desktop };
    all.push(r);
    console.log(`round ${i}: floor ${r.floor.toFixed(1)} %  rest ${r.rest.toFixed(1)} % (${(r.rest / r.floor).toFixed(2)}x)` +
                `  five ${r.five.toFixed(1)} % (${(r.five / r.floor).toFixed(2)}x)` +
                `  pss ${r.pss.toFixed(0)} MiB (floor ${r.floor_pss.toFixed(0)})` +
                `  first frame cold ${r.first_cold.toFixed(0)} ms warm ${r.first_warm.toFixed(0)} ms` +
                `  transferred ${(r.bytes / 1e6).toFixed(2)} MB` +
                (desktop ? `  desktop rest ${desktop.rest.toFixed(1)} % five ${desktop.five.toFixed(1)} % pss ${desktop.pss.toFixed(0)} MiB` : ""));
  }
  const span = (k, f = (r) => r[k]) => {
    const v = all.map(f).filter((x) => x !== undefined);
    return `${Math.min(...v).toFixed(2)}-${Math.max(...v).toFixed(2)}`;
  };
  console.log(`spread: rest/floor ${span("", (r) => r.rest / r.floor)}  five/floor ${span("", (r) => r.five / r.floor)}` +
              `  first cold ms ${span("first_cold")}  warm ms ${span("first_warm")}  MB ${span("", (r) => r.bytes / 1e6)}`);
} finally {
  server.close();
  floorServer.close();
  fs.rmSync(floorDir, { recursive: true, force: true });
}
console.log(`the whole site, gzip where it compresses: ${(siteBytes(site) / 1e6).toFixed(2)} MB`);
