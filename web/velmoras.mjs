// velmoras over node's standard streams: `node velmoras.mjs < answers > transcript` runs exactly as
// the native program does with both streams redirected. The environment it reads (NO87) is node's.
import { createRequire } from 'module';
import { readFileSync } from 'fs';

const require = createRequire(import.meta.url);
const start = require('./velmoras-stream.js');
// The WebAssembly is read here, not fetched: node's fetch cannot load a file path.
start({ wasmBinary: readFileSync(new URL('./velmoras-stream.wasm', import.meta.url)) });
