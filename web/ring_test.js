// The key ring: bytes come out in order across the wrap of the buffer and of the counters, a timed
// wait ends at its time; across threads a wait is woken by the bytes put, by a resize when wakeable,
// and by the stop.
//   node web/ring_test.js
'use strict';
const assert = require('assert');
const { KeyRing } = require('./ring.js');

const ring = new KeyRing();
// Counters just below 2^31, so that they wrap within the test; the buffer wraps many times.
Atomics.store(ring.words, 0, 0x7fffff00);
Atomics.store(ring.words, 1, 0x7fffff00);
const into = new Uint8Array(700);
let next = 0, expected = 0;
for (let round = 0; round < 400; ++round) {
  const chunk = Uint8Array.from({ length: 500 + (round % 7) * 37 }, () => next++ & 255);
  assert.strictEqual(ring.put(chunk), chunk.length);
  let left = chunk.length;
  while (left > 0) {
    const n = ring.take(into, 0, false);
    assert.ok(n > 0);
    for (let i = 0; i < n; ++i) assert.strictEqual(into[i], expected++ & 255);
    left -= n;
  }
}
assert.ok(Atomics.load(ring.words, 0) < 0, 'the put counter has wrapped');
// A full ring takes no more.
assert.strictEqual(ring.put(new Uint8Array(1 << 17)), 1 << 16);
ring.discard();
// Nothing waiting: a timed wait ends empty; a resize ends a wakeable wait at once.
const started = performance.now();
assert.strictEqual(ring.take(into, 30, false), 0);
assert.ok(performance.now() - started >= 29);

// Across threads, as between the page and the Worker: a waiting take is woken by the bytes put, by a
// resize when wakeable, and by the stop.
const { Worker } = require('worker_threads');
const shared = new KeyRing();
const taker = new Worker(`
  const { parentPort, workerData } = require('worker_threads');
  const { KeyRing } = require(workerData.ring);
  const ring = new KeyRing(workerData.buffer);
  const into = new Uint8Array(16);
  const n = ring.take(into, -1, true);
  parentPort.postMessage([n, into[0]]);
  parentPort.postMessage([ring.take(into, -1, true)]);
  parentPort.postMessage([ring.take(into, -1, false)]);
`, { eval: true, workerData: { buffer: shared.buffer, ring: require.resolve('./ring.js') } });
const answers = [];
taker.on('message', (m) => {
  answers.push(m);
  if (answers.length === 1) setTimeout(() => shared.resize(60, 20), 30);
  if (answers.length === 2) setTimeout(() => shared.stop(), 30);
  if (answers.length === 3) {
    assert.deepStrictEqual(answers, [[1, 65], [0], [-1]]);
    assert.deepStrictEqual(shared.size(), { columns: 60, lines: 20, count: 1 });
    taker.terminate();
    console.log('key ring: 2 passed, 0 failed');
  }
});
setTimeout(() => shared.put(Uint8Array.of(65)), 30);
// A wait that is never woken fails the test rather than hanging it.
setTimeout(() => {
  console.log('key ring: a wait across threads was not woken; 1 passed, 1 failed');
  process.exit(1);
}, 5000).unref();
