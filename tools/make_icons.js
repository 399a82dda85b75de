#!/usr/bin/env node
// Writes the composed pictures (items, their upgrades, global-upgrade sheets and
// achievement medallions) from assets/icons.tsv and the Fluent Emoji Flat icons in
// node_modules. Node's standard library only; the output is the same on every run,
// so the committed SVGs change only when the table or the icon set does.
//
//   node tools/make_icons.js          write every picture the table names
//   node tools/make_icons.js --check  exit 1 if a committed picture differs
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..');
const set = require(path.join(root, 'node_modules/@iconify-json/fluent-emoji-flat/icons.json'));

const DARK = '#2a1a10';   // outline of every icon, the warm dark of the rock art
const GOLD = '#fed114';   // the game's main colour
const GOLD_DARK = '#3a2408';

// The SVG body of a Fluent icon on its 32-unit grid. The SVG loader knows no
// <use>, clip paths, masks or filters, so icons that need them are refused.
function iconBody(name) {
  let icon = set.icons[name];
  if (!icon && set.aliases && set.aliases[name]) icon = set.icons[set.aliases[name].parent];
  if (!icon) throw new Error(`no icon "${name}" in the Fluent Emoji Flat set`);
  if ((icon.width || set.width) !== 32 || (icon.height || set.height) !== 32)
    throw new Error(`icon "${name}" is not on the 32-unit grid`);
  if (/clipPath|<use|filter|mask|Gradient/.test(icon.body))
    throw new Error(`icon "${name}" needs SVG features the loader lacks`);
  return icon.body;
}

function hexToHsl(hex) {
  if (hex.length === 4) hex = '#' + [...hex.slice(1)].map((c) => c + c).join('');
  const r = parseInt(hex.slice(1, 3), 16) / 255, g = parseInt(hex.slice(3, 5), 16) / 255,
        b = parseInt(hex.slice(5, 7), 16) / 255;
  const max = Math.max(r, g, b), min = Math.min(r, g, b), l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  const h = max === r ? (g - b) / d + (g < b ? 6 : 0) : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  return [h / 6, s, l];
}

function hslToHex(h, s, l) {
  const f = (n) => {
    const k = (n + h * 12) % 12, a = s * Math.min(l, 1 - l);
    const c = l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
    return Math.round(c * 255).toString(16).padStart(2, '0');
  };
  return '#' + f(0) + f(8) + f(4);
}

// Every colour of the body moved to the target's hue and saturation, its own
// lightness kept (shifted a little towards the target's), so shading survives.
function recolour(body, target) {
  const [th, ts, tl] = hexToHsl(target);
  return body.replace(/#[0-9a-fA-F]{6}\b|#[0-9a-fA-F]{3}\b/g, (c) => {
    const l = hexToHsl(c)[2];
    return hslToHex(th, ts, Math.min(0.95, Math.max(0.05, l + (tl - 0.5) * 0.5)));
  });
}

// The inside of an SVG file: what lies between its <svg ...> and </svg>.
function svgInner(file) {
  const text = fs.readFileSync(path.join(root, file), 'utf8');
  const open = text.indexOf('>', text.indexOf('<svg')) + 1;
  return text.slice(open, text.lastIndexOf('</svg>')).trim();
}

// A body on the 32-unit grid drawn for this game where the icon set has nothing that
// shows the item: "part:name" is assets/icon_parts/name.svg, drawn on that grid;
// "sprite:picture/frame@x,y,size" is the square (x, y, size) of one of the game's own
// pictures, scaled onto the grid (the gnome item is the gnomes of the main scene).
function ownBody(kind, source) {
  if (kind === 'part') return svgInner(`assets/icon_parts/${source}.svg`);
  const m = /^([a-z0-9_]+)\/(\d+)@(-?[\d.]+),(-?[\d.]+),([\d.]+)$/.exec(source);
  if (!m) throw new Error(`"sprite:${source}" is not picture/frame@x,y,size`);
  const scale = 32 / Number(m[5]);
  return `<g transform="scale(${num(scale * 10000) / 10000}) translate(${-m[3]} ${-m[4]})">` +
         svgInner(`assets/sprites/${m[1]}/${m[2]}.svg`) + '</g>';
}

// "name" or "name~#rrggbb", or "part:..." and "sprite:..." for the game's own drawings
function resolve(entry) {
  const own = /^(part|sprite):(.*)$/.exec(entry);
  if (own) return ownBody(own[1], own[2]);
  const [name, colour] = entry.split('~');
  const body = iconBody(name);
  return colour ? recolour(body, colour) : body;
}

const num = (v) => String(Math.round(v * 100) / 100);

