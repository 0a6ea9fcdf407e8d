// The browser build in the system's headless Chromium (SwiftShader's WebGL 2), at a phone's
// size with touch: the main menu, a saved setting read back after a reload, PLAY and a
// throw by real touch events, and the scripted player's run in the page beside the
// desktop build's report of the same flags. Figures (download size, time to the main
// menu, frame time) are printed, not asserted.
//   SF_WEB_BUILD   the browser build folder (default build-web)
//   SF_DESKTOP     the desktop executable (default build/app/shieldfall)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {serve} = require('./serve.js');
const {launchBrowser, desktopReport, webReport} = require('./harness.js');

const root = path.resolve(__dirname, '..', '..');
const webBuild = path.resolve(root, process.env.SF_WEB_BUILD || 'build-web');
const desktop = path.resolve(root, process.env.SF_DESKTOP || 'build/app/shieldfall');
const outDir = path.join(webBuild, 'test-output');

// A phone: 1080 x 2400 device pixels at a device pixel ratio of 3, touch.
const kPhone = {viewport: {width: 360, height: 800}, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const kScreen = {width: 1080, height: 2400};  // the game's design screen

let server, browser, base;

test.before(async () => {
  fs.mkdirSync(outDir, {recursive: true});
  server = await serve(webBuild, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// ---- the page ----

const state = (page) => page.evaluate(() => JSON.parse(Module.ccall('sf_battle_state', 'string', [], [])));

async function waitForState(page, what, predicate, timeout = 30000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await state(page);
    if (predicate(last)) return last;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
}

async function openGame(page, query = '') {
  await page.goto(base + query);
  await page.waitForFunction(() => window.Module && (Module.sfStatusText === 'running' || /fail|crash|no renderer|bad/.test(Module.sfStatusText)),
                             null, {timeout: 60000});
  const status = await page.evaluate(() => Module.sfStatusText);
  assert.strictEqual(status, 'running', `the page says "${status}"`);
}

// Screen pixels (origin bottom-left) to the page's CSS pixels: the canvas fills the
// viewport and the game letterboxes its screen into it.
function toPage(x, y) {
  const {width, height} = kPhone.viewport;
  const scale = Math.min(width / kScreen.width, height / kScreen.height);
  return {x: (width - kScreen.width * scale) / 2 + x * scale, y: (height - kScreen.height * scale) / 2 + (kScreen.height - y) * scale};
}

const centre = (r) => toPage(r.x + r.width / 2, r.y + r.height / 2);

// Real touch events, as a finger on the screen makes them.
async function touchTap(cdp, page, p) {
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: p.x, y: p.y}]});
  await page.waitForTimeout(60);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
}

async function touchDrag(cdp, page, from, to, steps = 8) {
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: from.x, y: from.y}]});
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(40);
    const t = i / steps;
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [{x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t}]});
  }
  await page.waitForTimeout(40);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
}

function pngSize(file) {
  const b = fs.readFileSync(file);
  return {width: b.readUInt32BE(16), height: b.readUInt32BE(20)};
}

// ---- the tests: one phone, one page, in order ----

let phone, page, cdp;

test('the page opens at phone size to the main menu', async (t) => {
  phone = await browser.newContext(kPhone);
  page = await phone.newPage();
  page.on('pageerror', (e) => t.diagnostic(`page error: ${e.message}`));
  cdp = await phone.newCDPSession(page);
  await openGame(page);
  const s = await waitForState(page, 'the main menu', (s) => s.mainMenu && s.buttons.play && s.buttons.play.interactable);
  const ms = await page.evaluate(() => performance.now());
  t.diagnostic(`navigation to main menu: ${Math.round(ms)} ms`);
  assert.deepStrictEqual(s.screen, kScreen);
  await page.waitForTimeout(500);  // the menu's fade
  const shot = path.join(outDir, 'main-menu.png');
  await page.screenshot({path: shot});
  assert.deepStrictEqual(pngSize(shot), {width: 1080, height: 2400});
  let gz = 0;
  for (const f of ['index.html', 'shieldfall.js', 'shieldfall.wasm', 'shieldfall.data'])
    gz += zlib.gzipSync(fs.readFileSync(path.join(webBuild, f)), {level: 9}).length;
  t.diagnostic(`download (html, js, wasm, data) gzip'd: ${(gz / 1048576).toFixed(2)} MiB`);
});

