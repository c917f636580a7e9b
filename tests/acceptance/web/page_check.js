// node page_check.js MODE URL OUT_DIR [args]: drives the project page in
// Debian's Chromium and prints what a viewer would find as JSON.
//   play URL OUT FRAME_AT MEDIA: plays; the clock against the wall clock,
//     the canvas at about 1 s, 3 s and 5 s against FRAME_AT's picture of
//     MEDIA at the time the page shows (PSNR), the sound's energy on the
//     page's analyser while playing and while paused, the chapter menu, and
//     the picture after choosing its third entry.
//   message URL OUT: the text the page shows over the player.
//   seek URL OUT: seeks to the middle with the position slider; the bytes
//     of the recording read before and after, and its size.
//   kinds URL OUT FRAME_AT MEDIA TIMES: seeks to each time (comma-separated)
//     and compares the canvas with FRAME_AT's picture of MEDIA there.
//   preview URL OUT: the page as the previewer serves it: its chapter menu,
//     and whether it plays with sound.
//   password URL OUT TEXT: answers the password prompt with TEXT; the page's
//     message and whether it plays afterwards.
//   layout URL OUT NAME: the page at 360x640, 390x844, 1280x720 and
//     1920x1080: how far it scrolls sideways and where each control of the
//     player lies, with a screenshot NAME-WxH.png of each.
//   back URL OUT: seeks to the middle, back to the start and to the middle
//     again; the bytes of the recording read after each.
"use strict";
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");
const { chromium } = require("playwright-core");
const { launchChromium, openPage, readPpm, psnr, PLAYING } = require("../harness/chromium.js");

async function canvasPixels(page, shot) {
  const data = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    const rgba = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let s = "";
    for (let i = 0; i < rgba.length; i += 0x8000) s += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, rgba: btoa(s), png: c.toDataURL("image/png") };
  });
  fs.writeFileSync(shot, Buffer.from(data.png.split(",")[1], "base64"));
  return { width: data.width, height: data.height, rgba: Buffer.from(data.rgba, "base64") };
}

// The canvas against the desktop decoder's picture at the time it shows.
async function compare(page, out, name, frameAt, media) {
  const shownAt = await page.evaluate(() => window.zqPlayer.shownAt);
  const ref = path.join(out, name + "-reference.ppm");
  execFileSync(frameAt, [media, String(shownAt), ref], { timeout: 60000 });
  const pixels = await canvasPixels(page, path.join(out, name + ".png"));
  const r = readPpm(ref);
  const same = r.width === pixels.width && r.height === pixels.height;
  return { shownAt, size: [pixels.width, pixels.height], psnr: same ? psnr(r, pixels.rgba) : null };
}

// Mean square of the page's sound output over a few analyser windows.
async function energy(page) {
  return page.evaluate(async () => {
    const a = window.zqPlayer.analyser;
    if (!a) return 0;
    const buf = new Float32Array(a.fftSize);
    let sum = 0, n = 0;
    for (let k = 0; k < 5; k++) {
      a.getFloatTimeDomainData(buf);
      for (const v of buf) { sum += v * v; n++; }
      await new Promise((r) => setTimeout(r, 60));
    }
    return sum / n;
  });
}

const playingTo = (page, ms) =>
  page.waitForFunction((t) => window.zqPlayer.playing && window.zqPlayer.shownAt >= t, ms, { timeout: 30000 });

