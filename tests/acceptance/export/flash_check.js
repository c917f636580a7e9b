// node flash_check.js URL FIRST.png LATER.png: opens the Flash page in
// Debian's Chromium and prints as JSON what a viewer finds: the title, the
// chapter buttons, and, after a click on the longest chapter, its movie's
// picture through Ruffle as it starts and two seconds later (saved as the
// two pictures, compared here).
"use strict";
const { chromium } = require("playwright-core");
const { launchChromium, openPage, PLAYING_MUTED } = require("../harness/chromium.js");

(async () => {
  const [url, firstShot, laterShot] = process.argv.slice(2);
  const browser = await launchChromium(chromium, PLAYING_MUTED);
  const out = { errors: [], console: [] };
  try {
    const page = await openPage(browser, { width: 1400, height: 900 }, out.errors);
    page.on("console", (m) => { if (m.type() === "error") out.console.push(m.text()); });
    await page.goto(url, { waitUntil: "load" });
    Object.assign(out, await page.evaluate(() => ({
      title: document.getElementById("title").textContent,
      chapters: [...document.querySelectorAll("#chapterList .title")].map((e) => e.textContent),
    })));
    // The first chapter plays by itself; the longest one is clicked, so that
    // two seconds of it pass before the page moves on.
    await page.waitForFunction(() => window.flashPage && window.flashPage.loaded !== "", null, { timeout: 60000 });
    const longest = await page.evaluate(() => {
      const items = window.flashPage.items;
      let best = 0;
      items.forEach((item, k) => { if (item.length > items[best].length) best = k; });
      return best;
    });
    out.played = longest + 1;
    await page.locator("#chapterList .title").nth(longest).click();
    await page.waitForFunction((url) => {
      const f = window.flashPage;
      return f.loaded === url && f.player.metadata && f.player.metadata.width > 0;
    }, `slides/${longest + 1}.swf`, { timeout: 60000 });
    out.metadata = await page.evaluate(() => {
      const m = window.flashPage.player.metadata;
      return { width: m.width, height: m.height, frameRate: m.frameRate, numFrames: m.numFrames,
               swfVersion: m.swfVersion, isActionScript3: m.isActionScript3 };
    });
    const player = page.locator("ruffle-player");
    await page.waitForTimeout(300);
    const first = await player.screenshot({ path: firstShot });
    await page.waitForTimeout(2000);
    const later = await player.screenshot({ path: laterShot });
    const stats = async (a, b) => page.evaluate(async ([a64, b64]) => {
      const load = async (s) => {
        const img = new Image();
        img.src = "data:image/png;base64," + s;
        await img.decode();
        const c = document.createElement("canvas");
        c.width = img.width;
        c.height = img.height;
        const g = c.getContext("2d");
        g.drawImage(img, 0, 0);
        return g.getImageData(0, 0, c.width, c.height).data;
      };
      const x = await load(a64), y = await load(b64);
      const colours = new Set();
      let differing = 0;
      for (let i = 0; i < y.length; i += 4) {
        colours.add((y[i] << 16) | (y[i + 1] << 8) | y[i + 2]);
        if (Math.abs(x[i] - y[i]) + Math.abs(x[i + 1] - y[i + 1]) + Math.abs(x[i + 2] - y[i + 2]) > 24) differing++;
      }
      return { colours: colours.size, differing, pixels: y.length / 4 };
    }, [a.toString("base64"), b.toString("base64")]);
    out.pictures = await stats(first, later);
  } finally {
    await browser.close();
  }
  process.stdout.write(JSON.stringify(out));
})().catch((e) => {
  process.stderr.write(String(e.stack || e));
  process.exit(1);
});
