#!/usr/bin/env node
// Draws the installed page's icons from the ore's picture, the same picture the desktop
// window shows as its icon: plain ones at the sizes phones and Chromium ask for, and a
// maskable one whose ore stays inside the middle 80 % that any mask shape keeps, on the
// cave's colour. Run it again after the ore's art changes; its output is committed in
// src/platform/web/page/icons/ (the build has no browser to draw them).
//   NODE_PATH=node_modules node tools/make_web_icons.mjs
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launch } from "../tests/web/harness.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const out = path.join(root, "src/platform/web/page/icons");
const svg = fs.readFileSync(path.join(root, "assets/sprites/sp_main_ore/0.svg"), "utf8");
// The cave's darkest colour, which the page's bars and the manifest use too.
const CAVE = "#120c08";
const icons = [
  { file: "icon-192.png", size: 192, ore: 1, back: null },
  { file: "icon-512.png", size: 512, ore: 1, back: null },
  { file: "apple-touch-icon.png", size: 180, ore: 0.8, back: CAVE },
  { file: "icon-maskable-512.png", size: 512, ore: 0.62, back: CAVE },
];

const browser = await launch();
const page = await browser.newPage();
fs.mkdirSync(out, { recursive: true });
for (const icon of icons) {
  const data = await page.evaluate(async ({ svg, icon }) => {
    const img = new Image();
    img.src = "data:image/svg+xml;base64," + btoa(svg);
    await img.decode();
    const c = document.createElement("canvas");
    c.width = c.height = icon.size;
    const g = c.getContext("2d");
    if (icon.back) { g.fillStyle = icon.back; g.fillRect(0, 0, icon.size, icon.size); }
    const s = icon.size * icon.ore, o = (icon.size - s) / 2;
    g.drawImage(img, o, o, s, s);
    return c.toDataURL("image/png");
  }, { svg, icon });
  fs.writeFileSync(path.join(out, icon.file), Buffer.from(data.slice(data.indexOf(",") + 1), "base64"));
  console.log(icon.file);
}
await browser.close();
