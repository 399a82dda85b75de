// The page: starts the game's module, paces its frames with animation frames and hands it the
// player's pointer, wheel and keys.
"use strict";
(async function () {
  const canvas = document.getElementById("game");
  const mod = await createPebblerage({ print: (t) => console.log(t), printErr: (t) => console.log(t) });
  await PebbleRenderer.load(mod, canvas);
  const start = mod.cwrap("pr_web_start", "number", ["number", "string", "number", "number", "number", "string"]);
  const dpr = Math.min(window.devicePixelRatio || 1, 3);
  const w = Math.round(window.innerWidth * dpr), h = Math.round(window.innerHeight * dpr);
  start(0, (navigator.language || "en").slice(0, 2).toLowerCase(), w, h, -1, "pebblerage/");
  let last = 0;
  function tick(now) {
    if (now - last >= 1000 / 30 - 2) {
      last = now;
      mod._pr_web_frame(30);
    }
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);
})();
