// The Windows Media page: the project's title, author, photo and chapters
// from prj/project.js, and the files offered for download.  Project texts go
// in as text, never as markup.
(function () {
  "use strict";
  function text(node, path) {
    var n = node;
    for (var i = 0; i < path.length && n; i++) n = n.getElementsByTagName(path[i])[0];
    return n ? n.textContent : "";
  }
  function clock(ms) {
    var s = Math.floor(ms / 1000), h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60;
    var two = function (v) { return (v < 10 ? "0" : "") + v; };
    return (h > 0 ? h + ":" + two(m) : String(m)) + ":" + two(s % 60);
  }
  function problem(message) {
    var p = document.getElementById("problem");
    p.textContent = message;
    p.hidden = false;
  }
  if (typeof projectXML !== "string") {
    problem("The project description prj/project.js is missing.");
    return;
  }
  var doc = new DOMParser().parseFromString(projectXML, "application/xml");
  if (doc.getElementsByTagName("parsererror").length) {
    problem("The project description cannot be read.");
    return;
  }
  var project = doc.getElementsByTagName("project")[0] || doc.documentElement;
  var title = text(project, ["abstract", "title"]);
  document.title = title || document.title;
  document.getElementById("title").textContent = title;
  document.getElementById("author").textContent = text(project, ["abstract", "author"]);
  var photo = text(project, ["configure", "photo"]);
  // Only a plain file name of this folder is shown.
  if (photo && !/[\/\\:]/.test(photo)) document.getElementById("authorPhoto").src = encodeURIComponent(photo);
  if (text(project, ["configure", "profile", "video", "size"])) document.getElementById("videoItem").hidden = false;
  var list = document.getElementById("chapterList");
  var index = project.getElementsByTagName("index")[0];
  var items = index ? index.getElementsByTagName("item") : [];
  for (var i = 0; i < items.length; i++) {
    var li = document.createElement("li");
    var name = document.createElement("span");
    name.className = "title";
    name.textContent = text(items[i], ["title"]);
    var time = document.createElement("span");
    time.className = "time";
    time.textContent = clock(Number(text(items[i], ["pos"])) || 0);
    li.appendChild(name);
    li.appendChild(time);
    list.appendChild(li);
  }
})();
