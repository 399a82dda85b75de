#!/usr/bin/env node
// The page on a phone, measured: the phone profile (412x915 CSS pixels at 2.625, touch) with
// the CPU slowed 4x as a mid-range phone is, a finger tapping the ore fast (20 taps a second
// for 10 seconds, from a save with the gnomes and the shop busy). Prints the percentiles of
// the time each game frame takes in the page (the animation frame's whole callback: the
// game's step, its drawing list and the canvas drawing) and of the time between game frames.
// A benchmark, not a test: nothing here fails on a slow machine.
//   node bench/phone_bench.mjs          (after the web build; NODE_PATH as for the tests)
import { serve, launch } from "../tests/web/harness.mjs";

// PEBBLERAGE_THROTTLE=1 measures the same without the slowdown, for comparison.
const TAPS_PER_SECOND = 20, SECONDS = 10, THROTTLE = Number(process.env.PEBBLERAGE_THROTTLE || 4);
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

const server = await serve();
const browser = await launch();
try {
  const context = await browser.newContext(phone);
  await context.addInitScript(() => {
    localStorage.setItem("pebblerage/Save.sav", "[obj_controller]\nore_count=1000000\nore_per_second=250\n");
    // Each animation frame's callback timed; those that ran a game frame are kept.
    const raf = window.requestAnimationFrame.bind(window);
    window.frameTimes = [];
    window.frameStarts = [];
    window.requestAnimationFrame = (cb) => raf((now) => {
      const frames = window.pebblerage ? window.pebblerage.frames : 0;
      const t0 = performance.now();
      cb(now);
      if (window.pebblerage && window.pebblerage.frames !== frames) {
        window.frameTimes.push(performance.now() - t0);
        window.frameStarts.push(t0);
      }
    });
  });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.pebblerage && window.pebblerage.frames > 30);
  const ore = await page.evaluate(() => window.pebblerage.where("ore"));
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: THROTTLE });
  await page.evaluate(() => { window.frameTimes.length = 0; window.frameStarts.length = 0; });
  const clicks0 = (await page.evaluate(() => window.pebblerage.state())).controller.ore_count_clicks;
  const start = Date.now();
  for (let i = 0; i < TAPS_PER_SECOND * SECONDS; ++i) {
    const point = { x: ore.x + (i % 5) * 6 - 12, y: ore.y + (i % 3) * 6 - 6, id: 1 };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    const due = start + (i + 1) * 1000 / TAPS_PER_SECOND;
    const wait = due - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
  }
  const elapsed = (Date.now() - start) / 1000;
  const { times, starts } = await page.evaluate(() => ({ times: window.frameTimes, starts: window.frameStarts }));
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
  const clicks = (await page.evaluate(() => window.pebblerage.state())).controller.ore_count_clicks - clicks0;
  const gaps = starts.slice(1).map((t, i) => t - starts[i]);
  const pct = (xs, p) => {
    const s = [...xs].sort((a, b) => a - b);
    return s[Math.min(s.length - 1, Math.floor(p / 100 * s.length))];
  };
  const row = (name, xs) => console.log(`${name.padEnd(26)} p50 ${pct(xs, 50).toFixed(1)}  p90 ${pct(xs, 90).toFixed(1)}  ` +
                                        `p99 ${pct(xs, 99).toFixed(1)}  max ${Math.max(...xs).toFixed(1)} ms`);
  console.log(`phone profile, CPU ${THROTTLE}x slower, ${TAPS_PER_SECOND * SECONDS} taps in ${SECONDS} s ` +
              `(${clicks} mined, ${elapsed.toFixed(1)} s taken), ${times.length} game frames`);
  row("frame time (work)", times);
  row("between game frames", gaps);
  await context.close();
} finally {
  await browser.close();
  server.close();
}
