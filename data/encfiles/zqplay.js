// The page's player: the recording beside the page ("media.zq") decoded by
// the suite's own format library compiled to WebAssembly (zqplayer.js), the
// screen and cursor drawn on a canvas, the sound through Web Audio, and the
// control bar, keyboard and password prompt of the desktop player control.
// The clock is the sound's: the picture follows the audio context's time.
"use strict";

const ZQ_AUDIO_RATE = 32000;
const ZQ_BLOCK_SAMPLES = 2048;
const ZQ_HEADER_SIZE = 4096;
const ZQ_INDEX_ENTRY = 20;
// Bytes of fetched intervals kept for going back.
const ZQ_KEPT_BYTES = 256 * 1024 * 1024;

const zqMessages = {
  unreadable: "This recording cannot be played: the file is damaged or is not a recording.",
  empty: "This project has no recording yet.",
  noModule: "The player could not be started: its files (zqplayer.js, zqplayer.wasm) are missing beside the page.",
  wrongPassword: "Wrong password! Please check your input and try again.",
};

class ZqPlayer {
  constructor(box, options) {
    this.box = box;
    this.canvas = box.querySelector("canvas");
    this.g = this.canvas.getContext("2d");
    this.options = options;  // { media, cursor: {show, real, picture}, onMessage, onTime, onState }
    this.media = options.media;  // ZqMedia or ZqBinMedia
    this.segments = [];      // { time, from, to, bytes|null, loading|null }
    this.duration = 0;
    this.position = 0;       // ms, while not playing
    this.playing = false;
    this.current = -1;       // the segment the picture walk is in
    this.sources = [];
    this.scheduledUpTo = -1; // the last segment whose sound is scheduled
    this.cursorBitmaps = new Map();
    this.cursorSerial = -1;
    this.substitute = null;
    this.seekSerial = 0;
    this.shownAt = -1;       // the time of the picture on the canvas
    this.failed = false;
  }

  async open() {
    if (typeof zqPlayerModule !== "function") throw new ZqMediaError(zqMessages.noModule);
    this.m = await zqPlayerModule();
    const header = await this.media.header();
    const rc = this.withBytes(header, (p, n) => this.m._zqw_open(p, n, this.media.size));
    if (rc === -2) throw new ZqMediaError(zqMessages.empty);
    if (rc !== 0) throw new ZqMediaError(zqMessages.unreadable);
    this.width = this.m._zqw_width();
    this.height = this.m._zqw_height();
    this.duration = this.m._zqw_duration();
    const endOfData = this.m._zqw_end_of_data();
    const count = this.m._zqw_index_count();
    if (count > 200) {
      const extra = await this.media.overflow(endOfData, (count - 200) * ZQ_INDEX_ENTRY);
      this.withBytes(extra, (p, n) => this.m._zqw_add_index(p, n));
    }
    this.buildSegments(endOfData);
    this.canvas.width = this.width;
    this.canvas.height = this.height;
    this.g.fillStyle = "black";
    this.g.fillRect(0, 0, this.width, this.height);
    if (this.options.cursor.show && !this.options.cursor.real) this.loadSubstituteCursor();
    return this.m._zqw_locked() === 1;
  }

  // The password of a locked file: true when it lifts the lock.
  unlock(password) {
    const n = this.m.lengthBytesUTF8(password) + 1;
    const p = this.m._malloc(n);
    this.m.stringToUTF8(password, p, n);
    const ok = this.m._zqw_unlock(p) === 1;
    this.m._free(p);
    return ok;
  }

  // Key-frame intervals: from one index entry's key frame to the next.
  buildSegments(endOfData) {
    const n = this.m._zqw_index_loaded();
    const entries = [];
    for (let i = 0; i < n; i++) {
      const time = this.m._zqw_index_time(i), from = this.m._zqw_index_offset(i);
      if (from >= ZQ_HEADER_SIZE && from < endOfData && (!entries.length || from > entries[entries.length - 1].from))
        entries.push({ time, from, piece: i + 1 });
    }
    // Records before the first key frame (none from the recorder) have no
    // piece of the split form.
    if (!entries.length || entries[0].from > ZQ_HEADER_SIZE) entries.unshift({ time: 0, from: ZQ_HEADER_SIZE, piece: 0 });
    this.segments = entries.map((e, i) => ({
      time: e.time, from: e.from, to: i + 1 < entries.length ? entries[i + 1].from : endOfData, piece: e.piece,
      bytes: null, loading: null }));
  }

  withBytes(bytes, call) {
    const p = this.m._malloc(Math.max(1, bytes.length));
    this.m.HEAPU8.set(bytes, p);
    try {
      return call(p, bytes.length);
    } finally {
      this.m._free(p);
    }
  }

