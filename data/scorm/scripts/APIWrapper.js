/* The SCORM 1.2 runtime's side of the learning-management system: finds
   the LMS's API object in the windows above this one (or the window that
   opened it) and wraps its calls.  Without an LMS every call does nothing
   and reports failure, and the course still plays. */
var scormApi = null;
var scormApiSearched = false;

function findAPIIn(win) {
  var hops = 0;
  try {
    while (win && !win.API && win.parent && win.parent !== win && hops < 10) {
      win = win.parent;
      hops++;
    }
    return win && win.API ? win.API : null;
  } catch (e) {
    return null; /* a window of another origin */
  }
}

function getAPI() {
  if (!scormApiSearched) {
    scormApiSearched = true;
    scormApi = findAPIIn(window);
    if (!scormApi && window.opener) scormApi = findAPIIn(window.opener);
  }
  return scormApi;
}

function scormCall(name, args) {
  var api = getAPI();
  if (!api || typeof api[name] !== "function") return "false";
  try {
    return String(api[name].apply(api, args));
  } catch (e) {
    return "false";
  }
}

function doLMSInitialize() { return scormCall("LMSInitialize", [""]); }
function doLMSFinish() { return scormCall("LMSFinish", [""]); }
function doLMSGetValue(name) { return scormCall("LMSGetValue", [name]); }
function doLMSSetValue(name, value) { return scormCall("LMSSetValue", [name, String(value)]); }
function doLMSCommit() { return scormCall("LMSCommit", [""]); }
function doLMSGetLastError() { return scormCall("LMSGetLastError", []); }
