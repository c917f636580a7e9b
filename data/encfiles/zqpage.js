// Reads the published project's "project.xml" beside the page and fills the
// page's title, author and chapter list.  The project file is read with
// fetch, so the page is to be served over HTTP(S); opened from a file, the
// browser refuses the read and the page says so.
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
  const items = doc.querySelectorAll(":root > index > item");
  return Array.from(items, (item) => {
    const text = (name) => {
      const node = item.querySelector(":scope > " + name);
      return node ? node.textContent : "";
    };
    const pos = parseInt(text("pos"), 10);
    return { title: text("title"), pos: Number.isFinite(pos) && pos >= 0 ? pos : null, url: text("url") };
  });
}

function zqpageShow(doc) {
  const abstract = (name) => {
    const node = doc.querySelector(":root > abstract > " + name);
    return node ? node.textContent.trim() : "";
  };
  const title = abstract("title") || "Untitled project";
  document.title = title;
  document.getElementById("title").textContent = title;
  document.getElementById("author").textContent = abstract("author");
  const list = document.getElementById("chapters");
  list.replaceChildren();
  for (const chapter of zqpageChapters(doc)) {
    const row = document.createElement("li");
    const name = document.createElement("span");
    name.className = "chapter-title";
    name.textContent = chapter.title || "(untitled)";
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

async function zqpageLoad() {
  const status = document.getElementById("status");
  try {
    const reply = await fetch("project.xml", { cache: "no-cache" });
    if (!reply.ok) throw new Error("the server answered " + reply.status);
    const doc = new DOMParser().parseFromString(await reply.text(), "application/xml");
    if (doc.querySelector("parsererror")) throw new Error("project.xml is not a readable project file");
    zqpageShow(doc);
    status.textContent = "";
  } catch (error) {
    status.textContent = "The project could not be read (" + error.message + "). " +
        "Open this page from the web server it was published to.";
  }
}

document.addEventListener("DOMContentLoaded", zqpageLoad);
