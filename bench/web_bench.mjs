// The browser build's figures (make bench-web), each against its goal:
//   download: the site's files, in all and compressed with gzip (at most 8 MB and 3 MB)
//   start: from the page's load to the loading scene's first frame (at most 1.5 s), median of 5
//   simulation: the busy battle's time per frame in the page against the native combat_bench
//               of the same run (at most 1.5 x), median and 99th percentile
//   drawn frame: the work of each display frame (step and draw) in headless chromium at
//                540 x 960 during the level, median and 99th percentile; and the display
//                frames' spacing
// Figures from one run on a shared machine: read the ratios, not the milliseconds.
//
//   node bench/web_bench.mjs    (build-web and build/bin/combat_bench built first)

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';

import {launchBrowser, openPage} from '../tests/web/browser_session.mjs';
import {serve} from '../web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const site = process.env.GEARSIEGE_SITE || path.join(root, 'build-web');
const combatBench = process.env.GEARSIEGE_COMBAT_BENCH || path.join(root, 'build/bin/combat_bench');
const siteFiles = ['index.html', 'gearsiege.js', 'gearsiege.wasm', 'gearsiege.data', 'crypto-js.js',
                   'fonts/DejaVuSans.ttf', 'fonts/DejaVuSans-Bold.ttf'];
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};
const mb = bytes => (bytes / 1e6).toFixed(2) + ' MB';
const verdict = ok => (ok ? 'within the goal' : 'OVER THE GOAL');

function downloadSize() {
  let raw = 0, gzip = 0;
  const rows = [];
  for (const name of siteFiles) {
    const data = fs.readFileSync(path.join(site, name));
    const packed = zlib.gzipSync(data, {level: 9}).length;
    raw += data.length;
    gzip += packed;
    rows.push(`  ${name.padEnd(26)} ${mb(data.length).padStart(9)}  gzip ${mb(packed).padStart(9)}`);
  }
  console.log('download, file by file:\n' + rows.join('\n'));
  console.log(`download: ${mb(raw)} in all (goal 8 MB: ${verdict(raw <= 8e6)}), ` +
              `${mb(gzip)} with gzip (goal 3 MB: ${verdict(gzip <= 3e6)})`);
}

async function startTime(browser, url) {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const {page, context} = await openPage(browser, url, {width: 540, height: 960});
    times.push(await page.evaluate(() => window.gearsiege.timing.started));
    await context.close();
  }
  const median = percentile(times, 0.5);
  console.log(`start: page load to the loading scene's first frame ${median.toFixed(0)} ms median of 5 ` +
              `(${times.map(t => t.toFixed(0)).join(', ')}; goal 1500 ms: ${verdict(median <= 1500)})`);
}

function nativeBattle() {
  const run = spawnSync(combatBench, ['--benchmark_format=json'], {encoding: 'utf8'});
  if (run.status !== 0) throw new Error(`${combatBench} failed: ${run.stderr}`);
  const result = JSON.parse(run.stdout).benchmarks[0];
  return {median: result.median_ms, p99: result.p99_ms};
}

async function webBattle(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(url + 'bench/battle.html');
  await page.waitForFunction(() => window.battleResult, {timeout: 240000, polling: 500});
  const result = await page.evaluate(() => window.battleResult);
  await context.close();
  return result;
}

async function simulation(browser, url) {
  // One after the other in the same run, so that both see the same machine.
  const native = nativeBattle();
  const web = await webBattle(browser, url);
  const ratio = web.median / native.median;
  console.log(`simulation, busy battle (${web.enemies} enemies, ${web.weaponsInFlight} weapons in flight): ` +
              `page ${web.median.toFixed(3)} ms median, ${web.p99.toFixed(3)} ms 99th; native ` +
              `${native.median.toFixed(3)} ms median, ${native.p99.toFixed(3)} ms 99th; page / native ` +
              `${ratio.toFixed(2)} x median, ${(web.p99 / native.p99).toFixed(2)} x 99th ` +
              `(goal 1.5 x: ${verdict(ratio <= 1.5)})`);
}

async function drawnFrames(browser, url) {
  const {page, context} = await openPage(browser, url + '#autoplay', {width: 540, height: 960});
  // The autoplayer plays the level on the clock; frames are timed once the level is under way.
  await page.waitForFunction(() => JSON.parse(window.gearsiege.control('{"cmd":"state"}')).state.scene === 'level',
                             {timeout: 60000, polling: 200});
  await sleep(3000);
  await page.evaluate(() => {
    window.gearsiege.frameTimes();
    window.frameGaps = [];
    let last = 0;
    const tick = t => {
      if (last) window.frameGaps.push(t - last);
      last = t;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await sleep(15000);
  const work = await page.evaluate(() => window.gearsiege.frameTimes());
  const gaps = await page.evaluate(() => window.frameGaps);
  await context.close();
  console.log(`drawn frame at 540 x 960 (headless chromium, SwiftShader), ${work.length} frames of the ` +
              `autoplayed level: work ${percentile(work, 0.5).toFixed(2)} ms median, ` +
              `${percentile(work, 0.99).toFixed(2)} ms 99th; display frames ${percentile(gaps, 0.5).toFixed(2)} ms ` +
              `apart median, ${percentile(gaps, 0.99).toFixed(2)} ms 99th`);
}

const {server, url} = await serve(site, 0);
const launched = await launchBrowser();
if (launched.skip) {
  console.log(`SKIPPED: chromium cannot start here (${launched.skip})`);
  server.close();
  process.exit(0);
}
try {
  console.log('== browser build (figures of one run; other builds share this machine) ==');
  downloadSize();
  await startTime(launched.browser, url);
  await simulation(launched.browser, url);
  await drawnFrames(launched.browser, url);
} finally {
  await launched.browser.close();
  server.close();
}
