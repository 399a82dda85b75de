// The page on a phone: fingers tap, mine as many at once as the game counts, buy and drag
// the shop's list; the back gesture closes a popup, then a screen, then leaves; a 9:20 screen
// holds every popup with its close button; posts go through the share sheet where there is
// one; a boost keeps the screen awake.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { serve, launch, watchedPage } from "./harness.mjs";

export const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
const boostBought = "boost_mode_perc_num=1\nboost_mode_perc=50\n[obj_upgrade_tab_main]\n101=2\n";
const achievementReady = "[achiev_ready_list]\n0=1\n1=\"1 0-90\"\n";
// Where the screenshots go, for a person to look at.
const shots = path.join(os.tmpdir(), "pebblerage-phone-shots");
let server, browser;

before(async () => {
  server = await serve();
  browser = await launch();
  fs.mkdirSync(shots, { recursive: true });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh phone profile whose game starts from this save (the first time only: a reload
// keeps what the game wrote), with the page's stubs installed before its scripts run.
async function openPhone(save, { options = phone, stubs } = {}) {
  const context = await browser.newContext(options);
  await context.addInitScript((text) => {
    if (text !== null && localStorage.getItem("pebblerage/Save.sav") === null)
      localStorage.setItem("pebblerage/Save.sav", text);
  }, save ?? null);
  if (stubs) await context.addInitScript(stubs);
  const page = await watchedPage(context);
  await page.goto(server.url);
  await page.waitForFunction(() => window.pebblerage && window.pebblerage.frames > 0);
  page.cdp = await context.newCDPSession(page);
  return { context, page };
}

const state = (page) => page.evaluate(() => window.pebblerage.state());
async function waitFrames(page, n) {
  const start = await page.evaluate(() => window.pebblerage.frames);
  await page.waitForFunction((s) => window.pebblerage.frames >= s, start + n);
}
async function where(page, kind, fields = {}) {
  const p = await page.evaluate(([k, f]) => window.pebblerage.where(k, f), [kind, fields]);
  assert.ok(p, `no ${kind} to tap`);
  return p;
}
async function tap(page, kind, fields) {
  const p = await where(page, kind, fields);
  await page.touchscreen.tap(p.x, p.y);
  await waitFrames(page, 3);
}
// Fingers down together at these points, then up together (CDP's touch events).
async function fingers(page, points) {
  const touchPoints = points.map((p, i) => ({ x: p.x, y: p.y, id: i + 1 }));
  await page.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints });
  await waitFrames(page, 2);
  await page.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await waitFrames(page, 3);
}

test("fingers tap the ore, mine as many at once as the game counts, buy and drag the list", async () => {
  for (const { maxClicks, mined } of [{ maxClicks: 1, mined: 1 }, { maxClicks: 2, mined: 2 }, { maxClicks: 3, mined: 2 }]) {
    const { context, page } = await openPhone(`[obj_controller]\nore_count=1000000\nmax_click_num=${maxClicks}\n`);
    const clicks = async () => (await state(page)).controller.ore_count_clicks;
    const ore = await where(page, "ore");
    const start = await clicks();
    await page.touchscreen.tap(ore.x, ore.y);
    await waitFrames(page, 3);
    assert.equal(await clicks(), start + 1);
    await fingers(page, [{ x: ore.x - 30, y: ore.y }, { x: ore.x + 30, y: ore.y }]);
    assert.equal(await clicks(), start + 1 + mined, `max_click_num=${maxClicks}`);
    if (maxClicks === 1) {
      await tap(page, "button_shop");
      await waitFrames(page, 35);
      await tap(page, "shop_tab", { num: 1 });
      assert.equal((await state(page)).shop.shop_upgrade[1][0], 1);
      // A finger's drag moves the list.
      const list = (s) => JSON.stringify(s.entities.filter((e) => e.kind === "shop_tab").map((e) => e.y));
      const before = list(await state(page));
      const at = { x: 206, y: 700 };
      await page.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ ...at, id: 1 }] });
      for (let i = 1; i <= 8; ++i) {
        await page.cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: at.x, y: at.y - 40 * i, id: 1 }] });
        await waitFrames(page, 1);
      }
      await page.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      await waitFrames(page, 10);
      assert.notEqual(list(await state(page)), before);
      assert.equal(await page.evaluate(() => window.scrollY), 0);
    }
    assert.deepEqual(page.problems, []);
    await context.close();
  }
});

test("the back gesture closes the popup, then the screen, then leaves the page", async () => {
  const { context, page } = await openPhone("[obj_controller]\nore_count=123456\nore_per_second=250\n" + boostBought);
  await waitFrames(page, 40);
  await tap(page, "bonus_button");
  await waitFrames(page, 30);
  assert.ok((await state(page)).boost_popup, "the boost popup is open");
  await page.goBack();
  await waitFrames(page, 30);
  assert.equal((await state(page)).boost_popup, undefined);
  await tap(page, "button_stats");
  await waitFrames(page, 40);
  assert.notEqual((await state(page)).global.screen, 0);
  await page.goBack();
  await waitFrames(page, 30);
  assert.equal((await state(page)).global.screen, 0);
  assert.equal(new URL(page.url()).origin + "/", server.url);
  // On the main screen the back leaves, as a phone leaves an app.
  await page.goBack();
  await page.waitForURL("about:blank");
  await context.close();
});

// The popups a player meets, each opened from a save that leads to it, and what closes it.
const popups = [
  { name: "boost", save: "[obj_controller]\nore_count=123456\nore_per_second=250\n" + boostBought,
    open: [["bonus_button"]], close: "boost_popup" },
  { name: "achievement", save: "[obj_controller]\nore_count=5000\n" + achievementReady,
    open: [["achiev_cup"]], close: "closer" },
  // The statistics screen's share panel closes with the screen; its buttons must be reachable.
  { name: "sharing", save: "[obj_controller]\nore_count=5000\n", open: [["button_stats"]], close: "sharing_tw" },
];

