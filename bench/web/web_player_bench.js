// The page player's paired run, page half: serves SITE (the project page with
// its scripts and "media.zq") on a loopback port with byte ranges, opens it
// in headless Chromium and times, on the recording the native half wrote:
// decoding every record (the module alone), decoding with the picture drawn
// every 64 ms (as playing does), and seeks to five places from a fresh
// start (fetch, decode from the key frame, draw).  Prints one line of JSON.
//   node web_player_bench.js SITE
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const { chromium } = require("playwright-core");

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".xml": "application/xml" };

function serve(root) {
  return http.createServer((req, res) => {
    const file = path.join(root, path.normalize(decodeURIComponent(req.url.split("?")[0])));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      return res.end();
    }
    const size = fs.statSync(file).size;
    const m = /^bytes=(\d+)-(\d*)$/.exec(req.headers.range || "");
    const type = types[path.extname(file)] || "application/octet-stream";
    if (!m) {
      res.writeHead(200, { "Content-Type": type, "Content-Length": size });
      return fs.createReadStream(file).pipe(res);
    }
    const from = +m[1], to = m[2] ? Math.min(+m[2], size - 1) : size - 1;
    res.writeHead(206, { "Content-Type": type, "Content-Length": to - from + 1,
                         "Content-Range": `bytes ${from}-${to}/${size}` });
    fs.createReadStream(file, { start: from, end: to }).pipe(res);
  });
}

(async () => {
  const root = path.resolve(process.argv[2]);
  const server = serve(root);
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const args = ["--disable-gpu", "--autoplay-policy=no-user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(url);
  await page.waitForFunction(() => window.zqPlayer && window.zqPlayer.shownAt === 0, null, { timeout: 60000 });
  const result = await page.evaluate(async () => {
    const p = window.zqPlayer, m = p.m;
    for (let k = 0; k < p.segments.length; k++) await p.load(k);
    const all = p.segments.map((s) => s.bytes);
    const walk = (k) => {
      const b = all[k], ptr = m._zqw_segment_buffer(b.length);
      m.HEAPU8.set(b, ptr);
      m._zqw_begin(k === 0 ? 1 : 0);
    };
    // Best of three: the first runs also wait for the browser's optimising
    // compile of the module.
    let decodeMs = Infinity;
    for (let run = 0; run < 3; run++) {
      const r0 = performance.now();
      for (let k = 0; k < all.length; k++) {
        walk(k);
        m._zqw_advance(0x7fffffff);
      }
      decodeMs = Math.min(decodeMs, performance.now() - r0);
    }
    const t0 = performance.now();
    for (let k = 0; k < all.length; k++) {
      walk(k);
      const end = k + 1 < all.length ? p.segments[k + 1].time : p.duration;
      for (let t = p.segments[k].time; t < end; t += 64) {
        m._zqw_advance(t);
        p.draw(t);
      }
    }
    const drawnMs = performance.now() - t0;
    const seeks = [];
    for (const f of [0.5, 0.15, 0.85, 0.33, 0.66]) {
      for (const s of p.segments) { s.bytes = null; s.loading = null; }
      const at = Math.floor(p.duration * f);
      const s0 = performance.now();
      await p.seek(at);
      seeks.push(performance.now() - s0);
    }
    return { pageDecodeMs: decodeMs, pageDecodeAndDrawMs: drawnMs, seekMs: seeks, durationMs: p.duration };
  });
  await browser.close();
  server.close();
  process.stdout.write(JSON.stringify(result) + "\n");
})();
