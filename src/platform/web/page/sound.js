// The page's side of the game's sound: the AudioContext, the cues' AudioBuffers and one buffer
// source per voice. Which voice plays what, and for how long, is decided in the game
// (web_sound.cpp); this only carries it out on the browser's audio clock.
"use strict";
window.PebbleSound = class PebbleSound {
  constructor() {
    const Context = window.AudioContext || window.webkitAudioContext;
    this.ctx = Context ? new Context() : null;
    this.buffers = new Map();  // cue id -> AudioBuffer
    this.voices = new Map();   // voice index -> {gain, sources, loop}
    this.unlocked = false;
    this.hidden = false;
  }
  // Browsers start sound only from a user activation: a pointerup or a key (a touch's
  // pointerdown does not count). Called from those events' handlers.
  unlock() {
    if (!this.ctx || this.unlocked && this.ctx.state === "running") return;
    this.unlocked = true;
    if (!this.hidden) this.ctx.resume();
  }
  // A hidden page holds the clock still; the voices go on where they were when it shows.
  setHidden(hidden) {
    this.hidden = hidden;
    if (!this.ctx || !this.unlocked) return;
    if (hidden) this.ctx.suspend(); else this.ctx.resume();
  }
  running() { return !!this.ctx && this.ctx.state === "running"; }
  now() { return this.ctx ? this.ctx.currentTime : 0; }
  store(id, samples, rate) {
    const b = this.ctx.createBuffer(1, samples.length, rate);
    b.copyToChannel(samples, 0);
    this.buffers.set(id, b);
  }
  // A voice starts: a cue's buffer at once, or (no buffer: the streamed music) an empty
  // voice that queue() fills.
  play(index, id, loop, pitch, gain) {
    this.stop(index);
    const g = this.ctx.createGain();
    g.gain.value = gain;
    g.connect(this.ctx.destination);
    const voice = { gain: g, sources: [] };
    this.voices.set(index, voice);
    const b = this.buffers.get(id);
    if (!b) return;
    const s = this.ctx.createBufferSource();
    s.buffer = b;
    s.loop = loop;
    s.playbackRate.value = pitch;
    s.connect(g);
    s.start();
    voice.sources.push(s);
  }
  // A piece of streamed samples played on a voice from audio clock time `when`.
  queue(index, samples, rate, when, pitch) {
    const voice = this.voices.get(index);
    if (!voice) return;
    const b = this.ctx.createBuffer(1, samples.length, rate);
    b.copyToChannel(samples, 0);
    const s = this.ctx.createBufferSource();
    s.buffer = b;
    s.playbackRate.value = pitch;
    s.connect(voice.gain);
    s.onended = () => { const i = voice.sources.indexOf(s); if (i >= 0) voice.sources.splice(i, 1); };
    s.start(when);
    voice.sources.push(s);
  }
  pitch(index, p) {
    const voice = this.voices.get(index);
    if (voice) for (const s of voice.sources) s.playbackRate.value = p;
  }
  gain(index, g) {
    const voice = this.voices.get(index);
    if (voice) voice.gain.gain.value = g;
  }
  stop(index) {
    const voice = this.voices.get(index);
    if (!voice) return;
    for (const s of voice.sources) { try { s.stop(); } catch (e) { /* never started */ } }
    voice.gain.disconnect();
    this.voices.delete(index);
  }
};
