// node links_check.js URL SCREENSHOT.png: opens a page in Debian's Chromium
// and prints as JSON what a viewer finds: the title, the chapter titles, the
// shown text, and every shown link with the HTTP status of what it names.
"use strict";
const { chromium } = require("playwright-core");
const { launchChromium, openPage } = require("../harness/chromium.js");

(async () => {
  const [url, shot] = process.argv.slice(2);
  const browser = await launchChromium(chromium);
  const out = { errors: [] };
  try {
    const page = await openPage(browser, { width: 1000, height: 700 }, out.errors);
    await page.goto(url, { waitUntil: "load" });
    Object.assign(out, await page.evaluate(() => ({
      title: document.getElementById("title").textContent,
      chapters: [...document.querySelectorAll("#chapterList .title")].map((e) => e.textContent),
      text: document.body.innerText,
      links: [...document.querySelectorAll("a")].filter((a) => a.offsetParent !== null)
        .map((a) => ({ href: a.href, text: a.textContent })),
      photoLoaded: (() => { const i = document.getElementById("authorPhoto"); return i.complete && i.naturalWidth > 0; })(),
    })));
    for (const link of out.links) {
      const r = await page.request.get(link.href);
      link.status = r.status();
      link.bytes = (await r.body()).length;
    }
    await page.screenshot({ path: shot });
  } finally {
    await browser.close();
  }
  process.stdout.write(JSON.stringify(out));
})().catch((e) => {
  process.stderr.write(String(e.stack || e));
  process.exit(1);
});
