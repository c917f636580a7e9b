// The media file over HTTP as the player control reads a remote file: the
// header first, then only the byte ranges asked for (the key-frame
// intervals played or sought to).  A server that ignores ranges answers
// with the whole file once; its parts are then cut from that copy.
"use strict";

class ZqMediaError extends Error {}

class ZqMedia {
  constructor(url) {
    this.url = url;
    this.size = 0;      // the file's size, from the first answer
    this.whole = null;  // the whole file, when the server sent it whole
    this.fetched = 0;   // bytes received, for the page's own checks
  }

  // Bytes [from, to) of the file as a Uint8Array.
  async range(from, to) {
    if (this.whole) return this.whole.subarray(from, Math.min(to, this.whole.length));
    let reply;
    try {
      reply = await fetch(this.url, { headers: { Range: "bytes=" + from + "-" + (to - 1) } });
    } catch (error) {
      throw new ZqMediaError("the recording could not be loaded from the server (" + error.message + ")");
    }
    if (reply.status === 404) throw new ZqMediaError("the recording \"" + this.url + "\" is not on the server");
    if (reply.status === 416) throw new ZqMediaError("the recording is shorter than its header says");
    if (!reply.ok) throw new ZqMediaError("the server answered " + reply.status + " for the recording");
    const bytes = new Uint8Array(await reply.arrayBuffer());
    this.fetched += bytes.length;
    if (reply.status === 206) {
      const total = /\/(\d+)\s*$/.exec(reply.headers.get("Content-Range") || "");
      if (total) this.size = Number(total[1]);
      return bytes;
    }
    this.whole = bytes;
    this.size = bytes.length;
    return bytes.subarray(from, Math.min(to, bytes.length));
  }
}
