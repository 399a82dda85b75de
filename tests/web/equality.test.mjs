// The page is the same game: for the same script, seed, display and language, every dump the
// page writes equals the headless one, and every screenshot matches the headless picture but
// for text edges and filtering.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { serve, launch, watchedPage, runInPage, runHeadless, pageBytes, readPng, differingShare,
         root } from "./harness.mjs";
import { scenarios } from "./scenarios.mjs";

// The share of pixels that may differ by more than 16 levels. Text edges make nearly all of
// it: the browser draws each glyph where the desktop does but rasterizes it without the
// desktop's vertical hinting. Measured 0.3 to 1.12 % (the upgrades list, the densest text,
// at 1080x1920); pictures and placement agree to within a pixel's antialiasing.
const kDifferingShare = 0.0125;

let server, browser, page;
const shots = path.join(root, "build-web/test-screens");

before(async () => {
  server = await serve();
  browser = await launch();
  page = await watchedPage(await browser.newContext());
  await page.goto(server.url + "?runner=1");
  await page.waitForFunction(() => window.pebblerage && window.pebblerage.ready);
  fs.mkdirSync(shots, { recursive: true });
});

after(async () => {
  await browser?.close();
  server?.close();
});

for (const s of scenarios) {
  test(`${s.name}: the page's dumps and screens are the headless ones`, async () => {
    const opts = { seed: 7, display: s.display || "1080x1920", lang: s.lang || "en", save: s.save };
    const native = runHeadless(s.script, opts);
    assert.equal(native.code, 0, native.stderr);
    const web = await runInPage(page, s.script, opts);
    assert.equal(web.code, 0, web.errors);
    assert.deepEqual(Object.keys(web.files).sort(), Object.keys(native.files).sort());
    for (const [name, bytes] of Object.entries(native.files)) {
      if (name.endsWith(".json")) {
        assert.deepEqual(JSON.parse(pageBytes(web.files[name]).toString()), JSON.parse(bytes.toString()),
                         `${name} differs`);
      } else if (name.endsWith(".png")) {
        const mine = pageBytes(web.files[name]);
        fs.writeFileSync(path.join(shots, `${s.name}_${name.replace(".png", "")}_page.png`), mine);
        fs.writeFileSync(path.join(shots, `${s.name}_${name.replace(".png", "")}_headless.png`), bytes);
        const share = differingShare(readPng(mine), readPng(bytes));
        assert.ok(share <= kDifferingShare, `${name}: ${(share * 100).toFixed(2)} % of pixels differ by more than 16 levels`);
      }
    }
    assert.deepEqual(page.problems, []);
  });
}
