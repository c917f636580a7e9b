// The version-7 project page's script: the title and chapters of
// "project.zqp" beside it.  Project texts go in as text, never as markup.
(function () {
  "use strict";
  function show(xml) {
    var doc = new DOMParser().parseFromString(xml, "application/xml");
    var title = doc.querySelector("project > abstract > title");
    document.getElementById("title").textContent = title ? title.textContent : "";
    var list = document.getElementById("chapterList");
    doc.querySelectorAll("project > index > item").forEach(function (item) {
      var pos = Number((item.querySelector("pos") || {}).textContent);
      if (!(pos >= 0)) return;
      var li = document.createElement("li");
      li.textContent = (item.querySelector("title") || {}).textContent || "";
      list.appendChild(li);
    });
  }
  fetch("project.zqp").then(function (r) { return r.text(); }).then(show).catch(function () {
    document.getElementById("problem").hidden = false;
  });
})();
