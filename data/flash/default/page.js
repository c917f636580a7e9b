// The Flash page: the project's title, author, photo and numbered chapters
// from prj/project.js; chapter k plays slides/k.swf through Ruffle at the
// size the export wrote for it, the next one following when its time is up.
// After the last one the closing card plays.  Project texts go in as text,
// never as markup.
(function () {
  "use strict";
  function text(node, path) {
    var n = node;
    for (var i = 0; i < path.length && n; i++) n = n.getElementsByTagName(path[i])[0];
    return n ? n.textContent : "";
  }
  function problem(message) {
    var p = document.getElementById("problem");
    p.textContent = message;
    p.hidden = false;
  }
  if (typeof projectXML !== "string") return problem("The project description prj/project.js is missing.");
  if (!window.RufflePlayer) return problem("The movie player (ruffle/ruffle.js) is missing.");
  var doc = new DOMParser().parseFromString(projectXML, "application/xml");
  if (doc.getElementsByTagName("parsererror").length) return problem("The project description cannot be read.");
  var root = doc.documentElement;
  var title = text(root, ["abstract", "title"]);
  document.title = title || document.title;
  document.getElementById("title").textContent = title;
  document.getElementById("author").textContent = text(root, ["abstract", "author"]);
  var photo = text(root, ["configure", "photo"]);
  if (photo && !/[\/\\:]/.test(photo)) document.getElementById("authorPhoto").src = encodeURIComponent(photo);

  var index = root.getElementsByTagName("index")[0];
  var nodes = index ? index.getElementsByTagName("item") : [];
  var items = [];
  for (var i = 0; i < nodes.length; i++) {
    var size = /^(\d+)x(\d+)$/.exec(text(nodes[i], ["size"])) || [0, 640, 480];
    items.push({ title: text(nodes[i], ["title"]), pos: Number(text(nodes[i], ["pos"])) || 0,
                 width: Number(size[1]), height: Number(size[2]) });
  }
  // The index's duration ("mm:ss" or "h:mm:ss") ends the last chapter.
  var total = (index && index.getAttribute("duration") || "").split(":").reduce(function (a, v) {
    return a * 60 + (Number(v) || 0);
  }, 0) * 1000;
  function lengthOf(k) {
    var end = k + 1 < items.length ? items[k + 1].pos : total;
    return Math.max(end - items[k].pos, 1000);
  }
  items.forEach(function (item, k) { item.length = lengthOf(k); });

  // The numbered titles of the export, from the recorded items in order.
  var list = document.getElementById("chapterList");
  var chapter = 0, sub = 0, buttons = [];
  items.forEach(function (item, k) {
    var name;
    if (item.title.indexOf("...") === 0) name = "    " + chapter + "." + (++sub) + " " + item.title.substring(3);
    else { chapter++; sub = 0; name = chapter + ". " + item.title; }
    var li = document.createElement("li");
    var b = document.createElement("button");
    b.type = "button";
    b.className = "title";
    b.textContent = name;
    b.addEventListener("click", function () { play(k); });
    li.appendChild(b);
    list.appendChild(li);
    buttons.push(b);
  });

  window.RufflePlayer.config = { autoplay: "on", unmuteOverlay: "hidden", splashScreen: false,
                                 contextMenu: "off", letterbox: "on", allowScriptAccess: false,
                                 backgroundColor: "#000000" };
  var player = window.RufflePlayer.newest().createPlayer();
  var stage = document.getElementById("stage");
  stage.appendChild(player);
  var timer = null;
  window.flashPage = { items: items, player: player, loaded: "" };
  function show(url, width, height) {
    player.style.width = width + "px";
    player.style.height = height + "px";
    var loaded = function (shown) { return function () { window.flashPage.loaded = shown; }; };
    window.flashPage.loaded = "";
    return player.load({ url: url }).then(loaded(url), function () {
      return player.load({ url: "avm1movie.swf" }).then(loaded("avm1movie.swf"));
    });
  }
  function play(k) {
    clearTimeout(timer);
    buttons.forEach(function (b, n) { b.setAttribute("aria-current", n === k ? "true" : "false"); });
    var item = items[k];
    show("slides/" + (k + 1) + ".swf", item.width, item.height);
    timer = setTimeout(function () {
      if (k + 1 < items.length) play(k + 1);
      else show("slideshow2.swf", item.width, item.height);
    }, lengthOf(k));
  }
  window.flashPage.play = play;

  // The background sound the export placed before the title element.
  var bg = document.getElementById("bgs");
  if (bg && bg.getAttribute("src")) {
    var audio = new Audio(bg.getAttribute("src"));
    audio.loop = true;
    audio.volume = Math.min(1, Math.pow(10, (Number(bg.getAttribute("volume")) || 0) / 2000));
    audio.play().catch(function () {
      document.addEventListener("click", function once() {
        document.removeEventListener("click", once);
        audio.play();
      });
    });
  }
  if (items.length) play(0);
  else problem("This lecture has no chapters.");
})();
