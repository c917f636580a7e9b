// The media file over HTTP as the player control reads a remote file: the
// header first, then only the byte ranges asked for (the key-frame
// intervals played or sought to).  A server that ignores ranges answers
// with the whole file once; its parts are then cut from that copy.
// ZqBinMedia reads the split form instead, which needs no ranges: "0.bin"
// (the header, the index entries past 200, the embedded files) and one
// piece "k.bin" for the interval of index entry k.
"use strict";

class ZqMediaError extends Error {}

class ZqMedia {
  constructor(url) {
    this.url = url;
    this.size = 0;      // the file's size, from the first answer
    this.whole = null;  // the whole file, when the server sent it whole
    this.fetched = 0;   // bytes received, for the page's own checks
  }

  header() { return this.range(0, 4096); }
  overflow(endOfData, bytes) { return this.range(endOfData, endOfData + bytes); }
  // The bytes of a key-frame interval ({from, to}).
  segment(s) { return this.range(s.from, s.to); }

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

class ZqBinMedia {
  constructor() {
    this.size = 0;  // unknown: the pieces are files of their own
    this.fetched = 0;
    this.first = null;
  }

  async file(name) {
    let reply;
    try {
      reply = await fetch(name);
    } catch (error) {
      throw new ZqMediaError("the recording could not be loaded from the server (" + error.message + ")");
    }
    if (reply.status === 404) throw new ZqMediaError("the recording's piece \"" + name + "\" is not on the server");
    if (!reply.ok) throw new ZqMediaError("the server answered " + reply.status + " for the recording");
    const bytes = new Uint8Array(await reply.arrayBuffer());
    this.fetched += bytes.length;
    return bytes;
  }

  async header() {
    if (!this.first) this.first = await this.file("0.bin");
    return this.first.subarray(0, 4096);
  }

  async overflow(endOfData, bytes) {
    await this.header();
    return this.first.subarray(4096, 4096 + bytes);
  }

  segment(s) { return s.piece > 0 ? this.file(s.piece + ".bin") : Promise.resolve(new Uint8Array(0)); }
}
