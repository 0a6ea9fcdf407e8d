// How many seeds play the same in both builds: the page's autoplay report beside the
// desktop build's (--headless --autoplay --battles N --jobs 1) for seeds A..B, and for
// each one that differs, the first battle and field that do.
//   node tests/web/compare_builds.js [--seeds 1:20] [--battles 3]   (make web and build first)
'use strict';
const path = require('node:path');
const {serve} = require('./serve.js');
const {launchBrowser, desktopReport, webReport} = require('./harness.js');

function flag(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

// The first place two rows differ, as "field: web vs desktop".
function firstDifference(web, native) {
  for (const key of Object.keys({...native, ...web})) {
    const a = JSON.stringify(web[key]), b = JSON.stringify(native[key]);
    if (a !== b) return `${key}: ${a} vs ${b}`;
  }
  return null;
}

(async () => {
  const root = path.resolve(__dirname, '..', '..');
  const [first, last] = flag('--seeds', '1:20').split(':').map(Number);
  const battles = Number(flag('--battles', '3'));
  const desktop = path.resolve(root, process.env.SF_DESKTOP || 'build/app/shieldfall');
  const server = await serve(path.resolve(root, process.env.SF_WEB_BUILD || 'build-web'), 0);
  const browser = await launchBrowser();
  const base = `http://127.0.0.1:${server.address().port}/`;
  let same = 0;
  try {
    for (let seed = first; seed <= last; ++seed) {
      const web = await webReport(browser, base, seed, battles);
      const native = desktopReport(desktop, seed, battles);
      const i = web.per_battle.findIndex((row, k) => JSON.stringify(row) !== JSON.stringify(native.per_battle[k]));
      if (i < 0) {
        ++same;
        console.log(`seed ${seed}: identical`);
      } else {
        console.log(`seed ${seed}: battle ${i} differs first (${firstDifference(web.per_battle[i], native.per_battle[i])})`);
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${same} of ${last - first + 1} seeds give identical reports (${battles} battles each)`);
})();
