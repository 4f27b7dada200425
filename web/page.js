// The page: the program's terminal (xterm.js), the Worker that runs the program, the drawing beside
// the terminal, and Load answers / Save transcript / Save drawing / Run again.
'use strict';

// The program's 16 text colours, in the terminal's colour slots: black is black, the text light grey.
const THEME = {
  background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
  brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};
const CTRL_C = 3;

const element = (id) => document.getElementById(id);
const say = (text) => { element('message').textContent = text; };

const terminal = new Terminal({
  cols: 80, rows: 25, theme: THEME, fontFamily: 'monospace', fontSize: 15,
  cursorStyle: 'underline', scrollback: 0, convertEol: false,
});
const fit = new FitAddon.FitAddon();
terminal.loadAddon(fit);
terminal.open(element('terminal'));

// One run of the program.
let run = null;

// How the keys reach the Worker: through the shared ring when the page is cross-origin isolated, as
// messages to the build with Asyncify otherwise. put returns how many bytes were taken.
function keyChannel(worker) {
  if (self.crossOriginIsolated) {
    const ring = new KeyRing();
    ring.resize(terminal.cols, terminal.rows);
    return {
      start: { ring: ring.buffer },
      put: (bytes) => ring.put(bytes),
      resize: (columns, lines) => ring.resize(columns, lines),
      stop: () => ring.stop(),
    };
  }
  return {
    start: { messages: true, columns: terminal.cols, lines: terminal.rows },
    put: (bytes) => { worker.postMessage({ keys: bytes }); return bytes.length; },
    resize: (columns, lines) => worker.postMessage({ columns, lines }),
    stop: () => {},
  };
}

function startRun() {
  const worker = new Worker('worker.js');
  const keys = keyChannel(worker);
  run = { worker, keys, pending: [], lines: [], brokeSinceLine: false, ended: false, svg: '' };
  const current = run;
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.kind === 'terminal') terminal.write(message.bytes);
    else if (message.kind === 'drawing') showDrawing(current, message.svg);
    else if (message.kind === 'line') { current.lines.push(message.bytes); current.brokeSinceLine = false; }
    else if (message.kind === 'exit') endRun(current);
    else if (message.kind === 'log') console.warn(message.text);
    else if (message.kind === 'error') { say('The program could not run: ' + message.text); endRun(current); }
  };
  worker.onerror = (event) => { say('The program could not run: ' + event.message); endRun(current); };
  worker.postMessage({ ...keys.start, environment: {} });
  element('run-again').hidden = true;
  terminal.focus();
}

function endRun(current) {
  if (current.ended) return;
  current.ended = true;
  current.keys.stop();
  element('run-again').hidden = false;
  document.body.dataset.ended = 'yes';
}

function showDrawing(current, svg) {
  current.svg = svg;
  element('drawing').innerHTML = svg;  // the program's own SVG writer: no script, texts escaped
}

// Key bytes wait in `pending` until the ring has room.
function type(bytes) {
  if (!run || run.ended) {
    say('The run has ended: "Run again" starts a new one.');
    return;
  }
  if (bytes.includes(CTRL_C)) run.brokeSinceLine = true;
  run.pending.push(bytes);
  pump();
}

function pump() {
  const current = run;
  while (current.pending.length > 0) {
    const chunk = current.pending[0];
    const n = current.keys.put(chunk);
    if (n < chunk.length) {
      current.pending[0] = chunk.subarray(n);
      setTimeout(() => { if (run === current && !current.ended) pump(); }, 20);
      return;
    }
    current.pending.shift();
  }
}

const encoder = new TextEncoder();
terminal.onData((data) => type(encoder.encode(data)));
terminal.onBinary((data) => type(Uint8Array.from(data, (c) => c.charCodeAt(0) & 255)));
terminal.onResize(({ cols, rows }) => { if (run && !run.ended) run.keys.resize(cols, rows); });
window.addEventListener('resize', () => fit.fit());

// Load answers: a file of answers, one a line (CR, LF or CR LF), typed as keys, each line ended by
// the Enter key.
element('load').addEventListener('change', (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  if (!file) return;
  const reader = new FileReader();
  reader.onerror = () => say('The file "' + file.name + '" could not be read.');
  reader.onload = () => {
    const bytes = new Uint8Array(reader.result);
    const keys = [];
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] === 10) keys.push(13);
      else if (bytes[i] === 13) { keys.push(13); if (bytes[i + 1] === 10) ++i; }
      else keys.push(bytes[i]);
    }
    if (keys.length > 0 && keys[keys.length - 1] !== 13) keys.push(13);
    say('');
    type(Uint8Array.from(keys));
    terminal.focus();
  };
  reader.readAsArrayBuffer(file);
});

function download(name, type, data) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([data], { type }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The transcript of the dialogue so far, as the program writes it with both streams redirected: the
// lines the answers read are given to the program again over redirected streams, in a Worker of its
// own. Where the page's run still waits for an answer, the replay's input ends there: its report of
// that is not part of the dialogue.
function transcript(current) {
  return new Promise((resolve, reject) => {
    const parts = [];
    for (const line of current.lines) parts.push(...line, 13);
    if (current.ended && current.brokeSinceLine) parts.push(CTRL_C);
    const worker = new Worker('worker.js');
    worker.onmessage = (event) => {
      if (event.data.kind !== 'exit') return;
      worker.terminate();
      const text = new TextDecoder('latin1').decode(event.data.output);
      resolve(text.replace(/\r\nInput past end of file[^\r\n]*\r\n$/, ''));
    };
    worker.onerror = (event) => { worker.terminate(); reject(event.message); };
    worker.postMessage({ input: Uint8Array.from(parts), environment: {} });
  });
}

element('save-transcript').addEventListener('click', async () => {
  if (!run) return;
  try {
    const text = await transcript(run);
    download('velmoras-transcript.txt', 'text/plain',
             Uint8Array.from(text, (c) => c.charCodeAt(0)));
  } catch (error) {
    say('The transcript could not be made: ' + error);
  }
});

element('save-drawing').addEventListener('click', () => {
  if (run && run.svg) download('velmoras-section.svg', 'image/svg+xml', run.svg);
  else say('Nothing is drawn yet.');
});

element('run-again').addEventListener('click', () => {
  if (run) run.worker.terminate();
  terminal.reset();
  element('drawing').innerHTML = '';
  delete document.body.dataset.ended;
  say('');
  startRun();
});

// The tests' way in: the transcript as text, and the terminal's width.
window.velmorasTranscript = () => transcript(run);
window.velmorasColumns = () => terminal.cols;

startRun();
