// What every page check shares: Debian's Chromium started headless, a page
// that collects its script errors and failed requests, and the picture
// helpers that compare a page's pixels with the desktop decoder's.
// playwright-core is resolved by the calling check (its own node_modules),
// so the check hands its `chromium` in.
"use strict";
const fs = require("fs");

// As root Chromium refuses to start with its sandbox.
function launchChromium(chromium, extraArgs = []) {
  const args = ["--disable-gpu", ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
}

// Flags of a check that plays sound without anyone clicking.
const PLAYING = ["--autoplay-policy=no-user-gesture-required"];
const PLAYING_MUTED = [...PLAYING, "--mute-audio"];

async function openPage(browser, viewport, errors) {
  const page = await browser.newPage({ viewport });
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("response", (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
  return page;
}

function readPpm(file) {
  const b = fs.readFileSync(file);
  const head = b.toString("latin1", 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!head) throw new Error(`${file} is no PPM`);
  return { width: +head[1], height: +head[2], rgb: b.subarray(head[0].length) };
}

// PSNR of RGBA pixels against a PPM's RGB ones of the same size; 99 when equal.
function psnr(ref, rgba) {
  let sum = 0;
  const n = ref.width * ref.height;
  for (let i = 0; i < n; i++)
    for (let c = 0; c < 3; c++) {
      const d = ref.rgb[i * 3 + c] - rgba[i * 4 + c];
      sum += d * d;
    }
  const mse = sum / (n * 3);
  return mse === 0 ? 99 : 10 * Math.log10((255 * 255) / mse);
}

module.exports = { launchChromium, openPage, readPpm, psnr, PLAYING, PLAYING_MUTED };
