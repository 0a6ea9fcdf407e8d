// What the browser test and the cross-build comparison share: the system's Chromium with
// SwiftShader's WebGL 2, and the same-seed autoplay reports of both builds.
'use strict';
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {chromium} = require('playwright-core');

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch (e) { /* next */ }
    }
  }
  throw new Error('no chromium on PATH (scripts/setup-web installs it)');
}

function launchBrowser() {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
  // Chromium's sandbox refuses to start as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({executablePath: findChromium(), args});
}

// The desktop build's report of the same run, from empty player data.
function desktopReport(desktop, seed, battles) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'shieldfall-web-test-'));
  try {
    const report = path.join(dir, 'report.json');
    fs.mkdirSync(path.join(dir, 'data'));
    childProcess.execFileSync(desktop, ['--headless', '--autoplay', '--seed', String(seed), '--battles', String(battles), '--jobs', '1',
                                        '--data-dir', path.join(dir, 'data'), '--report', report],
                              {stdio: 'ignore', env: {...process.env, ALSOFT_DRIVERS: 'null'}});
    return JSON.parse(fs.readFileSync(report, 'utf8'));
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// The page's report of the same run (?autoplay), in a fresh browser context.
async function webReport(browser, base, seed, battles) {
  const context = await browser.newContext();
  try {
    const p = await context.newPage();
    await p.goto(`${base}?autoplay&seed=${seed}&battles=${battles}`);
    await p.waitForFunction(() => window.Module && Module.sfAutoplay && Module.sfAutoplay.done, null, {timeout: 600000, polling: 250});
    const r = await p.evaluate(() => Module.sfAutoplay);
    assert.strictEqual(r.rc, 0, 'the page\'s autoplay run failed');
    return JSON.parse(r.report);
  } finally {
    await context.close();
  }
}

module.exports = {launchBrowser, desktopReport, webReport};