// The icon with a dark outline under it: the same shapes, filled and stroked dark.
function outlined(body, x, y, scale, width) {
  const silhouette = body.replace(/\s(fill|stroke|fill-opacity|stroke-opacity|opacity)="[^"]*"/g, '');
  const t = `translate(${num(x)} ${num(y)}) scale(${num(scale)})`;
  return `<g transform="${t}" fill="${DARK}" stroke="${DARK}" stroke-width="${num(width)}" ` +
         `stroke-linejoin="round">${silhouette}</g>\n<g transform="${t}">${body}</g>\n`;
}

// A gold badge holding an emblem icon.
function badge(emblem, cx, cy, r) {
  const s = (r * 1.55) / 32;
  return `<circle cx="${cx}" cy="${cy}" r="${r}" fill="${GOLD}" stroke="${GOLD_DARK}" stroke-width="4"/>\n` +
         `<circle cx="${cx}" cy="${cy}" r="${r - 6}" fill="#ffe35c"/>\n` +
         outlined(emblem, cx - 16 * s, cy - 16 * s, s, 1.4);
}

// n small diamonds in a row centred on (cx, y).
function pips(n, cx, y, size, colour) {
  let out = '';
  const step = size * 2.1;
  for (let i = 0; i < n; ++i) {
    const x = cx + (i - (n - 1) / 2) * step;
    out += `<path d="M${num(x)} ${num(y - size)}L${num(x + size)} ${num(y)}L${num(x)} ${num(y + size)}` +
           `L${num(x - size)} ${num(y)}Z" fill="${colour}" stroke="${GOLD_DARK}" stroke-width="2.5" ` +
           `stroke-linejoin="round"/>\n`;
  }
  return out;
}

function svg(size, content) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" ` +
         `viewBox="0 0 ${size} ${size}">\n${content}</svg>\n`;
}

// Item, item upgrade and global-upgrade pictures: 128 units.
function square(row) {
  if (row.emblem === '-') {
    const shift = row.pips > 0 ? -6 : 0;
    return svg(128, outlined(resolve(row.icon), 14, 14 + shift, 3.125, 1.9) +
                    (row.pips > 0 ? pips(row.pips, 64, 112, 6, GOLD) : ''));
  }
  return svg(128, outlined(resolve(row.icon), 8, 6, 2.75, 2.0) + badge(resolve(row.emblem), 94, 94, 27));
}

// Achievement medallions: 160 units, rim bronze, silver or gold by the level's third.
function medallion(row, levels) {
  const third = Math.min(2, Math.floor((row.frame * 3) / levels));
  const rim = ['#c8803c', '#d6dbe3', GOLD][third];
  const rimLight = ['#eab07a', '#f4f6fa', '#fff1a0'][third];
  const grad = `<radialGradient id="g" gradientUnits="userSpaceOnUse" cx="80" cy="64" r="78">` +
               `<stop offset="0" stop-color="#6b4a33"/><stop offset="1" stop-color="#2e2117"/></radialGradient>\n`;
  return svg(160,
      `<defs>${grad}</defs>\n` +
      `<circle cx="80" cy="80" r="74" fill="url(#g)" stroke="${GOLD_DARK}" stroke-width="6"/>\n` +
      `<circle cx="80" cy="80" r="67" fill="none" stroke="${rim}" stroke-width="8"/>\n` +
      `<circle cx="80" cy="80" r="62" fill="none" stroke="${rimLight}" stroke-width="2"/>\n` +
      outlined(resolve(row.icon), 32, 20, 3.0, 1.6) +
      pips(row.pips, 80, 131, 5, rimLight));
}

function readTable() {
  const rows = [];
  const text = fs.readFileSync(path.join(root, 'assets/icons.tsv'), 'utf8');
  text.split('\n').forEach((line, i) => {
    if (!line.trim() || line.startsWith('#')) return;
    const c = line.split('\t');
    if (c.length !== 6) throw new Error(`icons.tsv line ${i + 1}: ${c.length} columns, 6 wanted`);
    rows.push({picture: c[0], frame: Number(c[1]), name: c[2], icon: c[3], emblem: c[4], pips: Number(c[5])});
  });
  return rows;
}

function main() {
  const check = process.argv.includes('--check');
  const rows = readTable();
  const levels = {};
  for (const r of rows) levels[r.picture] = Math.max(levels[r.picture] || 0, r.frame + 1);
  let differ = 0, written = 0;
  for (const r of rows) {
    const text = r.picture.startsWith('sp_achiev_') ? medallion(r, levels[r.picture]) : square(r);
    const file = path.join(root, 'assets/sprites', r.picture, `${r.frame}.svg`);
    const old = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
    if (old === text) continue;
    if (check) {
      console.error(`differs: ${path.relative(root, file)}`);
      ++differ;
      continue;
    }
    fs.mkdirSync(path.dirname(file), {recursive: true});
    fs.writeFileSync(file, text);
    ++written;
  }
  if (check && differ) process.exit(1);
  if (!check && written) console.log(`make_icons: wrote ${written} pictures`);
}

main();
