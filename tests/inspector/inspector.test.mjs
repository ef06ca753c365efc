// The inspector through a real browser: starts the player on the demo's content source with
// --inspect, drives the page in headless Chromium and checks what a developer would look at.
// Run: node inspector.test.mjs --player PATH --demo DIR --out DIR
// Exits 77 (skipped) only when the browser cannot start.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const arg = (name) => {
  const i = process.argv.indexOf(name);
  if (i < 0 || i + 1 >= process.argv.length) throw new Error('missing ' + name);
  return process.argv[i + 1];
};
const playerPath = arg('--player'), demo = arg('--demo'), out = arg('--out');
fs.mkdirSync(out, { recursive: true });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'brix-inspect-test-'));

let passed = 0, failed = 0;
async function check(name, fn) {
  try {
    await fn();
    passed++;
    console.log('ok   ' + name);
  } catch (e) {
    failed++;
    console.log('FAIL ' + name + ': ' + (e && e.message ? e.message : e));
  }
}
function assert(cond, why) { if (!cond) throw new Error(why); }

function findChromium() {
  if (process.env.BRIX_CHROMIUM) return process.env.BRIX_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':'))
    for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  return null;
}

// A raw request, so the Host header can be anything.
function rawGet(port, urlPath, headers) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: urlPath, headers }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end();
  });
}

// The player, until it prints the inspector's address.
function startPlayer() {
  const env = { ...process.env, XDG_CACHE_HOME: path.join(scratch, 'cache') };
  const args = ['--package', demo, '--data', path.join(scratch, 'data'), '--headless', '--inspect', '0',
    '--fps', '30', '--seconds', '600'];
  const player = spawn(playerPath, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  const address = new Promise((resolve, reject) => {
    player.stderr.on('data', (d) => {
      stderr += d.toString();
      const m = /inspector at (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+))/.exec(stderr);
      if (m) resolve({ url: m[1], port: Number(m[2]), token: m[3] });
    });
    player.on('exit', (code) => reject(new Error('the player ended (' + code + ') before serving:\n' + stderr)));
    setTimeout(() => reject(new Error('no inspector address within 60 s:\n' + stderr)), 60000).unref();
  });
  return { player, address, stderr: () => stderr };
}