async function play(page, out, frameAt, media) {
  const result = {};
  await page.waitForFunction(() => window.zqPlayer && window.zqPlayer.shownAt === 0, null, { timeout: 30000 });
  result.duration = await page.evaluate(() => window.zqPlayer.duration);
  result.time = await page.textContent("#time");
  await page.click("button[aria-label='Play']");
  await playingTo(page, 200);
  result.pictures = [];
  result.playingEnergy = [];
  for (const at of [1000, 3000, 5000]) {
    await playingTo(page, at);
    result.playingEnergy.push(await energy(page));
    await page.click("button[aria-label='Pause']");
    result.pictures.push(await compare(page, out, "play-" + at, frameAt, media));
    if (at === 1000) {
      await page.waitForTimeout(400);
      result.pausedEnergy = await energy(page);
    }
    await page.click("button[aria-label='Play']");
  }
  // The clock over two seconds of play against the wall clock.
  await playingTo(page, 5300);
  const c0 = await page.evaluate(() => window.zqPlayer.clock()), w0 = Date.now();
  await page.waitForTimeout(2000);
  const c1 = await page.evaluate(() => window.zqPlayer.clock()), w1 = Date.now();
  result.clockRate = (c1 - c0) / (w1 - w0);
  await page.click("button[aria-label='Pause']");
  await page.screenshot({ path: path.join(out, "page-playing.png") });

  result.chapterMenu = await page.$$eval("#chapterMenu option", (os) => os.slice(1).map((o) => o.textContent));
  result.chapterValues = await page.$$eval("#chapterMenu option", (os) => os.slice(1).map((o) => +o.value));
  const third = result.chapterValues[2];
  if (third !== undefined) {
    await page.selectOption("#chapterMenu", String(third));
    await page.waitForFunction((t) => window.zqPlayer.shownAt === t, third, { timeout: 30000 });
    result.chapterPicture = await compare(page, out, "chapter-3", frameAt, media);
    result.timeAfterChapter = await page.textContent("#time");
  }
  await page.screenshot({ path: path.join(out, "page-chapter.png") });

  // The keyboard: space plays and pauses, the arrows step 5 s.
  await page.focus("#player");
  const before = await page.evaluate(() => window.zqPlayer.shownAt);
  await page.keyboard.press("ArrowRight");
  await page.waitForFunction((t) => window.zqPlayer.shownAt === t + 5000, before, { timeout: 30000 });
  result.arrowRight = (await page.evaluate(() => window.zqPlayer.shownAt)) - before;
  await page.keyboard.press("ArrowLeft");
  await page.waitForFunction((t) => window.zqPlayer.shownAt === t, before, { timeout: 30000 });
  await page.keyboard.press(" ");
  await playingTo(page, before + 300);
  result.spacePlays = await page.evaluate(() => window.zqPlayer.playing);
  await page.keyboard.press(" ");
  await page.waitForFunction(() => !window.zqPlayer.playing, null, { timeout: 10000 });
  result.spacePauses = true;
  // Full screen through the browser's API.
  await page.click("button[aria-label='Full screen']");
  await page.waitForFunction(() => document.fullscreenElement, null, { timeout: 10000 }).catch(() => {});
  result.fullScreen = await page.evaluate(() => document.fullscreenElement ? document.fullscreenElement.id : null);
  await page.screenshot({ path: path.join(out, "page-full-screen.png") });
  result.fetched = await page.evaluate(() => window.zqPlayer.media.fetched);
  return result;
}

const CONTROLS = ["Play", "Stop", "Previous chapter", "Next chapter", "Position", "Time", "Chapters", "Full screen"];

async function layout(browser, url, out, name, errors) {
  const sizes = [];
  for (const [width, height] of [[360, 640], [390, 844], [1280, 720], [1920, 1080]]) {
    const page = await openPage(browser, { width, height }, errors);
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.zqPlayer && window.zqPlayer.shownAt === 0, null, { timeout: 30000 });
    const seen = await page.evaluate((labels) => {
      const doc = document.scrollingElement;
      const controls = {};
      for (const label of labels) {
        const e = document.querySelector(`[aria-label='${label}']`);
        const r = e ? e.getBoundingClientRect() : null;
        controls[label] = r ? [r.left, r.top, r.right, r.bottom].map(Math.round) : null;
      }
      return { scrollWidth: doc.scrollWidth, clientWidth: doc.clientWidth, innerWidth, innerHeight, controls };
    }, CONTROLS);
    await page.screenshot({ path: path.join(out, `${name}-${width}x${height}.png`) });
    sizes.push({ width, height, ...seen });
    await page.close();
  }
  return sizes;
}

const fetchedAfterSeek = async (page, t) => {
  await page.evaluate((at) => window.zqPlayer.seek(at), t);
  await page.waitForFunction((at) => window.zqPlayer.shownAt === at, t, { timeout: 30000 });
  return page.evaluate(() => window.zqPlayer.media.fetched);
};

