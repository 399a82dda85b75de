// Drives compare.html in Debian's Chromium through playwright-core and prints, per screenshot,
// the share of pixels that differ from the desktop's; the page's PNGs are written to OUT.
//   node compare.js URL_BASE OUT SIZE...     (playwright-core on NODE_PATH)
const { chromium } = require("playwright-core");
const fs = require("fs");
(async () => {
  const [base, out, ...sizes] = process.argv.slice(2);
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run"] });
  let worst = 0;
  for (const size of sizes) {
    const page = await browser.newPage();
    page.on("console", (m) => { if (m.type() === "error") console.error(m.text()); });
    await page.goto(base + "/compare.html?size=" + size);
    await page.waitForFunction(() => window.result, null, { timeout: 120000 });
    const r = await page.evaluate(() => window.result);
    if (r.error) { console.error(size + ": " + r.error); process.exitCode = 1; continue; }
    fs.mkdirSync(out + "/" + size, { recursive: true });
    for (const s of r.shots) {
      fs.writeFileSync(out + "/" + size + "/" + s.name, Buffer.from(s.png, "base64"));
      console.log(size + " " + s.name + ": " + s.percent.toFixed(3) + " % of pixels differ by more than 16 levels");
      worst = Math.max(worst, s.percent);
    }
    await page.close();
  }
  await browser.close();
  if (worst > 1) process.exitCode = 1;
})();
