/* The course's report to the LMS: "incomplete" when it starts, the playing
   position as the lesson location (so a learner resumes where they left),
   "completed" once the recording has played to its end, the session time,
   and the commit and finish when the page closes.

   The course page tells its playback by posting
     {type: "zq-playback", position: ms, duration: ms, ended: bool}
   to this window; a page playing an audio or video element is watched
   directly.  A position to resume from is posted to the course page as
     {type: "zq-seek", position: ms}. */
var scoStarted = 0;
var scoInitialized = false;
var scoFinished = false;
var scoCompleted = false;
var scoLocation = -1;
var scoLastSent = -1;
var scoResumeAt = 0;
var scoResumeSent = false;

function scoTimespan(ms) {
  /* CMITimespan: HHHH:MM:SS.SS */
  var cs = Math.max(0, Math.round(ms / 10));
  var h = Math.floor(cs / 360000), m = Math.floor(cs / 6000) % 60, s = Math.floor(cs / 100) % 60, f = cs % 100;
  function two(n) { return (n < 10 ? "0" : "") + n; }
  var hh = String(h);
  while (hh.length < 4) hh = "0" + hh;
  return hh + ":" + two(m) + ":" + two(s) + "." + two(f);
}

function scoCourseWindow() {
  var frame = document.getElementById("course");
  return frame ? frame.contentWindow : null;
}

var scoResumeSentAt = 0;

function scoPlayback(position, duration, ended) {
  if (!scoInitialized || scoFinished) return;
  if (!(position >= 0)) return;
  /* Until the course has taken the resume, what it reports is the place it
     started from, not where the learner is. */
  if (scoResumeSent && position < scoResumeAt - 500 && Date.now() - scoResumeSentAt < 3000) return;
  scoLocation = Math.floor(position);
  /* The location is sent once a second of playing at most, and at the end. */
  var atEnd = ended || (duration > 0 && position >= duration - 250);
  if (scoLastSent < 0 || Math.abs(scoLocation - scoLastSent) >= 1000 || (atEnd && scoLocation !== scoLastSent)) {
    doLMSSetValue("cmi.core.lesson_location", String(scoLocation));
    scoLastSent = scoLocation;
  }
  if (!scoCompleted && atEnd) {
    scoCompleted = true;
    doLMSSetValue("cmi.core.lesson_status", "completed");
    doLMSCommit();
  }
}

function scoResume() {
  if (scoResumeSent || scoResumeAt <= 0) return;
  var w = scoCourseWindow();
  if (!w) return;
  scoResumeSent = true;
  scoResumeSentAt = Date.now();
  try { w.postMessage({type: "zq-seek", position: scoResumeAt}, "*"); } catch (e) {}
  var media = scoMediaElement();
  if (media) {
    try { media.currentTime = scoResumeAt / 1000; } catch (e) {}
  }
}

function scoMediaElement() {
  try {
    var doc = scoCourseWindow().document;
    return doc.querySelector("video, audio");
  } catch (e) {
    return null;
  }
}

function scoWatch() {
  var media = scoMediaElement();
  if (media && media.readyState > 0) {
    if (!scoResumeSent) scoResume();
    scoPlayback(media.currentTime * 1000, (media.duration || 0) * 1000, media.ended);
  }
}

window.addEventListener("message", function (e) {
  var d = e.data;
  if (!d || d.type !== "zq-playback" || e.source !== scoCourseWindow()) return;
  if (!scoResumeSent) scoResume();
  scoPlayback(Number(d.position), Number(d.duration), !!d.ended);
});

function loadPage() {
  scoStarted = Date.now();
  scoInitialized = doLMSInitialize() === "true";
  if (!scoInitialized) return;
  var status = doLMSGetValue("cmi.core.lesson_status");
  scoCompleted = status === "completed" || status === "passed";
  if (!scoCompleted) doLMSSetValue("cmi.core.lesson_status", "incomplete");
  var entry = doLMSGetValue("cmi.core.entry");
  var location = parseInt(doLMSGetValue("cmi.core.lesson_location"), 10);
  if (entry === "resume" || location > 0) scoResumeAt = location > 0 ? location : 0;
  doLMSSetValue("cmi.core.exit", "suspend");
  doLMSCommit();
  setInterval(scoWatch, 500);
}

function unloadPage() {
  if (!scoInitialized || scoFinished) return;
  scoFinished = true;
  if (scoLocation >= 0) doLMSSetValue("cmi.core.lesson_location", String(scoLocation));
  doLMSSetValue("cmi.core.exit", scoCompleted ? "" : "suspend");
  doLMSSetValue("cmi.core.session_time", scoTimespan(Date.now() - scoStarted));
  doLMSCommit();
  doLMSFinish();
}
