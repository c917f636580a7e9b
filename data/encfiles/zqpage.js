// Reads the published project's "project.xml" beside the page, fills the
// page's title, author and chapter list, and starts the player (zqplay.js)
// on the recording beside the page with its control bar.  The project file
// and the recording are read with fetch, so the page is to be served over
// HTTP(S); opened from a file, the browser refuses the read and the page
// says so.
"use strict";

// Milliseconds as the players show a position: m:ss, or h:mm:ss.
function zqpageTime(ms) {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor(total / 60) % 60;
  const s = String(total % 60).padStart(2, "0");
  return h > 0 ? h + ":" + String(m).padStart(2, "0") + ":" + s : m + ":" + s;
}

// The chapters of a project document: title, position (ms, or null for an
// inserted page) and the inserted page's address.
function zqpageChapters(doc) {
  // A working folder's project.zqp holds the same under a "project" level.
  const items = doc.querySelectorAll(":root > index > item, :root > project > index > item");
  return Array.from(items, (item) => {
    const text = (name) => {
      const node = item.querySelector(":scope > " + name);
      return node ? node.textContent : "";
    };
    const pos = parseInt(text("pos"), 10);
    return { title: text("title"), pos: Number.isFinite(pos) && pos >= 0 ? pos : null, url: text("url") };
  });
}

function zqpageShow(doc, chapters) {
  const abstract = (name) => {
    const node = doc.querySelector(":root > abstract > " + name + ", :root > project > abstract > " + name);
    return node ? node.textContent.trim() : "";
  };
  const title = abstract("title") || "Untitled project";
  document.title = title;
  document.getElementById("title").textContent = title;
  document.getElementById("author").textContent = abstract("author");
  const list = document.getElementById("chapters");
  list.replaceChildren();
  for (const chapter of chapters) {
    const row = document.createElement("li");
    const name = document.createElement(chapter.pos === null ? "span" : "button");
    name.className = "chapter-title";
    name.textContent = chapter.title || "(untitled)";
    if (chapter.pos !== null) name.addEventListener("click", () => zqpageSeek(chapter.pos));
    const time = document.createElement("span");
    time.className = "chapter-time";
    time.textContent = chapter.pos === null ? "page" : zqpageTime(chapter.pos);
    row.append(name, time);
    list.append(row);
  }
  if (!list.children.length) {
    const row = document.createElement("li");
    row.textContent = "This project has no chapters.";
    list.append(row);
  }
}

let zqpagePlayer = null;

function zqpageSeek(ms) {
  if (zqpagePlayer && !zqpagePlayer.failed) zqpagePlayer.seek(ms);
}

function zqpageMessage(text) {
  const box = document.getElementById("message");
  box.textContent = text;
  box.classList.toggle("shown", !!text);
}

// The password prompt of a locked recording: resolves with the text entered.
function zqpageAskPassword() {
  const box = document.getElementById("password");
  const form = box.querySelector("form");
  const field = document.getElementById("passwordText");
  box.classList.add("shown");
  field.value = "";
  field.focus();
  return new Promise((resolve) => {
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      box.classList.remove("shown");
      resolve(field.value);
    }, { once: true });
  });
}

