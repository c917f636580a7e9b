// The player's cursor settings of a published project: whether the recorded
// cursor is shown, whether its real shapes are, and its picture.  Read from
// the page's "project.xml" (configure/showcursor, configure/realcursor); a
// working folder's "project.zqp" has the same under a "project" level.
"use strict";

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
