// The MP4 package's page: the movie in the HTML5 video element, the
// chapters and quiz from config.js and ques_config.js.  Every text of the
// project goes into the page as text, never as markup.
(function () {
  "use strict";
  var video = document.getElementById("video");
  var list = document.getElementById("chapterList");

  function show(id, text) {
    var el = document.getElementById(id);
    el.textContent = text;
    el.hidden = false;
  }

  if (typeof config !== "object" || config === null) {
    show("problem", "This package has no description (config.js).");
    return;
  }
  var lang = typeof quizLang === "object" && quizLang !== null ? quizLang : {};
  var quizzes = Array.isArray(typeof quiz === "undefined" ? null : quiz) ? quiz : [];

  document.title = config.title || document.title;
  document.getElementById("title").textContent = config.title || "";
  if (config.author) {
    document.getElementById("author").textContent = config.author.name || "";
    if (config.author.photo) document.getElementById("authorPhoto").src = config.author.photo;
  }
  document.getElementById("duration").textContent = config.duration || "";
  if (config.hideSN) document.body.classList.add("hideSN");

  var source = Array.isArray(config.src) && config.src.length ? config.src[0] : { src: "media.mp4" };
  if (source.size) {
    video.width = source.size.width;
    video.height = source.size.height;
  }
  if (config.poster) video.poster = config.poster;
  video.src = source.src;
  video.addEventListener("error", function () {
    show("problem", "The video " + source.src + " cannot be played.");
  });

  function clock(ms) {
    var s = Math.floor(ms / 1000), h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60;
    var text = (m < 10 ? "0" : "") + m + ":" + (s % 60 < 10 ? "0" : "") + (s % 60);
    return h > 0 ? h + ":" + text : text;
  }

  // Chapters: each one a button that seeks to its start.
  var chapters = (Array.isArray(config.index) ? config.index : []).map(function (item) {
    var ms = Number(item.time) || 0;
    var li = document.createElement("li");
    if (item.indent === "1") li.className = "indent";
    var button = document.createElement("button");
    button.type = "button";
    var sn = document.createElement("span");
    sn.className = "sn";
    sn.textContent = item.sn;
    var title = document.createElement("span");
    title.className = "title";
    title.textContent = item.title;
    var time = document.createElement("span");
    time.className = "time";
    time.textContent = clock(ms);
    button.append(sn, title, time);
    button.setAttribute("aria-label", item.title);
    button.addEventListener("click", function () {
      video.currentTime = ms / 1000;
    });
    li.appendChild(button);
    list.appendChild(li);
    return { ms: ms, li: li };
  });

  function markCurrent() {
    var now = video.currentTime * 1000 + 1, current = null;
    chapters.forEach(function (c) {
      if (c.ms <= now) current = c;
    });
    chapters.forEach(function (c) {
      c.li.classList.toggle("current", c === current);
    });
  }
  video.addEventListener("timeupdate", markCurrent);
  video.addEventListener("seeked", markCurrent);
  markCurrent();

  // Quiz questions ({time, question, choices, answer}): the video stops at
  // each one until it is answered or skipped.
  var panel = document.getElementById("quiz");
  var asked = {};
  var open = null;
  function label(id, key, fallback) {
    document.getElementById(id).textContent = lang[key] || fallback;
  }
  label("quizSubmit", "submit", "Submit");
  label("quizContinue", "continue", "Continue");
  label("quizBypass", "bypass", "Skip");
  label("quizShowAnswer", "showAnswer", "Show the answer");

  function chosen() {
    var checked = panel.querySelector("input:checked");
    return checked ? Number(checked.value) : -1;
  }
  function closeQuiz() {
    panel.hidden = true;
    open = null;
    video.play();
  }
  function ask(q, i) {
    asked[i] = true;
    open = q;
    video.pause();
    document.getElementById("quizQuestion").textContent = q.question || "";
    var choices = document.getElementById("quizChoices");
    choices.textContent = "";
    (Array.isArray(q.choices) ? q.choices : []).forEach(function (text, n) {
      var li = document.createElement("li");
      var lab = document.createElement("label");
      var input = document.createElement("input");
      input.type = "radio";
      input.name = "choice";
      input.value = String(n);
      lab.append(input, " ", String(text));
      li.appendChild(lab);
      choices.appendChild(li);
    });
    document.getElementById("quizVerdict").textContent = "";
    document.getElementById("quizContinue").hidden = true;
    panel.hidden = false;
  }
  document.getElementById("quizSubmit").addEventListener("click", function () {
    if (!open) return;
    var c = chosen(), verdict = document.getElementById("quizVerdict");
    if (c < 0) {
      verdict.textContent = lang.choose || "Please choose an answer.";
      return;
    }
    verdict.textContent = c === Number(open.answer) ? lang.right || "Correct!" : lang.wrongAnswer || "Wrong.";
    document.getElementById("quizContinue").hidden = false;
  });
  document.getElementById("quizShowAnswer").addEventListener("click", function () {
    if (!open || !Array.isArray(open.choices)) return;
    document.getElementById("quizVerdict").textContent = String(open.choices[Number(open.answer)] || "");
    document.getElementById("quizContinue").hidden = false;
  });
  document.getElementById("quizBypass").addEventListener("click", closeQuiz);
  document.getElementById("quizContinue").addEventListener("click", closeQuiz);
  video.addEventListener("timeupdate", function () {
    if (open) return;
    var now = video.currentTime * 1000;
    quizzes.forEach(function (q, i) {
      if (!asked[i] && Number(q.time) <= now && now - Number(q.time) < 1000) ask(q, i);
    });
  });
})();