// The control bar, the chapter menu and the keyboard over a player.
function zqpageControls(player, chapters) {
  const el = (id) => document.getElementById(id);
  const play = el("play"), seek = el("seek"), time = el("time"), menu = el("chapterMenu");
  const timed = chapters.filter((c) => c.pos !== null).sort((a, b) => a.pos - b.pos);
  let dragging = false;
  seek.max = String(player.duration);
  const showTime = (ms) => {
    time.textContent = zqpageTime(ms) + " / " + zqpageTime(player.duration);
    if (!dragging) seek.value = String(Math.round(ms));
  };
  const showState = (playing) => {
    play.innerHTML = '<svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true"><path fill="currentColor" d="' +
        (playing ? "M3 2h4v12H3zM9 2h4v12H9z" : "M3 2v12l11-6z") + '"/></svg>';
    play.setAttribute("aria-label", playing ? "Pause" : "Play");
    play.title = playing ? "Pause (space)" : "Play (space)";
  };
  player.options.onTime = (ms) => {
    showTime(ms);
    zqpageTellFrame(player, ms);
  };
  zqpageTakeSeeksFromFrame(player);
  player.options.onState = showState;
  const toggle = () => (player.playing ? player.pause() : player.play());
  play.addEventListener("click", toggle);
  el("stop").addEventListener("click", () => player.stop());
  seek.addEventListener("input", () => { dragging = true; time.textContent = zqpageTime(+seek.value) + " / " + zqpageTime(player.duration); });
  seek.addEventListener("change", () => { dragging = false; player.seek(+seek.value); });
  // Previous: the chapter before the one playing (its start when more than
  // a second has played of it); next: the following chapter.
  el("previous").addEventListener("click", () => {
    const now = player.clock();
    const before = timed.filter((c) => c.pos < now - 1000);
    player.seek(before.length ? before[before.length - 1].pos : 0);
  });
  el("next").addEventListener("click", () => {
    const now = player.clock();
    const after = timed.find((c) => c.pos > now + 100);
    if (after) player.seek(after.pos);
  });
  for (const c of timed) {
    const option = document.createElement("option");
    option.value = String(c.pos);
    option.textContent = (c.title || "(untitled)") + " (" + zqpageTime(c.pos) + ")";
    menu.append(option);
  }
  menu.addEventListener("change", () => {
    if (menu.value !== "") player.seek(+menu.value);
    menu.value = "";
  });
  for (const id of ["play", "stop", "previous", "next", "seek"]) el(id).disabled = false;
  el("previous").disabled = el("next").disabled = !timed.length;
  menu.disabled = !timed.length;
  document.addEventListener("keydown", (event) => {
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return;
    if (event.key === " ") toggle();
    else if (event.key === "ArrowLeft") player.seek(player.clock() - 5000);
    else if (event.key === "ArrowRight") player.seek(player.clock() + 5000);
    else return;
    event.preventDefault();
  });
  showTime(0);
  showState(false);
  // Ready: the page around may ask to resume now.
  zqpageTellFrame(player, 0);
}

// Inside a frame (a learning-management system's package shows the course
// in one), the page tells the page around it where it plays, about once a
// second and at the end, and takes the position to resume at from it.
function zqpageTellFrame(player, ms) {
  if (window.parent === window) return;
  const ended = ms >= player.duration;
  if (!ended && zqpageTellFrame.last !== undefined && Math.abs(ms - zqpageTellFrame.last) < 1000) return;
  zqpageTellFrame.last = ms;
  window.parent.postMessage({ type: "zq-playback", position: Math.round(ms), duration: player.duration, ended }, "*");
}

function zqpageTakeSeeksFromFrame(player) {
  if (window.parent === window) return;
  window.addEventListener("message", (event) => {
    const d = event.data;
    if (event.source !== window.parent || !d || d.type !== "zq-seek" || !Number.isFinite(+d.position)) return;
    player.seek(+d.position);
  });
}

async function zqpageStartPlayer(doc, chapters) {
  const box = document.getElementById("player");
  if (!box) return;  // a page of the project without the player
  {
    const button = document.getElementById("fullscreen");
    button.addEventListener("click", () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else box.requestFullscreen().catch(() => {});
    });
  }
  const player = new ZqPlayer(box, {
    media: zqcMedia(),
    cursor: zqcCursorSettings(doc),
    onMessage: zqpageMessage,
    onTime: () => {},
    onState: () => {},
  });
  window.zqPlayer = player;
  try {
    const locked = await player.open();
    if (locked && !player.unlock(await zqpageAskPassword())) {
      player.failed = true;
      zqpageMessage(zqMessages.wrongPassword);
      return;
    }
    zqpagePlayer = player;
    zqpageControls(player, chapters);
    await player.seek(0);
  } catch (error) {
    player.failed = true;
    zqpageMessage(error instanceof ZqMediaError ? error.message : zqMessages.unreadable);
  }
}

async function zqpageLoad() {
  const status = document.getElementById("status");
  try {
    const reply = await fetch("project.xml", { cache: "no-cache" });
    if (!reply.ok) throw new Error("the server answered " + reply.status);
    const doc = new DOMParser().parseFromString(await reply.text(), "application/xml");
    if (doc.querySelector("parsererror")) throw new Error("project.xml is not a readable project file");
    const chapters = zqpageChapters(doc);
    zqpageShow(doc, chapters);
    status.textContent = "";
    await zqpageStartPlayer(doc, chapters);
  } catch (error) {
    status.textContent = "The project could not be read (" + error.message + "). " +
        "Open this page from the web server it was published to.";
  }
}

// Shown by the desktop's previewer (its address asks so): a request the
// previewer holds open while the page lives, so that it ends when the tab
// has gone.
function zqpageKeepPreviewer() {
  if (new URLSearchParams(location.search).has("zqpreview"))
    fetch("zqpreview-alive", { cache: "no-store" }).catch(() => {});
}

document.addEventListener("DOMContentLoaded", zqpageKeepPreviewer);
document.addEventListener("DOMContentLoaded", zqpageLoad);
