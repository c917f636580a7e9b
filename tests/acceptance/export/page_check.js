// node page_check.js URL REFERENCE.ppm SCREENSHOT.png: opens the package's
// page in Debian's Chromium and prints what a viewer would find as JSON:
// whether the movie plays, its first picture's PSNR against the reference
// picture, the chapter titles, and where a click on each chapter seeks to.
"use strict";
const fs = require("fs");
const { chromium } = require("playwright-core");
const { launchChromium, openPage, readPpm, psnr, PLAYING_MUTED } = require("../harness/chromium.js");

(async () => {
  const [url, refPath, shot] = process.argv.slice(2);
  const ref = readPpm(refPath);
  const browser = await launchChromium(chromium, PLAYING_MUTED);
  const out = { errors: [] };
  try {
    const page = await openPage(browser, { width: 1280, height: 900 }, out.errors);
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => document.getElementById("video").readyState >= 2, null, { timeout: 30000 });
    out.title = await page.title();
    out.size = await page.evaluate(() => [document.getElementById("video").videoWidth,
                                          document.getElementById("video").videoHeight]);
    // The first picture, as the page's video element shows it.
    const pixels = await page.evaluate(async () => {
      const v = document.getElementById("video");
      if (v.currentTime !== 0) {
        v.currentTime = 0;
        await new Promise((r) => v.addEventListener("seeked", r, { once: true }));
      }
      const c = document.createElement("canvas");
      c.width = v.videoWidth;
      c.height = v.videoHeight;
      const g = c.getContext("2d");
      g.drawImage(v, 0, 0);
      window.firstFramePng = c.toDataURL("image/png");
      const data = g.getImageData(0, 0, c.width, c.height).data;
      let s = "";
      for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(s);
    });
    const rgba = Buffer.from(pixels, "base64");
    const png = await page.evaluate(() => window.firstFramePng);
    fs.writeFileSync(shot.replace(/\.png$/, "-first-frame.png"), Buffer.from(png.split(",")[1], "base64"));
    out.firstFramePsnr = out.size[0] === ref.width && out.size[1] === ref.height ? psnr(ref, rgba) : null;

    // Playing: the clock moves on.
    const before = await page.evaluate(() => document.getElementById("video").currentTime);
    await page.evaluate(() => document.getElementById("video").play());
    await page.waitForFunction((t) => document.getElementById("video").currentTime > t + 0.5, before,
                               { timeout: 20000 });
    out.playedTo = await page.evaluate(() => document.getElementById("video").currentTime);
    await page.evaluate(() => document.getElementById("video").pause());

    out.chapters = await page.$$eval("#chapterList li .title", (els) => els.map((e) => e.textContent));
    out.configTimes = await page.evaluate(() => config.index.map((i) => Number(i.time)));
    out.seeks = [];
    const buttons = await page.$$("#chapterList button");
    for (let i = buttons.length - 1; i >= 0; i--) {
      await buttons[i].click();
      await page.waitForFunction((ms) => {
        const v = document.getElementById("video");
        return !v.seeking && Math.abs(v.currentTime * 1000 - ms) < 1000;
      }, out.configTimes[i], { timeout: 10000 }).catch(() => {});
      out.seeks[i] = await page.evaluate(() => document.getElementById("video").currentTime);
    }
    out.current = await page.$$eval("#chapterList li.current .title", (els) => els.map((e) => e.textContent));
    await page.screenshot({ path: shot, fullPage: true });
  } catch (e) {
    out.errors.push(String(e && e.stack || e));
  } finally {
    await browser.close();
  }
  process.stdout.write(JSON.stringify(out));
})();
