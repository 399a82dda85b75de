// The save as a file: exported from one profile and imported into a fresh one it is the
// same game; a file that is no save changes nothing and says why; a damaged save gives what
// is valid in it, as the game's reader gives it from any damaged save.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { servedBrowser, watchedPage } from "./harness.mjs";

const saveKey = "pebblerage/Save.sav";
const env = servedBrowser();

async function open(context) {
  const page = await watchedPage(context);
  await page.goto(env.server.url);
  await page.waitForFunction(() => window.pebblerage && window.pebblerage.frames > 0);
  return page;
}

const state = (page) => page.evaluate(() => window.pebblerage.state());
const menu = (page) => page.click("#menu-button");

async function importFile(page, name, buffer) {
  const imports = await page.evaluate(() => window.pebblerage.imports || 0);
  await menu(page);
  await page.setInputFiles("#import-file", { name, mimeType: "application/octet-stream", buffer });
  await page.waitForFunction((n) => (window.pebblerage.imports || 0) > n || window.pebblerage.menuNote, imports);
  await page.waitForFunction(() => window.pebblerage.frames > 0 && window.pebblerage.state().controller);
}

test("an exported save imported into a fresh profile is the same game", async () => {
  const first = await env.browser.newContext();
  await first.addInitScript((k) => {
    if (localStorage.getItem(k) === null) localStorage.setItem(k, "[obj_controller]\nore_count=4242\n");
  }, saveKey);
  const page = await open(first);
  const ore = await page.evaluate(() => window.pebblerage.where("ore"));
  for (let i = 0; i < 3; ++i) { await page.mouse.click(ore.x, ore.y); await page.waitForTimeout(100); }
  await menu(page);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#export-save")]);
  const text = fs.readFileSync(await download.path(), "utf8");
  const exported = await state(page);
  assert.ok(text.includes("[obj_controller]"), text);
  await first.close();

  const fresh = await env.browser.newContext();
  const other = await open(fresh);
  const before = await other.evaluate((k) => localStorage.getItem(k), saveKey);
  await importFile(other, "pebblerage.sav", Buffer.from(text));
  const imported = await state(other);
  assert.equal(imported.controller.ore_count_clicks, exported.controller.ore_count_clicks);
  assert.equal(imported.controller.ore_count_clicks, 3);
  assert.ok(Math.abs(imported.global.ore_count - exported.global.ore_count) < 1e-6 && imported.global.ore_count > 4242,
            `${imported.global.ore_count} ${exported.global.ore_count}`);
  assert.equal(await other.evaluate((k) => localStorage.getItem(k + ".backup"), saveKey), before);
  assert.match(await other.evaluate(() => window.pebblerage.menuNote), /imported/);
  assert.deepEqual(other.problems, []);
  await fresh.close();
});

test("a file that is no save changes nothing and says why", async () => {
  const context = await env.browser.newContext();
  const page = await open(context);
  await page.evaluate(() => window.pebblerage.saveNow());
  const save = await page.evaluate((k) => localStorage.getItem(k), saveKey);
  const frames = await page.evaluate(() => window.pebblerage.frames);
  for (const { name, buffer, why } of [
    { name: "picture.png", buffer: Buffer.from([0x89, 0x50, 0x4e, 0x47, 0xff, 0xfe, 0x00, 0xc3]), why: /UTF-8/ },
    { name: "huge.sav", buffer: Buffer.alloc((1 << 20) + 1, "a"), why: /1 MiB/ },
    { name: "notes.txt", buffer: Buffer.from("[groceries]\nmilk=2\n"), why: /nothing of a Pebblerage save/ },
    { name: "empty.sav", buffer: Buffer.alloc(0), why: /nothing of a Pebblerage save/ },
  ]) {
    await page.evaluate(() => { window.pebblerage.menuNote = ""; });
    await importFile(page, name, buffer);
    assert.match(await page.evaluate(() => window.pebblerage.menuNote), why, name);
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), saveKey), save, name);
    assert.equal(await page.evaluate((k) => localStorage.getItem(k + ".backup"), saveKey), null, name);
    assert.equal(await page.evaluate(() => window.pebblerage.imports || 0), 0, name);
    await page.evaluate(() => document.getElementById("menu").style.display = "none");
  }
  assert.ok(await page.evaluate(() => window.pebblerage.frames) > frames, "the game played on");
  await context.close();
});

test("a damaged save imports what is valid in it", async () => {
  const context = await env.browser.newContext();
  const page = await open(context);
  await importFile(page, "damaged.sav",
                   Buffer.from("[obj_controller]\nore_count=777\nore_count_clicks=banana\n=\n\u0000junk\nmax_bonus=12\n"));
  const s = await state(page);
  assert.equal(s.global.ore_count, 777);
  assert.equal(s.controller.ore_count_clicks, 0);
  // The damaged file is kept beside the save, as any damaged save is.
  assert.match(await page.evaluate((k) => localStorage.getItem(k + ".bad"), saveKey) || "", /banana/);
  await page.waitForFunction(() => window.pebblerage.frames > 3);
  assert.deepEqual(page.problems, []);
  await context.close();
});