test('a setting changed by touch is saved and read back after a reload', async () => {
  let s = await state(page);
  await touchTap(cdp, page, centre(s.buttons.settings));
  s = await waitForState(page, 'the settings panel', (s) => s.buttons.vibration && s.buttons.vibration.interactable);
  const before = s.vibration;
  const stored = await page.evaluate(() => (Module.sfPersist ? Module.sfPersist.done : 0));
  await touchTap(cdp, page, centre(s.buttons.vibration));
  await waitForState(page, 'the vibration setting to flip', (s) => s.vibration === !before);
  await page.waitForFunction((n) => Module.sfPersist && Module.sfPersist.done > n && !Module.sfPersist.busy, stored, {timeout: 10000});
  await openGame(page);
  s = await waitForState(page, 'the main menu after the reload', (s) => s.mainMenu);
  assert.strictEqual(s.vibration, !before, 'the saved setting came back after the reload');
});

test('PLAY by touch starts the battle; a drag and release throws a capsule', async () => {
  let s = await waitForState(page, 'PLAY', (s) => s.mainMenu && s.buttons.play && s.buttons.play.interactable);
  await touchTap(cdp, page, centre(s.buttons.play));
  s = await waitForState(page, 'the battle', (s) => !s.mainMenu);
  assert.strictEqual(s.throws.player, 0);
  // Pull back below the catapult and let go, as a player aims; again while it reloads.
  for (let attempt = 0; attempt < 10 && s.throws.player === 0; ++attempt) {
    await touchDrag(cdp, page, toPage(540, 500), toPage(560, 800));
    try {
      s = await waitForState(page, 'a throw', (s) => s.throws.player > 0, 2000);
    } catch (e) { /* the catapult was not ready: pull again */ }
  }
  assert.ok(s.throws.player >= 1, `no capsule thrown: ${JSON.stringify(s.throws)}`);
});

test('the page\'s frame meter during the battle', async (t) => {
  await page.waitForTimeout(5000);
  const m = await page.evaluate(() => JSON.parse(Module.ccall('sf_frame_times', 'string', [], [])));
  assert.ok(m.frames > 0);
  t.diagnostic(`battle, last ${m.frames} frames (SwiftShader): frame median ${m.frame.median_ms.toFixed(1)} ms ` +
               `(90th ${m.frame.p90_ms.toFixed(1)}), tick median ${m.tick.median_ms.toFixed(1)} ms (90th ${m.tick.p90_ms.toFixed(1)})`);
});

test('autoplay in the page plays the desktop run\'s battles', async (t) => {
  const web = await webReport(browser, base, 1, 3);
  const native = desktopReport(desktop, 1, 3);
  assert.strictEqual(web.battles, 3);
  assert.strictEqual(web.per_battle.length, 3);
  for (const row of web.per_battle) {
    assert.ok(row.frames > 0 && row.player_throws > 0, `battle ${row.battle} was not played: ${JSON.stringify(row)}`);
    assert.ok(row.winner === 'player' || row.winner === 'ai', `battle ${row.battle} has no winner`);
  }
  let same = 0;
  web.per_battle.forEach((row, i) => {
    if (JSON.stringify(row) === JSON.stringify(native.per_battle[i])) ++same;
    else t.diagnostic(`battle ${i} differs: web ${JSON.stringify(row)} desktop ${JSON.stringify(native.per_battle[i])}`);
  });
  t.diagnostic(`autoplay --seed 1 --battles 3: ${same} of 3 rows identical to the desktop build's`);
});