  segmentAt(ms) {
    let k = 0;
    for (let i = 0; i < this.segments.length; i++) if (this.segments[i].time <= ms) k = i;
    return k;
  }

  load(k) {
    const s = this.segments[k];
    if (!s) return Promise.resolve(null);
    if (s.bytes) return Promise.resolve(s.bytes);
    if (!s.loading) s.loading = this.media.segment(s).then((b) => (s.bytes = b));
    return s.loading;
  }

  // Fetched intervals stay, so that going back fetches nothing again, until
  // they pass the memory bound: then those used longest ago go, never the
  // current interval or the next.
  forgetFar(k) {
    this.useSerial = (this.useSerial || 0) + 1;
    this.segments[k].used = this.useSerial;
    let kept = 0;
    const others = [];
    for (let i = 0; i < this.segments.length; i++) {
      const s = this.segments[i];
      if (!s.bytes) continue;
      kept += s.bytes.length;
      if (i !== k && i !== k + 1) others.push(s);
    }
    others.sort((a, b) => (a.used || 0) - (b.used || 0));
    for (const s of others) {
      if (kept <= ZQ_KEPT_BYTES) break;
      kept -= s.bytes.length;
      s.bytes = null;
      s.loading = null;
    }
  }

  startWalk(k, fresh) {
    const bytes = this.segments[k].bytes;
    const p = this.m._zqw_segment_buffer(bytes.length);
    this.m.HEAPU8.set(bytes, p);
    this.m._zqw_begin(fresh ? 1 : 0);
    this.current = k;
  }

  // ---- the clock ----
  clock() {
    if (!this.playing) return this.position;
    return this.startPos + (this.audio.currentTime - this.startCtx) * 1000;
  }

  ensureAudio() {
    if (this.audio) return;
    this.audio = new AudioContext();
    this.gain = this.audio.createGain();
    this.analyser = this.audio.createAnalyser();
    this.analyser.fftSize = 2048;
    this.gain.connect(this.analyser);
    this.analyser.connect(this.audio.destination);
  }

  // Sound of segment k from position ms on (ms < 0: all of it).
  scheduleSound(k, fromMs) {
    const s = this.segments[k];
    const count = this.withBytes(s.bytes, (p, n) => this.m._zqw_sound(p, n, fromMs >= 0 ? 1 : 0));
    this.scheduledUpTo = k;
    if (count <= 0) return;
    const times = new Int32Array(this.m.HEAPU8.buffer, this.m._zqw_audio_times(), count).slice();
    const pcm = new Float32Array(this.m.HEAPU8.buffer, this.m._zqw_audio_pcm(), count * ZQ_BLOCK_SAMPLES);
    const first = times[0];
    const span = times[count - 1] - first + 64;
    const buffer = this.audio.createBuffer(1, Math.ceil(span * ZQ_AUDIO_RATE / 1000), ZQ_AUDIO_RATE);
    const out = buffer.getChannelData(0);
    for (let i = 0; i < count; i++) {
      const at = Math.round((times[i] - first) * ZQ_AUDIO_RATE / 1000);
      out.set(pcm.subarray(i * ZQ_BLOCK_SAMPLES, Math.min((i + 1) * ZQ_BLOCK_SAMPLES, pcm.length)).subarray(0, out.length - at), at);
    }
    const source = this.audio.createBufferSource();
    source.buffer = buffer;
    source.connect(this.gain);
    const when = this.startCtx + (first - this.startPos) / 1000;
    const now = this.audio.currentTime;
    if (when >= now) {
      source.start(when);
    } else {
      const offset = now - when;
      if (offset >= buffer.duration) return;
      source.start(now, offset);
    }
    this.sources.push(source);
    source.onended = () => { this.sources = this.sources.filter((x) => x !== source); };
  }

  stopSound() {
    for (const s of this.sources) {
      try { s.stop(); } catch (e) { /* not started */ }
    }
    this.sources = [];
  }

  // ---- drawing ----
  async loadSubstituteCursor() {
    const img = new Image();
    img.src = this.options.cursor.picture;
    try {
      await img.decode();
      this.substitute = img;
    } catch (e) {
      this.substitute = null;  // no picture: the recorded cursor is drawn
    }
  }

