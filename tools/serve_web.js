#!/usr/bin/env node
// Serves the browser build's folder (build-web/site) on 127.0.0.1 only, on a free port, until
// Ctrl-C: the files as they are, gzipped for a browser that accepts it, nothing outside the
// folder and no folder listings. Any static web server hosts the folder as well; this one
// only spares a player from setting one up.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".webmanifest": "application/manifest+json; charset=utf-8",
  ".wasm": "application/wasm",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".ttf": "font/ttf",
  ".txt": "text/plain; charset=utf-8",
  ".ini": "text/plain; charset=utf-8",
  ".tsv": "text/plain; charset=utf-8",
};
// Pictures and fonts that are packed already gain nothing from gzip.
const PACKED = new Set([".png", ".ico"]);

function usage() {
  console.error("usage: serve_web.js SITE_FOLDER [--port N]");
  process.exit(2);
}

const args = process.argv.slice(2);
if (args.length < 1) usage();
const root = fs.realpathSync(path.resolve(args[0]));
let port = 0;  // the system picks a free one
const p = args.indexOf("--port");
if (p >= 0) {
  port = Number(args[p + 1]);
  if (!Number.isInteger(port) || port < 0 || port > 65535) usage();
}

// The file a request names, or null when it is outside the folder or not a file. Links that
// lead out of the folder are refused like any other way out.
function resolve(urlPath) {
  let rel;
  try { rel = decodeURIComponent(urlPath.split("?")[0]); } catch (e) { return null; }
  if (rel.includes("\0")) return null;
  if (rel.endsWith("/")) rel += "index.html";
  const file = path.join(root, path.normalize(rel));
  let real;
  try { real = fs.realpathSync(file); } catch (e) { return null; }
  if (real !== root && !real.startsWith(root + path.sep)) return null;
  try { if (!fs.statSync(real).isFile()) return null; } catch (e) { return null; }
  return real;
}

const server = http.createServer((req, res) => {
  if (req.method !== "GET" && req.method !== "HEAD") {
    res.writeHead(405, { Allow: "GET, HEAD" });
    res.end();
    return;
  }
  const file = resolve(new URL(req.url, "http://127.0.0.1").pathname);
  if (!file) {
    res.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" });
    res.end("not found\n");
    return;
  }
  const ext = path.extname(file).toLowerCase();
  const headers = {
    "Content-Type": TYPES[ext] || "application/octet-stream",
    "Cache-Control": "no-cache",
    "X-Content-Type-Options": "nosniff",
    Vary: "Accept-Encoding",
  };
  const gzip = !PACKED.has(ext) && /\bgzip\b/.test(req.headers["accept-encoding"] || "");
  if (gzip) headers["Content-Encoding"] = "gzip";
  res.writeHead(200, headers);
  if (req.method === "HEAD") { res.end(); return; }
  const body = fs.createReadStream(file);
  body.on("error", () => res.destroy());
  (gzip ? body.pipe(zlib.createGzip()) : body).pipe(res);
});

server.listen(port, "127.0.0.1", () => {
  console.log("Pebblerage is served at http://127.0.0.1:" + server.address().port + "/ (Ctrl-C stops it)");
});
process.on("SIGINT", () => { server.close(); process.exit(0); });
process.on("SIGTERM", () => { server.close(); process.exit(0); });
