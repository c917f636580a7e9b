// node scorm_check.js SCORM_TEMPLATE_FOLDER WORK_FOLDER: the SCORM 1.2
// runtime of the "scorm" template in Debian's Chromium, inside a test page
// that plays the learning-management system: its API object records every
// call.  Two stand-in course pages: one playing a short movie in a video
// element, one that tells its playback by messages, as the web player does.
// Prints what it saw as JSON; exit 1 on a failed check.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const { execFileSync } = require("child_process");
const { chromium } = require("playwright-core");
const { launchChromium, PLAYING_MUTED } = require("../harness/chromium.js");

// node scorm_check.js --package UNPACKED_FOLDER: a published package as the
// learner meets it: the LMS page around it, Play pressed in the course.
const packageMode = process.argv[2] === "--package";
const [template, work] = packageMode ? [null, process.argv[3]] : process.argv.slice(2);
const failures = [];
function check(ok, what) { if (!ok) failures.push(what); }

function copyTree(from, to) {
  fs.mkdirSync(to, { recursive: true });
  for (const e of fs.readdirSync(from, { withFileTypes: true })) {
    const a = path.join(from, e.name), b = path.join(to, e.name);
    if (e.isDirectory()) copyTree(a, b); else fs.copyFileSync(a, b);
  }
}

// The LMS page: an API object that records its calls and answers from a
// data model the test sets.
const lms = (model) => `<!DOCTYPE html><html><head><meta charset="utf-8"><script>
window.calls = [];
window.model = ${JSON.stringify(model)};
window.API = {
  LMSInitialize: function (a) { calls.push(["LMSInitialize", a]); return "true"; },
  LMSFinish: function (a) { calls.push(["LMSFinish", a]); return "true"; },
  LMSGetValue: function (n) { calls.push(["LMSGetValue", n]); return n in model ? model[n] : ""; },
  LMSSetValue: function (n, v) { calls.push(["LMSSetValue", n, v]); model[n] = v; return "true"; },
  LMSCommit: function (a) { calls.push(["LMSCommit", a]); return "true"; },
  LMSGetLastError: function () { return "0"; },
  LMSGetErrorString: function () { return ""; },
  LMSGetDiagnostic: function () { return ""; }
};
</script></head><body><iframe id="sco" src="scormWrapper.html" style="width:800px;height:500px"></iframe></body></html>`;

const videoCourse = `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<video id="v" src="movie.webm" autoplay muted playsinline></video></body></html>`;

// Tells its playback as the web player does: 2.5 s at 20 steps a second.
const messageCourse = `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><p id="p">0</p><script>
var t = 0, d = 2500;
window.addEventListener("message", function (e) { if (e.data && e.data.type === "zq-seek") { t = e.data.position; window.seekedTo = t; } });
var timer = setInterval(function () {
  t = Math.min(d, t + 50);
  parent.postMessage({type: "zq-playback", position: t, duration: d, ended: t >= d}, "*");
  document.getElementById("p").textContent = t;
  if (t >= d) clearInterval(timer);
}, 50);
</script></body></html>`;

function serve(root) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".webm": "video/webm", ".wasm": "application/wasm",
    ".xml": "application/xml", ".css": "text/css" };
  const server = http.createServer((req, res) => {
    const p = path.join(root, decodeURIComponent(new URL(req.url, "http://x").pathname));
    if (req.url === "/favicon.ico") { res.writeHead(204); res.end(); return; }
    if (!p.startsWith(root) || !fs.existsSync(p) || fs.statSync(p).isDirectory()) { res.writeHead(404); res.end(); return; }
    const data = fs.readFileSync(p);
    const range = req.headers.range && /bytes=(\d+)-(\d*)/.exec(req.headers.range);
    if (range) {
      const a = +range[1], b = range[2] ? +range[2] : data.length - 1;
      res.writeHead(206, { "Content-Type": types[path.extname(p)] || "application/octet-stream",
        "Content-Range": `bytes ${a}-${b}/${data.length}`, "Content-Length": b - a + 1, "Accept-Ranges": "bytes" });
      res.end(data.subarray(a, b + 1));
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(p)] || "application/octet-stream",
      "Content-Length": data.length, "Accept-Ranges": "bytes" });
    res.end(data);
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

function site(name, course, model) {
  const root = path.join(work, name);
  copyTree(template, root);
  fs.mkdirSync(path.join(root, "course"), { recursive: true });
  fs.writeFileSync(path.join(root, "course", "index.html"), course);
  fs.writeFileSync(path.join(root, "lms.html"), lms(model));
  return root;
}

function sets(calls, name) { return calls.filter((c) => c[0] === "LMSSetValue" && c[1] === name).map((c) => c[2]); }
function firstIndex(calls, pred) { return calls.findIndex(pred); }

async function run(browser, root, onPage, onLoad) {
  const server = await serve(root);
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  try {
    await page.goto(`http://127.0.0.1:${server.address().port}/lms.html`, { waitUntil: "load" });
    if (onLoad) await onLoad(page);
    await page.waitForFunction(() => window.calls.some((c) => c[0] === "LMSSetValue" &&
      c[1] === "cmi.core.lesson_status" && c[2] === "completed"), null, { timeout: 60000 }).catch(() => {});
    const extra = onPage ? await onPage(page) : {};
    // The learner leaves: the course page goes away.
    await page.evaluate(() => { document.getElementById("sco").src = "about:blank"; });
    await page.waitForFunction(() => window.calls.some((c) => c[0] === "LMSFinish"), null, { timeout: 10000 }).catch(() => {});
    const calls = await page.evaluate(() => window.calls);
    return { calls, errors, ...extra };
  } finally {
    await page.close();
    server.close();
  }
}