  cursorBitmap(slot) {
    const serial = this.m._zqw_cursor_serial();
    if (serial !== this.cursorSerial) {
      this.cursorBitmaps.clear();
      this.cursorSerial = serial;
    }
    let c = this.cursorBitmaps.get(slot);
    if (!c) {
      const w = this.m._zqw_cursor_width(slot), h = this.m._zqw_cursor_height(slot);
      if (w <= 0 || h <= 0) return null;
      const px = new Uint8ClampedArray(this.m.HEAPU8.buffer, this.m._zqw_cursor_pixels(slot), w * h * 4);
      const canvas = document.createElement("canvas");
      canvas.width = w;
      canvas.height = h;
      canvas.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(px), w, h), 0, 0);
      c = { canvas, hotX: this.m._zqw_cursor_hot_x(slot), hotY: this.m._zqw_cursor_hot_y(slot) };
      this.cursorBitmaps.set(slot, c);
    }
    return c;
  }

  // Draws the picture the walk has reached, that of time ms.
  draw(ms) {
    this.shownAt = Math.floor(ms);
    const px = new Uint8ClampedArray(this.m.HEAPU8.buffer, this.m._zqw_picture(), this.width * this.height * 4);
    this.g.putImageData(new ImageData(px, this.width, this.height), 0, 0);
    if (!this.options.cursor.show) return;
    const slot = this.m._zqw_cursor_slot();
    if (slot < 0) return;
    const x = this.m._zqw_cursor_x(), y = this.m._zqw_cursor_y();
    if (this.substitute) {
      this.g.drawImage(this.substitute, x, y);
      return;
    }
    const c = this.cursorBitmap(slot);
    if (c) this.g.drawImage(c.canvas, x - c.hotX, y - c.hotY);
  }

  // Walks the records up to ms, moving into the following intervals when
  // one is used up; false when the picture cannot go on (damaged, or the
  // next interval is not here yet).
  stepTo(ms) {
    for (;;) {
      const r = this.m._zqw_advance(Math.floor(ms));
      if (r & 8) {
        this.fail(zqMessages.unreadable);
        return false;
      }
      if (!(r & 4)) return true;
      const next = this.current + 1;
      if (next >= this.segments.length) return true;
      if (!this.segments[next].bytes) return false;
      this.startWalk(next, false);
      this.forgetFar(next);
    }
  }

  // ---- the user's commands ----
  async seek(ms) {
    ms = Math.max(0, Math.min(ms, this.duration));
    const serial = ++this.seekSerial;
    const wasPlaying = this.playing;
    if (wasPlaying) this.halt();
    this.position = ms;
    this.options.onTime(ms);
    const k = this.segmentAt(ms);
    let bytes;
    try {
      bytes = await this.load(k);
    } catch (error) {
      this.fail(error.message);
      return;
    }
    if (serial !== this.seekSerial || this.failed) return;
    this.forgetFar(k);
    this.startWalk(k, true);
    this.scheduledUpTo = -1;
    if (this.stepTo(ms)) this.draw(ms);
    if (wasPlaying) this.play();
  }

  async play() {
    if (this.failed || this.playing) return;
    if (this.position >= this.duration) await this.seek(0);
    this.ensureAudio();
    if (this.audio.state !== "running") await this.audio.resume();
    if (this.current < 0) await this.seek(this.position);
    this.playing = true;
    this.startCtx = this.audio.currentTime + 0.05;
    this.startPos = this.position;
    // The walk's own interval first, then those that follow as they come.
    const soundSerial = this.seekSerial;
    this.scheduleSound(this.current, this.position);
    this.options.onState(true);
    const tick = () => {
      if (!this.playing || soundSerial !== this.seekSerial) return;
      const now = this.clock();
      if (now >= this.duration) {
        this.stepTo(this.duration);
        this.draw(this.duration);
        this.halt();
        this.position = this.duration;
        this.options.onTime(this.duration);
        return;
      }
      if (this.stepTo(now)) this.draw(now);
      this.options.onTime(now);
      const next = this.scheduledUpTo + 1;
      if (next < this.segments.length && next <= this.current + 1) {
        const s = this.segments[next];
        if (s.bytes) {
          this.scheduleSound(next, -1);
        } else if (!s.loading) {
          this.load(next).catch((error) => this.fail(error.message));
        }
      }
      this.frame = requestAnimationFrame(tick);
    };
    this.frame = requestAnimationFrame(tick);
  }

  halt() {
    if (!this.playing) return;
    this.position = Math.min(this.clock(), this.duration);
    this.playing = false;
    cancelAnimationFrame(this.frame);
    this.stopSound();
    this.options.onState(false);
  }

  pause() {
    this.halt();
  }

  async stop() {
    this.halt();
    await this.seek(0);
  }

  fail(text) {
    this.failed = true;
    this.halt();
    this.options.onMessage(text);
  }
}