// Every point of the popup's close button, and the popup, inside the screen.
for (const [shape, options] of [["9x20", phone], ["9x16", { ...phone, viewport: { width: 405, height: 720 } }],
                                ["landscape", { ...phone, viewport: { width: 915, height: 412 } }]]) {
  test(`at ${shape} every popup and its close button are inside the screen`, async () => {
    for (const popup of popups) {
      const { context, page } = await openPhone(popup.save, { options });
      await waitFrames(page, 40);
      for (const [kind, fields] of popup.open) {
        await tap(page, kind, fields);
        await waitFrames(page, 35);
      }
      const p = await where(page, popup.close);
      const { width, height } = options.viewport;
      assert.ok(p.x > 0 && p.x < width && p.y > 0 && p.y < height, `${popup.name}: ${JSON.stringify(p)}`);
      await page.screenshot({ path: path.join(shots, `${shape}-${popup.name}.png`) });
      await context.close();
    }
  });
}

// Records what the page hands to the share sheet (where it has one) and to new tabs.
function shareStubs(withShare) {
  window.shared = [];
  window.opened = [];
  window.open = (url) => { window.opened.push(url); return null; };
  if (withShare) navigator.share = (data) => { window.shared.push(data); return Promise.resolve(); };
  else delete Navigator.prototype.share;
}

test("posts go through the share sheet where there is one, and pay as the game pays", async () => {
  const paid = {};
  for (const { post, open, button, withShare } of [
    { post: "feed", open: ["achiev_cup"], button: "sharing_fb_achiev", withShare: true },
    { post: "feed", open: ["achiev_cup"], button: "sharing_fb_achiev", withShare: false },
    { post: "tweet", open: ["achiev_cup"], button: "sharing_tw_achiev", withShare: true },
    { post: "tweet", open: ["achiev_cup"], button: "sharing_tw_achiev", withShare: false },
  ]) {
    const label = `${post}, ${withShare ? "with" : "without"} a share sheet`;
    const { context, page } = await openPhone("[obj_controller]\nore_count=5000\n" + achievementReady,
                                              { stubs: [shareStubs.toString(), `shareStubs(${withShare});`].join("\n") });
    await waitFrames(page, 10);
    for (const kind of open) { await tap(page, kind); await waitFrames(page, 31); }
    const before = (await state(page)).global.ore_count;
    await tap(page, button);
    await waitFrames(page, 20);
    const { shared, opened } = await page.evaluate(() => ({ shared: window.shared, opened: window.opened }));
    const s = await state(page);
    if (withShare) {
      assert.equal(opened.length, 0, label);
      assert.equal(shared.length, 1, label);
      assert.ok(shared[0].text.length > 0 && /^https?:\/\//.test(shared[0].url), `${label}: ${JSON.stringify(shared)}`);
    } else {
      assert.equal(shared.length, 0, label);
      assert.equal(opened.length, 1, label);
    }
    (paid[post] ??= []).push(s.global.ore_count - before);
    assert.deepEqual(page.problems, [], label);
    await context.close();
  }
  for (const post of ["feed", "tweet"]) assert.equal(paid[post][0], paid[post][1], `${post} pays the same`);
});

test("a suspended sound resumes on the next finger's release", async () => {
  const { context, page } = await openPhone("[obj_controller]\nore_count=5\n");
  const ore = await where(page, "ore");
  await page.touchscreen.tap(ore.x, ore.y);
  await page.waitForFunction(() => window.pebblerage.sound.ctx.state === "running");
  // The lock screen or a call suspends it.
  await page.evaluate(() => window.pebblerage.sound.ctx.suspend());
  await page.waitForFunction(() => window.pebblerage.sound.ctx.state === "suspended");
  await page.touchscreen.tap(ore.x, ore.y);
  await page.waitForFunction(() => window.pebblerage.sound.ctx.state === "running");
  await context.close();
});

// A stand-in Screen Wake Lock that counts what the page asks for and lets go of.
function wakeLockStub() {
  window.wake = { requested: 0, released: 0 };
  const lock = () => {
    const listeners = [];
    return {
      released: false,
      addEventListener: (type, f) => { if (type === "release") listeners.push(f); },
      release() { this.released = true; ++window.wake.released; listeners.forEach((f) => f()); return Promise.resolve(); },
    };
  };
  Object.defineProperty(navigator, "wakeLock", {
    value: { request: (type) => { ++window.wake.requested; return Promise.resolve(lock(type)); } },
  });
}

test("a boost keeps the screen awake while the page shows", async () => {
  const { context, page } = await openPhone("[obj_controller]\nore_count=123456\nore_per_second=250\n" + boostBought,
                                            { stubs: wakeLockStub.toString() + "\nwakeLockStub();" });
  await waitFrames(page, 40);
  assert.equal(await page.evaluate(() => window.pebblerage.awake()), false);
  await tap(page, "bonus_button");
  await waitFrames(page, 30);
  await tap(page, "boost_popup");
  // The house advertisement plays its five seconds, then the boost runs.
  await page.waitForFunction(() => window.pebblerage.state().global.boost_mode === 1, null, { timeout: 20000 });
  await page.waitForFunction(() => window.pebblerage.awake());
  assert.deepEqual(await page.evaluate(() => window.wake), { requested: 1, released: 0 });
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  assert.equal(await page.evaluate(() => window.pebblerage.awake()), false);
  assert.deepEqual(await page.evaluate(() => window.wake), { requested: 1, released: 1 });
  await context.close();
});
