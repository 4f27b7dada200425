// The ring of key bytes shared by the page (which puts what is typed) and the Worker (which takes it,
// waiting with Atomics.wait). One SharedArrayBuffer: a header of Int32 words, then the bytes.
//   [0] bytes put so far (wrapping), [1] bytes taken so far, [2] resize count, [3] columns,
//   [4] lines, [5] 1 once the page has stopped the run.
// Every change the Worker must see is followed by Atomics.notify on word 0.
'use strict';
const RING_HEADER_WORDS = 8;
const RING_BYTES = 1 << 16;

class KeyRing {
  constructor(buffer) {
    this.buffer = buffer || new SharedArrayBuffer(RING_HEADER_WORDS * 4 + RING_BYTES);
    this.words = new Int32Array(this.buffer, 0, RING_HEADER_WORDS);
    this.bytes = new Uint8Array(this.buffer, RING_HEADER_WORDS * 4, RING_BYTES);
  }

  // The page's side.
  space() { return RING_BYTES - ((Atomics.load(this.words, 0) - Atomics.load(this.words, 1)) | 0); }
  // Puts as many of bytes as there is room for; returns how many.
  put(bytes) {
    const n = Math.min(bytes.length, this.space());
    let at = Atomics.load(this.words, 0);
    for (let i = 0; i < n; ++i, ++at) this.bytes[(at >>> 0) % RING_BYTES] = bytes[i];
    Atomics.store(this.words, 0, at | 0);
    Atomics.notify(this.words, 0);
    return n;
  }
  resize(columns, lines) {
    Atomics.store(this.words, 3, columns);
    Atomics.store(this.words, 4, lines);
    Atomics.add(this.words, 2, 1);
    Atomics.notify(this.words, 0);
  }
  stop() {
    Atomics.store(this.words, 5, 1);
    Atomics.notify(this.words, 0);
  }

  // The Worker's side.
  size() {
    return { columns: Atomics.load(this.words, 3), lines: Atomics.load(this.words, 4),
             count: Atomics.load(this.words, 2) };
  }
  discard() { Atomics.store(this.words, 1, Atomics.load(this.words, 0)); }
  // Takes up to into.length bytes, waiting up to waitMilliseconds (-1: for ever) for the first:
  // how many; 0 when none came in time or (when wakeable) a resize came first; -1 once stopped.
  take(into, waitMilliseconds, wakeable) {
    const deadline = waitMilliseconds < 0 ? Infinity : performance.now() + waitMilliseconds;
    const resizes = Atomics.load(this.words, 2);
    for (;;) {
      if (Atomics.load(this.words, 5)) return -1;
      const put = Atomics.load(this.words, 0);
      let taken = Atomics.load(this.words, 1);
      const waiting = (put - taken) | 0;
      if (waiting > 0) {
        const n = Math.min(waiting, into.length);
        for (let i = 0; i < n; ++i, ++taken) into[i] = this.bytes[(taken >>> 0) % RING_BYTES];
        Atomics.store(this.words, 1, taken | 0);
        return n;
      }
      if (wakeable && Atomics.load(this.words, 2) !== resizes) return 0;
      const left = deadline - performance.now();
      if (left <= 0) return 0;
      Atomics.wait(this.words, 0, put, left === Infinity ? undefined : left);
    }
  }
}

if (typeof module !== 'undefined') module.exports = { KeyRing };
