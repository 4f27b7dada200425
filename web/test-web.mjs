// The page in a real browser (Debian's chromium, driven by puppeteer-core): the dialogue typed as keys
// and read back from the terminal's rows, the line editor's keys, Ctrl-C, Load answers, the drawing,
// the transcript, and the terminal's black.
//   node web/test-web.mjs SITE NATIVE_PROGRAM
// The native program gives the expected results and transcripts. Prints one line per check and
// "N passed, N failed" at the end; exits 1 on any failure.
import { execFileSync } from 'child_process';
import { mkdtempSync, writeFileSync } from 'fs';
import { tmpdir } from 'os';
import { join } from 'path';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const [site, native] = process.argv.slice(2);
const RECTANGLE = ['1', '4', '1', '0', '0', '2', '0', '2', '1', '0', '1'];
// A plate with a square hole: two areas.
const PLATE_WITH_HOLE = ['2', '4', '1', '0', '0', '4', '0', '4', '3', '0', '3',
                         '4', '-1', '1', '1', '2', '1', '2', '2', '1', '2'];

// The native program's transcript for answers (each ended by CR), as bytes in a latin1 string.
function nativeTranscript(answers, extra = '') {
  const input = answers.map((a) => a + '\r').join('') + extra;
  return execFileSync(native, { input: Buffer.from(input, 'latin1'), env: {} }).toString('latin1');
}
const resultLines = (transcript) => transcript.split('\r\n').filter((l) => /^(AREA=|X CENTROIDE|Y CENTROIDE|IX=|IY=|IXY=)/.test(l));

let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) { ++passed; console.log(`ok      ${name}`); }
  else { ++failed; console.log(`FAILED  ${name}${detail ? ': ' + detail : ''}`); }
}

const server = await serve(site, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
// The same site without the isolation headers, as a plain static host serves it.
const plainServer = await serve(site, 0, false);
const plainUrl = `http://127.0.0.1:${plainServer.address().port}/`;
const args = ['--headless=new', '--disable-gpu', '--window-size=1400,950'];
if (process.geteuid && process.geteuid() === 0) args.push('--no-sandbox');  // root has no sandbox
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', args,
                                         defaultViewport: { width: 1400, height: 950 } });

// The terminal's rows as text, trailing blanks removed.
const rows = (page) => page.$$eval('.xterm-rows > div', (divs) => divs.map((d) => d.textContent.replace(/\s+$/, '')));
async function waitForRow(page, pattern, timeout = 10000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const found = (await rows(page)).some((r) => pattern.test(r));
    if (found || Date.now() > deadline) return found;
    await new Promise((r) => setTimeout(r, 50));
  }
}
async function openPage(at = url) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  await page.goto(at);
  await page.waitForSelector('.xterm-rows');
  await waitForRow(page, /^NUMERO DE AREAS$/);
  await page.focus('.xterm-helper-textarea');
  return page;
}
// Types text as keys; \r is Enter, \x1b Esc (only after an entry was typed), \x7f Backspace, \x03
// Ctrl-C, \x1a Ctrl-Z. After an Esc the next key waits until the program has taken the Esc alone (the
// entry's row is back to the bare prompt): typed at once, Esc and the next key would be one Alt key.
async function typeKeys(page, text) {
  for (const c of text) {
    if (c === '\r') await page.keyboard.press('Enter');
    else if (c === '\x1b') {  // after an entry has been typed: its row shows it first
      await waitForRow(page, /^\? ./);
      await page.keyboard.press('Escape');
      await waitForRow(page, /^\?$/);
      await new Promise((r) => setTimeout(r, 100));
    } else if (c === '\x7f') await page.keyboard.press('Backspace');
    else if (c === '\x03' || c === '\x1a') {
      await page.keyboard.down('Control');
      await page.keyboard.press(c === '\x03' ? 'c' : 'z');
      await page.keyboard.up('Control');
    } else await page.keyboard.type(c);
  }
}
// Ends the pause "Hit any key to return to system" with a key: keys typed while the pause settles
// are dropped, so a key is typed again until the run has ended. True once it has.
async function endThePause(page) {
  for (let tries = 0; tries < 10; ++tries) {
    await new Promise((r) => setTimeout(r, 500));
    await typeKeys(page, 'x');
    const ended = await page.waitForSelector('body[data-ended="yes"]', { timeout: 1500 }).then(() => true, () => false);
    if (ended) return true;
  }
  return false;
}

