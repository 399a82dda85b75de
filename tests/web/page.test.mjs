// The page as a player meets it: it loads cleanly, plays with the mouse and with touch, keeps
// its progress across reloads, keeps a second tab out, survives a full storage and saves when
// hidden.
import { test } from "node:test";
import assert from "node:assert/strict";
import { servedBrowser, watchedPage } from "./harness.mjs";

const saveKey = "pebblerage/Save.sav";
const env = servedBrowser();

// Opens the game and waits for its first frame.
async function open(context, query = "") {
  const page = await watchedPage(context);
  await page.goto(env.server.url + query);
  await page.waitForFunction(() => window.pebblerage && window.pebblerage.frames > 0);
  return page;
}

// Where tap-on would aim at the entity, in the page's CSS pixels.
async function where(page, kind, fields = {}) {
  const p = await page.evaluate(([k, f]) => window.pebblerage.where(k, f), [kind, fields]);
  assert.ok(p, `no ${kind} to tap`);
  return p;
}

async function click(page, kind, fields) {
  const p = await where(page, kind, fields);
  await page.mouse.click(p.x, p.y);
  await waitFrames(page, 3);
}

async function waitFrames(page, n) {
  const start = await page.evaluate(() => window.pebblerage.frames);
  await page.waitForFunction((s) => window.pebblerage.frames >= s, start + n);
}

// A value of the save's INI text.
function saved(text, section, key) {
  let current = "";
  for (const line of (text || "").split("\n")) {
    const h = line.match(/^\[(.*)\]$/);
    if (h) current = h[1];
    else if (current === section && line.startsWith(key + "=")) return Number(line.slice(key.length + 1));
  }
  return undefined;
}

test("the page loads with no error, taps the ore, buys a pickaxe, and keeps it after a reload", async () => {
  const context = await env.browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await open(context);
  for (let i = 0; i < 25; ++i) await click(page, "ore");
  await waitFrames(page, 10);
  await click(page, "button_shop");
  await waitFrames(page, 35);
  await click(page, "shop_tab", { num: 1 });
  await waitFrames(page, 60);  // the quick save follows the purchase
  const before = await page.evaluate((k) => localStorage.getItem(k), saveKey);
  assert.equal(saved(before, "obj_shop", "shop_upgrade[1,0]"), 1, before);
  await page.reload();
  await page.waitForFunction(() => window.pebblerage && window.pebblerage.frames > 0);
  const state = await page.evaluate(() => window.pebblerage.state());
  assert.equal(state.shop.shop_upgrade[1][0], 1);
  assert.ok(state.global.ore_count >= 0);
  assert.deepEqual(page.problems, []);
  await context.close();
});

// (Headless Chromium lets an audio context run before any user activation, so the wait for
// the first tap cannot be seen here; docs/web.md says how the page waits for it.)
test("taps on the ore play their cues from the game's synthesis", async () => {
  const context = await env.browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await open(context);
  await waitFrames(page, 5);
  assert.equal(await page.evaluate(() => window.pebblerage.sound.buffers.size), 0);
  for (let i = 0; i < 3; ++i) await click(page, "ore");
  await page.waitForFunction(() => window.pebblerage.sound.running());
  // Each tap starts a voice of a tap cue, whose samples came from the game's synthesis.
  assert.ok(await page.evaluate(() => window.pebblerage.sound.buffers.size) > 0);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test("a finger taps the ore as the mouse does", async () => {
  const context = await env.browser.newContext({ viewport: { width: 412, height: 732 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
  const page = await open(context);
  const taps = async () => (await page.evaluate(() => window.pebblerage.state())).controller.ore_count_clicks;
  const before = await taps();
  const p = await where(page, "ore");
  for (let i = 0; i < 5; ++i) {
    await page.touchscreen.tap(p.x, p.y);
    await waitFrames(page, 2);
  }
  assert.equal(await taps(), before + 5);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test("frames drawn only where they changed leave the canvas as a whole redraw draws it", async () => {
  const context = await env.browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await open(context);
  // Taps, the combo, the gnomes and the floating amounts change parts of many frames.
  for (let i = 0; i < 12; ++i) await click(page, "ore");
  await waitFrames(page, 20);
  await click(page, "button_shop");
  await waitFrames(page, 40);
  // Hidden, the page runs no more frames; the canvas keeps the last one.
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  const pixels = () => page.evaluate(() => {
    const c = document.getElementById("game");
    return Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data.filter((_, i) => i % 7 === 0));
  });
  const parts = await pixels();
  await page.evaluate(() => window.pebblerage.drawWhole());
  const whole = await pixels();
  let differing = 0;
  for (let i = 0; i < whole.length; ++i) if (whole[i] !== parts[i]) ++differing;
  assert.equal(differing, 0);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test("the wheel scrolls the shop list and Escape leaves the screen, as on the desktop", async () => {
  const context = await env.browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await open(context);
  await click(page, "button_shop");
  await waitFrames(page, 40);
  const listTop = async () => (await page.evaluate(() => window.pebblerage.state())).shop.y;
  const before = await listTop();
  // Over the lower half, where the lists take the wheel.
  await page.mouse.move(270, 800);
  for (let i = 0; i < 3; ++i) await page.mouse.wheel(0, 100);
  await waitFrames(page, 30);
  assert.notEqual(await listTop(), before);
  assert.equal((await page.evaluate(() => window.pebblerage.state())).global.screen, 1);
  await page.keyboard.press("Escape");
  await waitFrames(page, 40);
  assert.equal((await page.evaluate(() => window.pebblerage.state())).global.screen, 0);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test("a second tab is refused and writes nothing", async () => {
  const context = await env.browser.newContext();
  const first = await open(context);
  const second = await watchedPage(context);
  await second.goto(env.server.url);
  await second.waitForFunction(() => window.pebblerage && window.pebblerage.refused);
  assert.match(await second.locator("#notice").innerText(), /another tab/i);
  const text = await first.evaluate((k) => localStorage.getItem(k), saveKey);
  await waitFrames(first, 5);
  assert.equal(await second.evaluate(() => window.pebblerage.frames || 0), 0);
  await second.close();
  assert.equal(await first.evaluate((k) => localStorage.getItem(k), saveKey), text);
  await context.close();
});

test("a full storage keeps the last good save", async () => {
  const context = await env.browser.newContext();
  const page = await open(context);
  await click(page, "ore");
  await page.evaluate(() => window.pebblerage.saveNow());
  const good = await page.evaluate((k) => localStorage.getItem(k), saveKey);
  assert.ok(good && good.includes("[obj_controller]"));
  // From now on every write is refused as a full storage refuses it.
  await page.evaluate(() => {
    Storage.prototype.setItem = function () { throw new DOMException("full", "QuotaExceededError"); };
  });
  for (let i = 0; i < 5; ++i) await click(page, "ore");
  await page.evaluate(() => window.pebblerage.saveNow());
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), saveKey), good);
  await context.close();
});

test("a hidden tab writes the pause save and stops", async () => {
  const context = await env.browser.newContext();
  const page = await open(context);
  for (let i = 0; i < 3; ++i) await click(page, "ore");
  const taps = (await page.evaluate(() => window.pebblerage.state())).controller.ore_count_clicks;
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    Object.defineProperty(document, "hidden", { value: true, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  const text = await page.evaluate((k) => localStorage.getItem(k), saveKey);
  assert.equal(saved(text, "obj_controller", "ore_count_clicks"), taps, text);
  const frames = await page.evaluate(() => window.pebblerage.frames);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.pebblerage.frames), frames);
  assert.deepEqual(page.problems, []);
  await context.close();
});
