// The page: starts the game's module, paces its frames with animation frames, hands it the
// player's pointer, wheel and keys, follows the page's lifecycle (hidden, closed, restored)
// and keeps a second tab of the same browser out. With ?script=URL it runs a scenario script
// instead, as the headless runner does, and shows what the script wrote.
"use strict";
(function () {
  const canvas = document.getElementById("game");
  const notice = document.getElementById("notice");
  const resultView = document.getElementById("result");
  const PLAYER_PREFIX = "pebblerage/";
  const SCRIPT_PREFIX = "pebblerage-script/";
  const LOCK_NAME = "pebblerage-game";

  function refuse(text) {
    api.refused = true;
    showNotice(text);
  }

  function showNotice(text) {
    notice.textContent = text;
    notice.style.display = "flex";
    canvas.style.display = "none";
  }

  // Device pixels of the page: CSS pixels times the pixel ratio, capped at 3 so that a dense
  // phone screen does not make the game draw four times what anyone can see.
  function devicePixels() {
    const dpr = Math.min(window.devicePixelRatio || 1, 3);
    return [Math.max(1, Math.round(window.innerWidth * dpr)),
            Math.max(1, Math.round(window.innerHeight * dpr))];
  }

  function language(lang) {
    return (lang || navigator.language || "en").slice(0, 2).toLowerCase();
  }

  // all: every picture read first (a script's screenshots are drawn at once).
  async function makeModule(extra, all) {
    const mod = await createPebblerage(Object.assign({
      print: (t) => console.log(t),
      printErr: (t) => console.log(t),
    }, extra));
    // The drawing half of the page, when it is there, gets ready (pictures, fonts) first.
    await window.PebbleRenderer.load(mod, canvas, all);
    return mod;
  }

  function startFn(mod) {
    return mod.cwrap("pr_web_start", "number",
                     ["number", "string", "number", "number", "number", "number", "string", "string"]);
  }

  // ---- The played game ----

  async function play() {
    const sound = new PebbleSound();
    const mod = await makeModule({ pebbleSound: sound });
    api.sound = sound;
    // The dump of a script, and each kind's first entity by its kind (state().controller).
    api.state = () => {
      const dump = JSON.parse(mod.UTF8ToString(mod._pr_web_state()));
      for (const e of dump.entities || []) if (e.kind && !(e.kind in dump)) dump[e.kind] = e;
      return dump;
    };
    api.saveNow = () => mod._pr_web_save_now();
    api.drawWhole = () => mod._pr_web_draw_whole();
    // Where a script's tap-on would aim, in the page's CSS pixels.
    api.where = (kind, fields) => {
      const words = Object.entries(fields || {}).map(([k, v]) => k + "=" + v).join(" ");
      const xy = mod._malloc(16);
      try {
        if (!mod.ccall("pr_web_where", "number", ["string", "string", "number"], [kind, words, xy])) return null;
        const r = canvas.getBoundingClientRect();
        return { x: r.left + mod.HEAPF64[xy >> 3] * r.width / canvas.width,
                 y: r.top + mod.HEAPF64[(xy >> 3) + 1] * r.height / canvas.height };
      } finally { mod._free(xy); }
    };
    let [w, h] = devicePixels();
    canvas.width = w;
    canvas.height = h;
    const start = () => {
      if (startFn(mod)(0, language(), 0, 0, w, h, "", PLAYER_PREFIX) === 0) return true;
      showNotice(mod.UTF8ToString(mod._pr_web_script_errors()));
      return false;
    };
    if (!start()) return;
    // The browser may clear a site's storage when it runs short; a played game asks it not to.
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});

    // The screen stays on while a boost runs and the page shows (a Screen Wake Lock); the
    // browser lets go of it when the page hides, and so does the page when the boost ends.
    let wakeLock = null, asking = false;
    const keepAwake = (want) => {
      if (want && document.visibilityState === "visible" && !wakeLock && !asking &&
          navigator.wakeLock && navigator.wakeLock.request) {
        asking = true;
        navigator.wakeLock.request("screen").then((lock) => {
          asking = false;
          wakeLock = lock;
          lock.addEventListener("release", () => { if (wakeLock === lock) wakeLock = null; });
        }, () => { asking = false; });
      } else if ((!want || document.visibilityState !== "visible") && wakeLock) {
        const lock = wakeLock;
        wakeLock = null;
        lock.release().catch(() => {});
      }
    };
    api.awake = () => wakeLock !== null;

    // Frames: every animation frame asks the game whether one is due on its grid of 30 a
    // second; none while the page is hidden.
    let raf = 0;
    const tick = (now) => {
      raf = requestAnimationFrame(tick);
      if (mod._pr_web_tick(now)) {
        if (++api.frames === 1) api.firstFrameAt = performance.now();
        keepAwake(mod._pr_web_boosting() === 1);
      }
    };
    const run = () => { if (!raf) raf = requestAnimationFrame(tick); };
    const halt = () => { if (raf) cancelAnimationFrame(raf); raf = 0; };
    if (document.visibilityState !== "hidden") run();

    // The canvas's backing follows the page's size; the game's display stays as it started.
    window.addEventListener("resize", () => {
      [w, h] = devicePixels();
      canvas.width = w;
      canvas.height = h;
      mod._pr_web_resize(w, h);
    });

    // Pointers: the mouse (its left button), fingers and pens, captured so that a drag that
    // leaves the canvas still ends.
    const at = (e) => {
      const r = canvas.getBoundingClientRect();
      return [(e.clientX - r.left) * canvas.width / Math.max(1, r.width),
              (e.clientY - r.top) * canvas.height / Math.max(1, r.height)];
    };
    const pointer = (kind) => (e) => {
      const mouse = e.pointerType === "mouse";
      if (mouse && kind !== 1 && e.button !== 0) return;
      if (kind === 0) { try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* gone */ } }
      const [x, y] = at(e);
      mod._pr_web_pointer(kind, mouse ? 1 : 0, e.pointerId, x, y);
      e.preventDefault();
    };
    canvas.addEventListener("pointerdown", pointer(0));
    canvas.addEventListener("pointermove", pointer(1));
    canvas.addEventListener("pointerup", pointer(2));
    canvas.addEventListener("pointercancel", pointer(2));
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    // The browser lets sound start only from an activation: a pointer's release or a key.
    window.addEventListener("pointerup", () => sound.unlock(), true);
    window.addEventListener("keydown", () => sound.unlock(), true);

    // The wheel scrolls lists in notches, as a desktop mouse wheel does.
    canvas.addEventListener("wheel", (e) => {
      e.preventDefault();
      const perNotch = e.deltaMode === 1 ? 3 : e.deltaMode === 2 ? 1 : 100;
      const notches = -e.deltaY / perNotch;
      if (notches) mod._pr_web_wheel(notches);
    }, { passive: false });

    window.addEventListener("keydown", (e) => {
      if (e.ctrlKey || e.metaKey || e.altKey || e.repeat) return;
      if (e.key === "Escape" || e.key === "Backspace") {
        e.preventDefault();  // Backspace must not take the page back
        mod._pr_web_back();
        return;
      }
      // M by its letter; on a layout without Latin letters by its place on the keyboard.
      const latin = /^[a-z]$/i.test(e.key);
      if (e.key === "m" || e.key === "M" || (!latin && e.code === "KeyM")) mod._pr_web_toggle_sound();
    });

    // A phone's back gesture or button is the game's back key: an entry of the page's own
    // in its history catches it. Where the game has nowhere to go back to (the main screen,
    // no popup) the back goes through and leaves the page, as the platform leaves an app.
    history.replaceState({ pebblerage: "base" }, "");
    history.pushState({ pebblerage: "game" }, "");
    window.addEventListener("popstate", () => {
      if (mod._pr_web_back_goes_nowhere()) { history.back(); return; }
      mod._pr_web_back();
      history.pushState({ pebblerage: "game" }, "");
    });

    saveMenu(mod, () => {
      halt();
      mod._pr_web_discard();
    }, () => { if (start()) run(); });

    // Hidden: the game's pause and its saves (phones often never send pagehide), then no
    // frames; shown: no catch-up, and the frame rate measured afresh.
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "hidden") {
        halt();
        keepAwake(false);
        mod._pr_web_hidden();
        sound.setHidden(true);
      } else {
        sound.setHidden(false);
        mod._pr_web_shown();
        run();
      }
    });
    window.addEventListener("pagehide", () => {
      halt();
      mod._pr_web_close();
    });
    // Back from the back/forward cache: the closing saves were written, so the game starts
    // afresh from them.
    window.addEventListener("pageshow", (e) => {
      if (!e.persisted) return;
      mod._pr_web_restart();
      run();
    });
  }

  // ---- The save as a file ----

  const SAVE_KEY = PLAYER_PREFIX + "Save.sav";
  const BACKUP_KEY = PLAYER_PREFIX + "Save.sav.backup";

  // A small menu beside the game: the save exported as a file, or a file imported as the
  // save. An import ends the game without its closing saves (they would write over the
  // imported one), keeps the current save as a backup, and starts the game on the file, which
  // the game reads as it reads any save, damaged lines and all. A file that is no save
  // changes nothing, and the menu says why.
  function saveMenu(mod, stop, startAgain) {
    const button = document.getElementById("menu-button");
    const menu = document.getElementById("menu");
    const note = document.getElementById("menu-note");
    const file = document.getElementById("import-file");
    button.hidden = false;
    const say = (text) => { note.textContent = text; api.menuNote = text; };
    button.addEventListener("click", () => {
      menu.style.display = menu.style.display === "flex" ? "none" : "flex";
      say("");
    });
    document.getElementById("export-save").addEventListener("click", () => {
      mod._pr_web_save_now();
      const text = localStorage.getItem(SAVE_KEY) || "";
      const a = document.createElement("a");
      a.href = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
      a.download = "pebblerage.sav";
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
      say("Save exported.");
    });
    document.getElementById("import-save").addEventListener("click", () => file.click());
    file.addEventListener("change", async () => {
      const f = file.files && file.files[0];
      file.value = "";
      if (!f) return;
      if (f.size > mod._pr_web_max_save_bytes()) { say("The file is over 1 MiB: no save is that large."); return; }
      let text;
      try {
        text = new TextDecoder("utf-8", { fatal: true }).decode(await f.arrayBuffer());
      } catch (e) {
        say("The file is not text (UTF-8): it is no Pebblerage save.");
        return;
      }
      // On the heap, not the stack: a save may be as large as a megabyte.
      const bytes = mod.lengthBytesUTF8(text) + 1, at = mod._malloc(bytes);
      mod.stringToUTF8(text, at, bytes);
      const why = mod.UTF8ToString(mod._pr_web_refuse_save(at));
      mod._free(at);
      if (why) { say(why); return; }
      stop();
      const current = localStorage.getItem(SAVE_KEY);
      try {
        if (current !== null) localStorage.setItem(BACKUP_KEY, current);
        localStorage.setItem(SAVE_KEY, text);
        say("Save imported; the one before is kept as a backup.");
      } catch (e) {
        say("The browser's storage is full: the save was not imported.");
      }
      startAgain();
      api.imports = (api.imports || 0) + 1;
    });
  }

  // ---- One game per browser profile ----

  const ELSEWHERE = "Pebblerage is open in another tab. Play it there, or close it and reload this page.";

  // Web Locks where the page is a secure context: the lock is held for the page's life and
  // the browser lets it go when the tab closes or crashes.
  function withLocks() {
    navigator.locks.request(LOCK_NAME, { ifAvailable: true }, (lock) => {
      if (!lock) { refuse(ELSEWHERE); return undefined; }
      play();
      return new Promise(() => {});
    });
  }

  // Without Web Locks (plain http from another host): a tab asks on a broadcast channel
  // whether a game is open, and a tab that plays answers. Two tabs asking at once settle it
  // by a random number, the lower one playing.
  function withChannel() {
    if (!window.BroadcastChannel) { play(); return; }
    const channel = new BroadcastChannel(LOCK_NAME);
    const me = Math.random();
    let playing = false, beaten = false;
    channel.onmessage = (e) => {
      const m = e.data || {};
      if (m.type === "ask") {
        if (playing) channel.postMessage({ type: "playing" });
        else if (m.id < me) beaten = true;
        else channel.postMessage({ type: "asking", id: me });
      } else if (m.type === "playing" || (m.type === "asking" && m.id < me)) {
        beaten = true;
      }
    };
    channel.postMessage({ type: "ask", id: me });
    setTimeout(() => {
      if (beaten) { refuse(ELSEWHERE); channel.close(); return; }
      playing = true;
      play();
    }, 400);
  }

  // ---- Scenario scripts in the page ----

  // The files a script wrote under its working folder, by name: text, or bytes for pictures.
  function collect(FS, dir, base, out) {
    for (const name of FS.readdir(dir)) {
      if (name === "." || name === "..") continue;
      const path = dir + "/" + name, shown = base ? base + "/" + name : name;
      const st = FS.stat(path);
      if (FS.isDir(st.mode)) collect(FS, path, shown, out);
      else out[shown] = /\.png$/i.test(name) ? FS.readFile(path)
                                             : FS.readFile(path, { encoding: "utf8" });
    }
    return out;
  }

  let runs = 0;
  // Runs a script on a game of its own (its own module, its own storage, cleared first) as
  // the headless runner does: frames at once, the simulated ad networks, no sound.
  async function runScript(text, options) {
    const o = options || {};
    const m = /^(\d+)x(\d+)$/.exec(o.display || "1080x1920");
    if (!m) return { code: 2, errors: "pebblerage: --display needs WxH\n", files: {} };
    const prefix = SCRIPT_PREFIX + Date.now().toString(36) + "-" + (++runs) + "/";
    // Storage of its own, cleared of what earlier runs left, with the save to start from.
    clearKeys(SCRIPT_PREFIX);
    if (o.save !== undefined && o.save !== null) localStorage.setItem(prefix + "Save.sav", o.save);
    const mod = await makeModule({}, true);
    mod.FS.mkdir("/run");
    mod.FS.chdir("/run");
    const w = Number(m[1]), h = Number(m[2]);
    let code = startFn(mod)(1, language(o.lang), w, h, w, h,
                            o.seed === undefined || o.seed === null ? "" : String(o.seed), prefix);
    if (code === 0) {
      code = mod.ccall("pr_web_run_script", "number", ["string", "string"],
                       [text, o.name || "script"]);
    }
    const errors = mod.UTF8ToString(mod._pr_web_script_errors());
    const files = collect(mod.FS, "/run", "", {});
    // The run's storage is not kept: a script link leaves nothing behind.
    clearKeys(prefix);
    return { code, errors, files };
  }

  function clearKeys(prefix) {
    try {
      for (let i = localStorage.length - 1; i >= 0; --i) {
        const k = localStorage.key(i);
        if (k && k.startsWith(prefix)) localStorage.removeItem(k);
      }
    } catch (e) { /* no storage */ }
  }

  // The page's handle for the browser's console and for tests: the played game's frames,
  // state and saves, whether this tab was refused, and the script runner.
  // firstFrameAt: milliseconds from the navigation to the first frame played.
  const api = { frames: 0, firstFrameAt: 0, refused: false, ready: false, runScript };
  window.pebblerage = api;

  async function runFromAddress(q) {
    canvas.style.display = "none";
    resultView.style.display = "block";
    resultView.textContent = "Running " + q.get("script") + " ...";
    let result;
    try {
      const reply = await fetch(q.get("script"));
      if (!reply.ok) throw new Error("cannot read " + q.get("script") + ": " + reply.status);
      result = await runScript(await reply.text(), {
        seed: q.get("seed"), display: q.get("display") || undefined, lang: q.get("lang"),
        name: q.get("script"),
      });
    } catch (e) {
      result = { code: 2, errors: "pebblerage: " + e.message + "\n", files: {} };
    }
    window.pebblerageResult = result;
    let shown = "exit code " + result.code + "\n" + result.errors;
    for (const [name, content] of Object.entries(result.files)) {
      shown += "\n--- " + name + " ---\n" +
               (typeof content === "string" ? content : "(" + content.length + " bytes)\n");
    }
    resultView.textContent = shown;
    document.title = "Pebblerage: script done";
  }

  // ---- Offline ----

  // The service worker keeps the build for offline starts. A newer build that it fetched
  // during an earlier game waits; it takes over now, before this page's game starts, and the
  // page loads again on its files. Once per tab's session, so a worker that never takes over
  // cannot keep the page reloading. Resolves false when the page is about to reload.
  async function latestBuild() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return true;
    try {
      const reg = await navigator.serviceWorker.getRegistration();
      // Chromium may still show the waiting build as installing when the page starts; it is
      // given a moment (its files are in the cache already), never the game's whole start.
      const next = reg && (reg.waiting || reg.installing);
      if (next && navigator.serviceWorker.controller && !sessionStorage.getItem("pebblerage-took-over")) {
        if (next.state === "installing") {
          await new Promise((resolve) => {
            next.addEventListener("statechange", () => { if (next.state !== "installing") resolve(); });
            setTimeout(resolve, 5000);
          });
        }
        if (next.state === "installed") {
          sessionStorage.setItem("pebblerage-took-over", "1");
          await new Promise((resolve) => {
            navigator.serviceWorker.addEventListener("controllerchange", resolve, { once: true });
            next.postMessage({ type: "take-over" });
            setTimeout(resolve, 3000);
          });
          location.reload();
          return false;
        }
      }
      sessionStorage.removeItem("pebblerage-took-over");
    } catch (e) { /* no worker: the page plays from the network */ }
    navigator.serviceWorker.register("sw.js").catch((e) => console.log("no offline copy: " + e.message));
    return true;
  }

  const q = new URLSearchParams(location.search);
  if (q.has("script")) runFromAddress(q);
  else if (q.has("runner")) { canvas.style.display = "none"; api.ready = true; }  // scripts only
  else {
    latestBuild().then((start) => {
      if (!start) return;
      if (navigator.locks && navigator.locks.request) withLocks();
      else withChannel();
    });
  }
})();