async function checkPackage(browser) {
  fs.writeFileSync(path.join(work, "lms.html"), lms({ "cmi.core.lesson_status": "not attempted", "cmi.core.entry": "ab-initio" }));
  const result = await run(browser, work, null, async (page) => {
    const course = page.frameLocator("#sco").frameLocator("#course");
    await course.locator("#play:not([disabled])").click({ timeout: 30000 });
  });
  const c = result.calls;
  const status = sets(c, "cmi.core.lesson_status");
  check(c.length > 0 && c[0][0] === "LMSInitialize", "LMSInitialize comes first");
  check(status.join() === "incomplete,completed", "incomplete, then completed at the recording's end: " + status.join());
  check(sets(c, "cmi.core.session_time").length > 0, "a session time on leaving");
  check(c.length > 0 && c[c.length - 1][0] === "LMSFinish", "LMSFinish last, on leaving");
  const locations = sets(c, "cmi.core.lesson_location").map(Number);
  check(locations.length >= 2, "the lesson location follows the playing: " + locations.join());
  check(result.errors.length === 0, "no script errors: " + result.errors.join("; "));
  return result;
}

(async () => {
  fs.mkdirSync(work, { recursive: true });
  if (packageMode) {
    const browser = await launchChromium(chromium, PLAYING_MUTED);
    let out;
    try {
      out = await checkPackage(browser);
    } finally {
      await browser.close();
    }
    out.failures = failures;
    process.stdout.write(JSON.stringify(out, null, 1) + "\n");
    process.exit(failures.length ? 1 : 0);
  }
  const browser = await launchChromium(chromium, PLAYING_MUTED);
  const out = {};
  try {
    // A first visit, with a course playing a movie of 2 s.
    const videoRoot = site("video", videoCourse, { "cmi.core.lesson_status": "not attempted", "cmi.core.entry": "ab-initio" });
    execFileSync("ffmpeg", ["-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=20:duration=2",
      "-c:v", "libvpx", "-b:v", "200k", path.join(videoRoot, "course", "movie.webm")]);
    const first = await run(browser, videoRoot);
    out.first = first;
    const c = first.calls;
    check(c.length > 0 && c[0][0] === "LMSInitialize", "LMSInitialize comes first");
    const incomplete = firstIndex(c, (x) => x[0] === "LMSSetValue" && x[1] === "cmi.core.lesson_status" && x[2] === "incomplete");
    const completed = firstIndex(c, (x) => x[0] === "LMSSetValue" && x[1] === "cmi.core.lesson_status" && x[2] === "completed");
    const session = firstIndex(c, (x) => x[0] === "LMSSetValue" && x[1] === "cmi.core.session_time");
    const finish = firstIndex(c, (x) => x[0] === "LMSFinish");
    check(incomplete > 0, "the status incomplete at the start");
    check(completed > incomplete, "the status completed after the movie's end");
    check(session > completed && /^\d{4}:\d\d:\d\d\.\d\d$/.test(c[session][2]), "a session time in CMITimespan form on leaving");
    check(finish > session && finish === c.length - 1, "LMSFinish last, on leaving");
    check(c.some((x) => x[0] === "LMSCommit") && firstIndex(c, (x) => x[0] === "LMSCommit") < finish, "committed before finishing");
    const locations = sets(c, "cmi.core.lesson_location").map(Number);
    check(locations.length >= 2 && locations[locations.length - 1] >= 1500, "the lesson location follows the playing");
    check(first.errors.length === 0, "no script errors");

    // The course that tells its playback by messages, resumed at 1.2 s.
    const msgRoot = site("messages", messageCourse, { "cmi.core.lesson_status": "incomplete", "cmi.core.entry": "resume",
      "cmi.core.lesson_location": "1200" });
    const second = await run(browser, msgRoot, async (page) => ({
      seekedTo: await page.evaluate(() => document.getElementById("sco").contentWindow.document
        .getElementById("course").contentWindow.seekedTo)
    }));
    out.second = second;
    const d = second.calls;
    check(second.seekedTo === 1200, "the course is asked to resume at the stored location");
    check(sets(d, "cmi.core.lesson_status").join() === "incomplete,completed", "incomplete, then completed at the end");
    const locs = sets(d, "cmi.core.lesson_location").map(Number);
    check(locs.length > 0 && locs[0] >= 1200 && locs[locs.length - 1] >= 2250,
      "locations from the resumed place to the end: " + locs.join());
    check(d[d.length - 1][0] === "LMSFinish", "LMSFinish on leaving");
    check(second.errors.length === 0, "no script errors");

    // Without an LMS the course still plays and nothing fails.
    const lone = site("alone", videoCourse, {});
    fs.copyFileSync(path.join(videoRoot, "course", "movie.webm"), path.join(lone, "course", "movie.webm"));
    fs.writeFileSync(path.join(lone, "lms.html"), `<!DOCTYPE html><html><body><iframe id="sco" src="scormWrapper.html"></iframe><script>window.calls=[];</script></body></html>`);
    const server = await serve(lone);
    const page = await browser.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(`http://127.0.0.1:${server.address().port}/scormWrapper.html`, { waitUntil: "load" });
    const played = await page.waitForFunction(() => {
      const v = document.getElementById("course").contentWindow.document.getElementById("v");
      return v && v.currentTime > 0.5;
    }, null, { timeout: 20000 }).then(() => true, () => false);
    await page.close();
    server.close();
    check(played && errors.length === 0, "without an LMS the course plays without errors");
  } finally {
    await browser.close();
  }
  out.failures = failures;
  process.stdout.write(JSON.stringify(out, null, 1) + "\n");
  process.exit(failures.length ? 1 : 0);
})().catch((e) => { console.error(e); process.exit(2); });
