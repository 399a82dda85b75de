// The page as an installed app: Chromium finds it installable, it starts with the network off
// after one visit with its save, and a new build takes over at the next start, never while a
// game runs.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { serve, launch, launchProfile, watchedPage, site } from "./harness.mjs";

let server, browser, copy;

before(async () => {
  // A copy of the site, so that a test can play a new build's arrival without touching it.
  copy = fs.mkdtempSync(path.join(os.tmpdir(), "pebblerage-site-"));
  fs.cpSync(site, copy, { recursive: true });
  server = await serve(copy);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.close();
  if (copy) fs.rmSync(copy, { recursive: true, force: true });
});

async function playing(page) {
  await page.waitForFunction(() => window.pebblerage && window.pebblerage.frames > 0);
}

// Opens the game and waits until the service worker has the build and serves the page.
async function visit(context) {
  const page = await watchedPage(context);
  await page.goto(server.url);
  await playing(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller);
  return page;
}

test("Chromium finds the page installable", async () => {
  const context = await launchProfile();
  const page = await visit(context);
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, []);
  const manifest = await (await page.request.get(server.url + "manifest.webmanifest")).json();
  assert.ok(manifest.icons.some((i) => i.purpose === "maskable"));
  await context.close();
});

test("after one visit the game starts offline, with its save", async () => {
  const context = await browser.newContext();
  const page = await visit(context);
  const ore = await page.evaluate(() => window.pebblerage.where("ore"));
  for (let i = 0; i < 4; ++i) {
    await page.mouse.click(ore.x, ore.y);
    await page.waitForTimeout(80);
  }
  await page.waitForFunction(() => window.pebblerage.state().controller.ore_count_clicks >= 4);
  await page.evaluate(() => window.pebblerage.saveNow());
  const clicks = await page.evaluate(() => window.pebblerage.state().controller.ore_count_clicks);
  await context.setOffline(true);
  page.problems.length = 0;
  await page.reload();
  await playing(page);
  assert.equal(await page.evaluate(() => window.pebblerage.state().controller.ore_count_clicks), clicks);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test("a new build waits while a game runs and takes over at the next start", async () => {
  const context = await browser.newContext();
  const page = await visit(context);
  const first = await page.evaluate(() => caches.keys());
  assert.equal(first.length, 1);
  // A new build arrives: its worker differs, as every build's does.
  const sw = path.join(copy, "sw.js");
  const old = fs.readFileSync(sw, "utf8");
  fs.writeFileSync(sw, old.replace(/const VERSION = "[^"]*"/, 'const VERSION = "next-build"'));
  try {
    await page.evaluate(() => { window.sameGame = true; });
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration()).waiting);
    // The game goes on, on the old build.
    const frames = await page.evaluate(() => window.pebblerage.frames);
    await page.waitForFunction((f) => window.pebblerage.frames > f + 5, frames);
    assert.equal(await page.evaluate(() => window.sameGame), true);
    assert.ok((await page.evaluate(() => caches.keys())).includes(first[0]));
    // The next start is on the new one, and the old copy is gone.
    await page.reload();
    await playing(page);
    await page.waitForFunction(async () => {
      const keys = await caches.keys();
      return keys.length === 1 && keys[0] === "pebblerage-next-build";
    });
    assert.equal(await page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration()).waiting), false);
  } finally {
    fs.writeFileSync(sw, old);
  }
  await context.close();
});
