// The page's Web Worker: runs the program with the host object its imports call (web/host_worker.js).
// Everything the program draws goes to the page as bytes. The keys come one of two ways:
// - on a page that is cross-origin isolated, from a SharedArrayBuffer ring that the page fills
//   (web/ring.js): the program (velmoras-page.js) blocks in Atomics.wait on it, so it reads its
//   keyboard as a real terminal's, with a timed wait for the lone Esc, the pause and "is a key
//   waiting";
// - elsewhere, as messages from the page: the program's build with Asyncify (velmoras-page-async.js)
//   gives the Worker back to its event loop while it waits, and is woken by the next keys or at the
//   wait's end.
'use strict';

// The keys as messages, for the build with Asyncify: the same answers as the ring's, given to a
// callback once there are keys, a resize (when wakeable), the wait's end or the run's stop.
class KeyMessages {
  constructor() {
    this.queue = [];      // Uint8Arrays not yet taken
    this.columns = 80;
    this.lines = 25;
    this.count = 0;       // resizes so far
    this.waiting = null;  // the wait in progress: {into, wakeable, callback, timer}
  }
  size() { return { columns: this.columns, lines: this.lines, count: this.count }; }
  discard() { this.queue = []; }
  takeInto(into) {
    let n = 0;
    while (n < into.length && this.queue.length > 0) {
      const chunk = this.queue[0];
      const part = Math.min(chunk.length, into.length - n);
      into.set(chunk.subarray(0, part), n);
      n += part;
      if (part === chunk.length) this.queue.shift();
      else this.queue[0] = chunk.subarray(part);
    }
    return n;
  }
  // callback(count, bytes): count as the ring's take gives it, bytes the ones taken.
  takeLater(size, waitMilliseconds, wakeable, callback) {
    const into = new Uint8Array(size);
    if (this.queue.length > 0 || waitMilliseconds === 0) {
      const n = this.takeInto(into);
      callback(n, into);
      return;
    }
    const resizes = this.count;
    const wait = { into, callback, wakeable, resizes, timer: null };
    if (waitMilliseconds > 0) wait.timer = setTimeout(() => this.finish(0), waitMilliseconds);
    this.waiting = wait;
  }
  finish(n) {
    const wait = this.waiting;
    this.waiting = null;
    if (wait.timer !== null) clearTimeout(wait.timer);
    wait.callback(n, wait.into);
  }
  put(bytes) {
    this.queue.push(bytes);
    if (this.waiting) this.finish(this.takeInto(this.waiting.into));
  }
  resize(columns, lines) {
    this.columns = columns;
    this.lines = lines;
    ++this.count;
    if (this.waiting && this.waiting.wakeable) this.finish(0);
  }
}

function hostFor(options) {
  const ring = options.ring ? new KeyRing(options.ring) : null;
  const messages = options.messages ? new KeyMessages() : null;
  const keys = ring || messages;
  const input = options.input || new Uint8Array(0);
  let inputNext = 0;
  let sleeper = null;
  const output = [];
  return {
    hasTerminal: keys !== null,
    environment: options.environment || {},
    messages,
    readInput(into) {
      const n = Math.min(into.length, input.length - inputNext);
      into.set(input.subarray(inputNext, inputNext + n));
      inputNext += n;
      return n;
    },
    writeOutput(bytes) {
      if (keys) postMessage({ kind: 'terminal', bytes }, [bytes.buffer]);
      else output.push(bytes);
    },
    writeError(text) { postMessage({ kind: 'log', text }); },
    writeTerminal(bytes) { postMessage({ kind: 'terminal', bytes }, [bytes.buffer]); },
    readKeys(into, waitMilliseconds, wakeable) { return ring.take(into, waitMilliseconds, wakeable); },
    readKeysLater(size, waitMilliseconds, wakeable, callback) {
      messages.takeLater(size, waitMilliseconds, wakeable, callback);
    },
    discardKeys() { keys.discard(); },
    terminalSize() { return keys ? keys.size() : { columns: 80, lines: 25, count: 0 }; },
    sleep(milliseconds) {
      sleeper = sleeper || new Int32Array(new SharedArrayBuffer(4));
      Atomics.wait(sleeper, 0, 0, milliseconds);
    },
    drawing(svg) { postMessage({ kind: 'drawing', svg }); },
    lineRead(bytes) { postMessage({ kind: 'line', bytes }, [bytes.buffer]); },
    output,
  };
}

// The first message starts the run: {ring} for a run on the page's terminal through the ring,
// {messages: true} for one whose keys come as messages, or {input} for a run over redirected streams
// (the transcript's replay), whose output comes back as one message. With messages, every later
// message is {keys} or {columns, lines}.
onmessage = (event) => {
  const options = event.data;
  if (self.velmorasHost) {
    const messages = self.velmorasHost.messages;
    if (options.keys) messages.put(options.keys);
    else if (options.columns) messages.resize(options.columns, options.lines);
    return;
  }
  if (options.messages) importScripts('velmoras-page-async.js');
  else importScripts('ring.js', 'velmoras-page.js');
  self.velmorasHost = hostFor(options);
  if (options.messages) self.velmorasHost.messages.resize(options.columns, options.lines);
  const start = options.messages ? velmorasPageAsync : velmorasPage;
  self.velmorasHost.ended = (status) => {
    const out = self.velmorasHost.output;
    let size = 0;
    for (const chunk of out) size += chunk.length;
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of out) { bytes.set(chunk, at); at += chunk.length; }
    postMessage({ kind: 'exit', status, output: bytes });
  };
  start({
    print: () => {},
    printErr: (text) => postMessage({ kind: 'log', text: String(text) }),
  }).catch((error) => postMessage({ kind: 'error', text: String(error) }));
};