try {
  // The rectangle typed as keys: the six results on the screen, as the native program gives them.
  {
    const page = await openPage();
    check('the page is cross-origin isolated', await page.evaluate(() => self.crossOriginIsolated));
    await typeKeys(page, RECTANGLE.join('\r') + '\r');
    await waitForRow(page, /^IXY=/);
    const screen = await rows(page);
    const expected = resultLines(nativeTranscript(RECTANGLE));
    const shown = screen.filter((r) => /^(AREA=|X CENTROIDE|Y CENTROIDE|IX=|IY=|IXY=)/.test(r));
    check('the rectangle typed as keys shows the six results', JSON.stringify(shown) === JSON.stringify(expected.map((l) => l.trimEnd())),
          JSON.stringify(shown));
    const transcript = await page.evaluate(() => window.velmorasTranscript());
    check('Save transcript is the redirected program\'s transcript', transcript === nativeTranscript(RECTANGLE));
    const drawing = await page.$$eval('#drawing polygon, #drawing circle#centroid', (e) => e.map((x) => x.id));
    check('the drawing has the area and the centroid', drawing.includes('area-1') && drawing.includes('centroid'), drawing.join(' '));

    // Black is black: a blank part of the terminal's screen, in a screenshot.
    const box = await (await page.$('#terminal')).boundingBox();
    const png = await page.screenshot({ encoding: 'base64', clip: { x: box.x + box.width - 40, y: box.y + box.height - 40, width: 20, height: 20 } });
    const pixel = await page.evaluate(async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width; canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return Array.from(context.getImageData(5, 5, 1, 1).data);
    }, png);
    check('the terminal\'s background is black in a screenshot', pixel[0] === 0 && pixel[1] === 0 && pixel[2] === 0, pixel.join(','));
    await page.close();
  }

  // The line editor's keys: Esc clears the entry, Backspace takes the last character back.
  {
    const page = await openPage();
    // A character typed in UTF-8 and a control code that enters itself show their code page 437
    // glyphs (code 130, é; code 26, the arrow).
    await typeKeys(page, 'é\x1a');
    check('typed characters show their code page 437 glyphs', await waitForRow(page, /^\? é→$/),
          JSON.stringify((await rows(page)).slice(0, 4)));
    await typeKeys(page, '\x1b');
    await typeKeys(page, '7\x1b1\r45\x7f\r');
    const ok = await waitForRow(page, /^PESO DEL AREA 1/);
    const screen = await rows(page);
    check('Esc and Backspace edit the entry', ok && screen.includes('? 1') && screen.includes('? 4'), JSON.stringify(screen.slice(0, 8)));
    const transcript = await page.evaluate(() => window.velmorasTranscript());
    check('the transcript of an unfinished dialogue ends at the open question',
          transcript === nativeTranscript(['1', '4']).replace(/\r\nInput past end of file[^\r\n]*\r\n$/, ''));

    // Ctrl-C then a key ends the run, and the page offers to run again.
    await typeKeys(page, '\x03');
    const broke = await waitForRow(page, /\*Break\*/) && await waitForRow(page, /^Hit any key/);
    const again = await endThePause(page) && await page.$eval('#run-again', (b) => !b.hidden);
    check('Ctrl-C then a key ends the run and shows Run again', broke && again, JSON.stringify({ broke, again, screen: (await rows(page)).slice(6, 12) }));
    check('the transcript of a run broken off ends as the redirected program\'s does',
          await page.evaluate(() => window.velmorasTranscript()) === nativeTranscript(['1', '4'], '\x03'));
    const told = await page.$$eval('#drawing text.failure', (e) => e.map((x) => x.textContent).join(' '));
    check('the drawing of a run broken off tells its ending', told.includes('*Break*'), told);
    if (again) {
      await page.click('#run-again');
      check('Run again starts a new run', await waitForRow(page, /^NUMERO DE AREAS$/));
    }
    await page.close();
  }

  // Load answers: a file of two areas (LF line ends), typed into the program.
  {
    const page = await openPage();
    const folder = mkdtempSync(join(tmpdir(), 'velmoras-web-'));
    const file = join(folder, 'plate.txt');
    writeFileSync(file, PLATE_WITH_HOLE.join('\n') + '\n');
    // The page's size followed as a resize: a narrower window gives the program a narrower terminal.
    await page.setViewport({ width: 900, height: 700 });
    await new Promise((r) => setTimeout(r, 300));
    const columns = await page.evaluate(() => window.velmorasColumns());
    check('a narrower page gives a narrower terminal', columns > 20 && columns < 80, String(columns));
    const input = await page.$('#load');
    await input.uploadFile(file);
    await waitForRow(page, /^IXY=/);
    const shown = (await rows(page)).filter((r) => /^(AREA=|X CENTROIDE|Y CENTROIDE|IX=|IY=|IXY=)/.test(r));
    const expected = resultLines(nativeTranscript(PLATE_WITH_HOLE)).map((l) => l.trimEnd());
    check('Load answers of a two-area section gives its results', JSON.stringify(shown) === JSON.stringify(expected), JSON.stringify(shown));
    const drawing = await page.$$eval('#drawing polygon, #drawing circle#centroid', (e) => e.map((x) => x.id));
    check('the drawing has both areas\' polygons and the centroid',
          ['area-1', 'area-2', 'centroid'].every((id) => drawing.includes(id)), drawing.join(' '));
    await page.close();
  }

  // Without cross-origin isolation the page runs the build with Asyncify: the same dialogue, the
  // same results, the pause and Ctrl-C.
  {
    const page = await openPage(plainUrl);
    check('without the headers the page is not isolated', !(await page.evaluate(() => self.crossOriginIsolated)));
    await typeKeys(page, '7\x1b' + RECTANGLE.join('\r') + '\r');
    await waitForRow(page, /^IXY=/);
    const shown = (await rows(page)).filter((r) => /^(AREA=|X CENTROIDE|Y CENTROIDE|IX=|IY=|IXY=)/.test(r));
    const expected = resultLines(nativeTranscript(RECTANGLE)).map((l) => l.trimEnd());
    check('without isolation the rectangle typed as keys shows the six results',
          JSON.stringify(shown) === JSON.stringify(expected), JSON.stringify(shown));
    check('without isolation Save transcript is the redirected program\'s transcript',
          await page.evaluate(() => window.velmorasTranscript()) === nativeTranscript(RECTANGLE));
    await page.click('#run-again').catch(() => {});
    await page.close();
    const broken = await openPage(plainUrl);
    await typeKeys(broken, '1\r\x03');
    const paused = await waitForRow(broken, /^Hit any key/);
    check('without isolation Ctrl-C then a key ends the run', paused && await endThePause(broken) &&
          await broken.$eval('#run-again', (b) => !b.hidden));
    await broken.close();
  }
} finally {
  await browser.close();
  server.close();
  plainServer.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
