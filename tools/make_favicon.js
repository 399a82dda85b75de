#!/usr/bin/env node
// Makes the page's favicon.ico (committed in src/platform/web/page/) from one of the ore's
// pictures: Chromium draws the SVG at 32x32 and the PNG goes into the ICO as it is. Needs
// playwright-core (npm i playwright-core) and Debian's Chromium:
//   node tools/make_favicon.js assets/sprites/sp_main_ore/0.svg src/platform/web/page/favicon.ico
const { chromium } = require('playwright-core');
const fs = require('fs');
(async () => {
  const [svgPath, out] = process.argv.slice(2);
  const svg = fs.readFileSync(svgPath, 'utf8');
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox','--disable-gpu'] });
  const page = await browser.newPage({ viewport: { width: 32, height: 32 } });
  await page.setContent('<html><body style="margin:0;background:transparent"><img style="width:32px;height:32px;display:block" src="data:image/svg+xml;base64,' + Buffer.from(svg).toString('base64') + '"></body></html>');
  const png = await page.screenshot({ omitBackground: true });
  await browser.close();
  const head = Buffer.alloc(22);
  head.writeUInt16LE(0, 0); head.writeUInt16LE(1, 2); head.writeUInt16LE(1, 4);
  head[6] = 32; head[7] = 32; head[8] = 0; head[9] = 0;
  head.writeUInt16LE(1, 10); head.writeUInt16LE(32, 12);
  head.writeUInt32LE(png.length, 14); head.writeUInt32LE(22, 18);
  fs.writeFileSync(out, Buffer.concat([head, png]));
})();