const { player, address, stderr } = startPlayer();
let endedEarly = false;
let browser;
try {
  const where = await address;

  await check('a request without the token is refused', async () => {
    assert((await rawGet(where.port, '/api/tree', {})) === 403, 'answered without the token');
    assert((await rawGet(where.port, '/api/tree?token=' + '0'.repeat(where.token.length), {})) === 403,
      'answered a wrong token');
  });
  await check('a request with a foreign Host header is refused', async () => {
    const status = await rawGet(where.port, '/api/tree?token=' + where.token, { Host: 'rebound.example:' + where.port });
    assert(status === 403, 'answered ' + status);
  });

  const executablePath = findChromium();
  try {
    if (!executablePath) throw new Error('no chromium on PATH (set BRIX_CHROMIUM)');
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--user-data-dir=' + path.join(scratch, 'browser')];
    // Chromium will not start as root with its sandbox; users' runs keep it.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({ executablePath, headless: true, args, defaultViewport: { width: 1400, height: 1000 } });
  } catch (e) {
    console.log('SKIP: the browser cannot start: ' + e.message);
    process.exitCode = 77;
    throw null;
  }
  const page = await browser.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(where.url);

  // The tree is drawn again every second: a row is found and clicked in one step in the page.
  const clickRow = async (name) => {
    const clicked = await page.evaluate((n) => {
      const row = [...document.querySelectorAll('#tree .node')].find((r) => r.querySelector('.name').textContent === n);
      if (row) row.click();
      return !!row;
    }, name);
    assert(clicked, 'no row ' + name + ' in the tree');
  };

  const waitText = (selector, text, timeout = 30000) =>
    page.waitForFunction((s, t) => [...document.querySelectorAll(s)].some((e) => e.textContent.includes(t)),
      { timeout }, selector, text);

  await check('the tree shows the demo\'s screens', async () => {
    for (const name of ['Hello', 'Lists', 'Effects']) await waitText('#tree .node .name', name);
  });

  await check('selecting the list shows its fields', async () => {
    await page.type('#search', 'DynamicScrollView');
    await waitText('#tree .node .name', 'VList');
    await clickRow('VList');
    await page.waitForSelector('#object .component[data-kind="DynamicScrollView"] .field', { timeout: 30000 });
    const fields = await page.$$eval('#object .component[data-kind="DynamicScrollView"] .field .name', (es) => es.map((e) => e.textContent));
    assert(fields.length >= 3, 'fields: ' + fields.join(', '));
    await page.$eval('#search', (e) => { e.value = ''; e.dispatchEvent(new Event('input')); });
  });

  // The pixels of the selected object's rectangle in a fresh picture of the frame.
  const pictureOfSelection = async () => {
    const before = await page.$eval('#picture', (c) => c.dataset.taken || '');
    await page.click('#picture-button');
    await page.waitForFunction((b) => (document.getElementById('picture').dataset.taken || '') !== b, { timeout: 30000 }, before);
    return page.evaluate(async () => {
      const res = await fetch('/api/picture?id=' + document.querySelector('#tree .node.selected').dataset.id,
        { headers: { 'X-Brix-Token': new URLSearchParams(location.search).get('token') } });
      const [x, y, w, h] = res.headers.get('X-Brix-Rect').split(',').map(Number);
      const img = await createImageBitmap(await res.blob());
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return { rect: [x, y, w, h], pixels: Array.from(g.getImageData(x, y, w, h).data) };
    });
  };

  await check('changing a label\'s text changes the next picture', async () => {
    await page.waitForFunction(() => Number(document.getElementById('frame-count').textContent) > 90, { timeout: 30000 });
    await page.type('#search', 'Title');
    await waitText('#tree .node .name', 'Title');
    await clickRow('Title');
    await waitText('#object b', 'Title');
    const input = 'input[data-field="TextLabel.text"]';
    await page.waitForSelector(input, { timeout: 30000 });
    const first = await pictureOfSelection();
    assert(first.rect[2] > 0 && first.rect[3] > 0, 'no rectangle for the label');
    // Focused first: the panel does not redraw under a field being typed into.
    await page.focus(input);
    await page.$eval(input, (e) => { e.value = ''; });
    await page.type(input, 'Inspected!');
    await page.keyboard.press('Enter');
    await waitText('#status', 'set TextLabel.text').catch(async () => {
      throw new Error('the edit was not applied; the page says: ' + (await page.$eval('#status', (e) => e.textContent)));
    });
    await page.$eval('#search', (e) => { e.value = ''; e.dispatchEvent(new Event('input')); });
    const value = await page.$eval(input, (e) => e.value);
    assert(value === 'Inspected!', 'the field reads ' + value);
    const second = await pictureOfSelection();
    let differ = 0;
    for (let i = 0; i < first.pixels.length; i += 4)
      if (Math.abs(first.pixels[i] - second.pixels[i]) + Math.abs(first.pixels[i + 1] - second.pixels[i + 1]) > 60) differ++;
    assert(differ > 50, 'only ' + differ + ' pixels of the label changed');
  });

  await check('the console evaluates an expression', async () => {
    await page.type('#console-input', '1 + 1');
    await page.keyboard.press('Enter');
    await waitText('#console-out .entry .result', '2');
  });
  await check('the console shows a script error with its traceback', async () => {
    await page.type('#console-input', 'error("inspector boom")');
    await page.keyboard.press('Enter');
    await waitText('#console-out .entry .error', 'inspector boom');
    await waitText('#console-out .entry .error', 'stack traceback');
  });
  await check('print output is captured', async () => {
    await page.type('#console-input', 'print("from the console", 42)');
    await page.keyboard.press('Enter');
    await waitText('#console-out .entry .output', 'from the console\t42');
  });

  await check('the log shows the demo\'s lines and filters them', async () => {
    await waitText('#log .log-line', '[demo]');
    await page.type('#log-search', '[demo]');
    const lines = await page.$$eval('#log .log-line', (es) => es.map((e) => e.textContent));
    assert(lines.length > 0 && lines.every((l) => l.includes('[demo]')), 'the search left ' + lines.length + ' lines');
    await page.$eval('#log-search', (e) => { e.value = ''; e.dispatchEvent(new Event('input')); });
  });

  await check('the plots draw', async () => {
    await page.waitForFunction(() => Number(document.getElementById('plot-times').dataset.points || 0) > 20, { timeout: 30000 });
    const inked = await page.$eval('#plot-times', (c) => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i]) n++;
      return n;
    });
    assert(inked > 200, 'the frame-time plot has ' + inked + ' pixels');
  });

  await check('the page raised no script error', async () => {
    assert(pageErrors.length === 0, pageErrors.join('; '));
  });

  // The picture for the guide: the list selected and its frame beside it.
  await clickRow('VList');
  await waitText('#object b', 'VList');
  const taken = await page.$eval('#picture', (c) => c.dataset.taken || '');
  await page.click('#picture-button');
  await page.waitForFunction((b) => (document.getElementById('picture').dataset.taken || '') !== b, { timeout: 30000 }, taken);
  await page.screenshot({ path: path.join(out, 'inspector.png') });
} catch (e) {
  if (e !== null) {
    failed++;
    console.log('FAIL ' + (e && e.stack ? e.stack : e));
  }
} finally {
  if (browser) await browser.close();
  endedEarly = player.exitCode !== null || player.signalCode !== null;
  if (player.exitCode === null) {
    const ended = new Promise((r) => player.once('exit', r));
    player.kill('SIGTERM');
    const late = setTimeout(() => player.kill('SIGKILL'), 10000);
    await ended;
    clearTimeout(late);
  }
  fs.rmSync(scratch, { recursive: true, force: true });
}
if (process.exitCode !== 77) {
  // What the player said, for a failure that is the player's: a report, an exit, a stall.
  if (failed) {
    const how = endedEarly ? `ended by itself (${player.exitCode ?? player.signalCode})` : 'was still running';
    console.log(`the player ${how}; the end of what it printed:\n` + stderr().slice(-4000));
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}
