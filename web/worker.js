// The page's Web Worker: runs the program (velmoras-page.js) with the host object its imports call.
// Keys come from a SharedArrayBuffer ring that the page fills; the worker blocks in Atomics.wait on it,
// so the program reads its keyboard as a real terminal's: a timed wait for the lone Esc, the pause,
// and "is a key waiting". Everything the program draws goes to the page as bytes.
//
// Ring layout (web/ring.js writes the page's side): Int32 header, then the bytes.
'use strict';
importScripts('ring.js', 'velmoras-page.js');

const sleeper = new Int32Array(new SharedArrayBuffer(4));

function hostFor(options) {
  const ring = options.ring ? new KeyRing(options.ring) : null;
  const input = options.input || new Uint8Array(0);
  let inputNext = 0;
  const output = [];
  return {
    hasTerminal: ring !== null,
    environment: options.environment || {},
    readInput(into) {
      const n = Math.min(into.length, input.length - inputNext);
      into.set(input.subarray(inputNext, inputNext + n));
      inputNext += n;
      return n;
    },
    writeOutput(bytes) {
      if (ring) postMessage({ kind: 'terminal', bytes }, [bytes.buffer]);
      else output.push(bytes);
    },
    writeError(text) { postMessage({ kind: 'log', text }); },
    writeTerminal(bytes) { postMessage({ kind: 'terminal', bytes }, [bytes.buffer]); },
    readKeys(into, waitMilliseconds, wakeable) { return ring.take(into, waitMilliseconds, wakeable); },
    discardKeys() { ring.discard(); },
    terminalSize() { return ring ? ring.size() : { columns: 80, lines: 25, count: 0 }; },
    sleep(milliseconds) { Atomics.wait(sleeper, 0, 0, milliseconds); },
    drawing(svg) { postMessage({ kind: 'drawing', svg }); },
    lineRead(bytes) { postMessage({ kind: 'line', bytes }, [bytes.buffer]); },
    output,
  };
}

// One message starts one run: {ring} for a run on the page's terminal, or {input} for a run over
// redirected streams (the transcript's replay), whose output comes back as one message.
onmessage = (event) => {
  const options = event.data;
  self.velmorasHost = hostFor(options);
  const ended = (status) => {
    const out = self.velmorasHost.output;
    let size = 0;
    for (const chunk of out) size += chunk.length;
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of out) { bytes.set(chunk, at); at += chunk.length; }
    postMessage({ kind: 'exit', status, output: bytes });
  };
  velmorasPage({
    // The run's end: its status to the page, then emscripten's own unwinding (toThrow, its ExitStatus).
    quit: (status, toThrow) => { ended(status); throw toThrow; },
    print: () => {},
    printErr: (text) => postMessage({ kind: 'log', text: String(text) }),
  }).catch((error) => postMessage({ kind: 'error', text: String(error) }));
};
