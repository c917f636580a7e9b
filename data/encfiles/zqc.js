// The player's cursor settings of a published project: whether the recorded
// cursor is shown, whether its real shapes are, and its picture.  Read from
// the page's "project.xml" (configure/showcursor, configure/realcursor); a
// working folder's "project.zqp" has the same under a "project" level.
"use strict";

// How the page reads its recording: "media.zq" beside it with byte ranges.
// (The split form's copy of this file, "zqctrl_bin.js" in the program
// folder, reads the pieces "0.bin", "1.bin", ... instead.)
function zqcMedia() {
  return new ZqMedia("media.zq");
}

function zqcCursorSettings(projectXml) {
  const text = (name) => {
    const node = projectXml.querySelector(":root > configure > " + name + ", :root > project > configure > " + name);
    return node ? node.textContent.trim() : "";
  };
  return {
    show: text("showcursor") !== "0",
    real: text("realcursor") === "1",
    picture: "icons/cursor.gif",
  };
}