(async () => {
  const [mode, url, out, ...rest] = process.argv.slice(2);
  const browser = await launchChromium(chromium, PLAYING);
  const result = { errors: [] };
  try {
    if (mode === "layout") {
      result.sizes = await layout(browser, url, out, rest[0], result.errors);
      return;
    }
    const page = await openPage(browser, { width: 1280, height: 900 }, result.errors);
    await page.goto(url, { waitUntil: "load" });
    if (mode === "play") {
      Object.assign(result, await play(page, out, rest[0], rest[1]));
    } else if (mode === "seek") {
      await page.waitForFunction(() => window.zqPlayer && window.zqPlayer.shownAt === 0, null, { timeout: 30000 });
      result.duration = await page.evaluate(() => window.zqPlayer.duration);
      result.size = await page.evaluate(() => window.zqPlayer.media.size);
      result.fetchedAtStart = await page.evaluate(() => window.zqPlayer.media.fetched);
      const middle = Math.floor(result.duration / 2);
      await page.$eval("#seek", (s, v) => {
        s.value = String(v);
        s.dispatchEvent(new Event("input"));
        s.dispatchEvent(new Event("change"));
      }, middle);
      await page.waitForFunction((t) => window.zqPlayer.shownAt === t, middle, { timeout: 30000 });
      result.shownAt = middle;
      result.time = await page.textContent("#time");
      result.fetched = await page.evaluate(() => window.zqPlayer.media.fetched);
      await page.screenshot({ path: path.join(out, "page-seek.png") });
    } else if (mode === "kinds") {
      await page.waitForFunction(() => window.zqPlayer && window.zqPlayer.shownAt === 0, null, { timeout: 30000 });
      result.pictures = [];
      for (const t of rest[2].split(",").map(Number)) {
        await page.evaluate((at) => window.zqPlayer.seek(at), t);
        await page.waitForFunction((at) => window.zqPlayer.shownAt === at, t, { timeout: 30000 });
        result.pictures.push(await compare(page, out, "kind-" + t, rest[0], rest[1]));
      }
    } else if (mode === "preview") {
      await page.waitForFunction(() => window.zqPlayer && window.zqPlayer.shownAt === 0, null, { timeout: 30000 });
      result.chapterMenu = await page.$$eval("#chapterMenu option", (os) => os.slice(1).map((o) => o.textContent));
      await page.click("button[aria-label='Play']");
      await playingTo(page, 1000);
      result.energy = await energy(page);
      result.played = true;
      await page.screenshot({ path: path.join(out, "page-preview" + new URL(url).pathname.replace(/[^a-z0-9]+/gi, "-") + ".png") });
    } else if (mode === "back") {
      await page.waitForFunction(() => window.zqPlayer && window.zqPlayer.shownAt === 0, null, { timeout: 30000 });
      const middle = Math.floor((await page.evaluate(() => window.zqPlayer.duration)) / 2);
      result.fetched = [await page.evaluate(() => window.zqPlayer.media.fetched)];
      for (const t of [middle, 0, middle, 0]) result.fetched.push(await fetchedAfterSeek(page, t));
    } else if (mode === "message") {
      await page.waitForSelector("#message.shown", { timeout: 30000 });
      result.message = await page.textContent("#message");
      // The module's memory once it has refused the file.
      result.heap = await page.evaluate(() => (window.zqPlayer && window.zqPlayer.m ? window.zqPlayer.m.HEAPU8.length : 0));
      await page.screenshot({ path: path.join(out, "page-message.png") });
    } else if (mode === "password") {
      await page.waitForSelector("#password.shown", { timeout: 30000 });
      result.prompt = await page.textContent("#password p");
      await page.screenshot({ path: path.join(out, "page-password.png") });
      await page.fill("input[aria-label='Password']", rest[0]);
      await page.click("#password button");
      await page.waitForFunction(() => document.getElementById("message").classList.contains("shown") ||
                                       (window.zqPlayer && window.zqPlayer.shownAt === 0), null, { timeout: 30000 });
      result.message = await page.evaluate(() => document.getElementById("message").classList.contains("shown")
                                                 ? document.getElementById("message").textContent : "");
      if (!result.message) {
        await page.click("button[aria-label='Play']");
        await playingTo(page, 500);
        result.played = true;
      }
      await page.screenshot({ path: path.join(out, "page-password-" + (result.message ? "refused" : "open") + ".png") });
    }
  } catch (error) {
    result.errors.push(String(error));
  } finally {
    await browser.close();
    process.stdout.write(JSON.stringify(result) + "\n");
  }
})();
