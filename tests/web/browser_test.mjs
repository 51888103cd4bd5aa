// The browser build in a real browser: Debian's chromium, headless, with WebGL 2
// on its software rasteriser, driven by puppeteer-core (web/package-lock.json).
//
//   node --test tests/web/       (make test-web; the site must be built: make web)
//
// Each page plays the four-step tutorial with real pointer events on the canvas
// (touches as a phone, a mouse as a desktop), reads the game through the control
// bridge, reloads and finds its saves. One page holds a frame still through the
// bridge and compares it with the native build's offscreen picture of the same
// frame. Any console error, page error or WebGL error fails the test.
//
// GEARSIEGE_SITE (build-web), GEARSIEGE_NATIVE (build/bin/gearsiege),
// GEARSIEGE_CHROMIUM (/usr/bin/chromium) and GEARSIEGE_WEB_OUT (build-web-test:
// screenshots and the comparison's pictures) can be set.

import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {comparePictures, launchBrowser, openPage} from './browser_session.mjs';
import {serve} from '../../web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.GEARSIEGE_SITE || path.join(root, 'build-web');
const native = process.env.GEARSIEGE_NATIVE || path.join(root, 'build/bin/gearsiege');
const out = process.env.GEARSIEGE_WEB_OUT || path.join(root, 'build-web-test');
fs.mkdirSync(out, {recursive: true});

// The largest differences allowed between the page's frame and the native one:
// the browser draws the glyphs (the same faces, its own rasteriser) and decodes
// the pictures (through an unpremultiplied canvas), and SwiftShader and llvmpipe
// round their samples each their own way.
export const kMaxMeanDifference = 3.0;      // per channel, of 255, over the whole frame
export const kMaxDifferentPixels = 0.02;    // share of pixels off by more than 64 in a channel

let browser = null;
let server = null;
let baseUrl = '';
let skipReason = '';

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `${site}/index.html is missing: run make web`);
  ({server, url: baseUrl} = await serve(site, 0));
  const launched = await launchBrowser();
  if (launched.skip) {
    skipReason = launched.skip;
    console.log(`SKIPPED: the browser tests: chromium cannot start here (${skipReason})`);
  }
  browser = launched.browser;
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

const ask = (page, request) => page.evaluate(line => JSON.parse(window.gearsiege.control(line)), JSON.stringify(request));
const state = async page => (await ask(page, {cmd: 'state'})).state;
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function waitFor(page, what, check, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  let last = null;
  while (Date.now() < end) {
    last = await state(page);
    if (check(last)) return last;
    await sleep(50);
  }
  assert.fail(`waited ${seconds} s for ${what}; the game is at ${JSON.stringify({scene: last && last.scene,
    tutorial: last && last.tutorial, phase: last && last.flow && last.flow.phase})}`);
}

async function locate(page, name) {
  const at = await page.evaluate(n => window.gearsiege.locate(n), name);
  assert.ok(at.ok, `${name}: ${at.error}`);
  return {x: at.cssX, y: at.cssY};
}

// Real input on the canvas: a touchscreen's fingers or a mouse.
function pointerOf(page, touch) {
  return {
    async tap(p) {
      if (touch) {
        await page.touchscreen.tap(p.x, p.y);
      } else {
        await page.mouse.click(p.x, p.y, {delay: 30});
      }
    },
    async drag(from, to) {
      const steps = 12;
      if (touch) await page.touchscreen.touchStart(from.x, from.y);
      else {
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
      }
      for (let i = 1; i <= steps; ++i) {
        const x = from.x + (to.x - from.x) * i / steps, y = from.y + (to.y - from.y) * i / steps;
        if (touch) await page.touchscreen.touchMove(x, y);
        else await page.mouse.move(x, y);
        await sleep(20);
      }
      await sleep(60);
      if (touch) await page.touchscreen.touchEnd();
      else await page.mouse.up();
    },
  };
}

async function playTutorial(page, touch) {
  const pointer = pointerOf(page, touch);
  let s = await waitFor(page, 'the tutorial\'s first hint', s => s.scene === 'level' && s.tutorial && s.tutorial.step === 1);
  assert.equal(s.coin, 100);

  await pointer.tap(await locate(page, 'buy'));
  s = await waitFor(page, 'the bought gear', s => s.tutorial.step === 2 && s.board.bottom[0].gear);
  assert.equal(s.coin, 90);
  await sleep(700);  // the gear settles in its slot

  await pointer.drag(await locate(page, 'bottom:0'), await locate(page, 'cell:13'));
  s = await waitFor(page, 'the moved gear', s => s.tutorial.step === 3);
  assert.equal(s.board.cells[13].gear.value, 1);

  await pointer.tap(await locate(page, 'buy'));
  s = await waitFor(page, 'the second gear', s => s.tutorial.step === 4 && s.board.bottom[0].gear);
  assert.equal(s.coin, 70);
  await sleep(700);

  await pointer.drag(await locate(page, 'bottom:0'), await locate(page, 'cell:13'));
  s = await waitFor(page, 'the merge', s => s.tutorial.finished);
  assert.equal(s.board.cells[13].gear.value, 2);
  assert.equal(s.flow.phase, 'wave');
  return s;
}

async function checkSavesAfterReload(page) {
  const stored = await page.evaluate(() => Object.fromEntries(
      Object.keys(localStorage).filter(k => k.startsWith('gearsiege:')).map(k => [k, localStorage.getItem(k)])));
  const encrypt = text => page.evaluate(t => window.gearsiege.encrypt(t), text);
  // The same stored texts as the native build's file.
  assert.equal(stored['gearsiege:IsTutorialFinished'], await encrypt('true'));
  assert.equal(stored['gearsiege:Coin'], await encrypt('70'));
  assert.equal(stored['gearsiege:Coin'], 'Vev/OdGJmHk=');

  await page.reload();
  assert.ok(await page.evaluate(() => window.gearsiege.ready), 'the game did not start again');
  const s = await waitFor(page, 'the level after the reload', s => s.scene === 'level' && s.tutorial && s.flow);
  assert.equal(s.tutorial.finished, true, 'the tutorial flag was not kept');
  assert.equal(s.tutorial.step, 0);
  assert.equal(s.coin, 100, 'coins below 100 are raised to 100 on loading');
  assert.equal(s.flow.phase, 'wave');
}

describe('the browser build', () => {
  const views = [
    {name: 'phone', touch: true, viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true}},
    {name: 'desktop', touch: false, viewport: {width: 540, height: 960, deviceScaleFactor: 1}},
  ];
  for (const view of views) {
    test(`plays the tutorial and keeps its saves (${view.name}, ${view.touch ? 'touch' : 'mouse'})`, async t => {
      if (skipReason) return t.skip(skipReason);
      const {page, context, problems} = await openPage(browser, baseUrl, view.viewport);
      try {
        const canvas = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
        const ratio = Math.min(view.viewport.deviceScaleFactor, 2);
        assert.deepEqual(canvas, [view.viewport.width * ratio, view.viewport.height * ratio], 'the canvas fills the page');
        await playTutorial(page, view.touch);
        // The first tap started the sound, and the game's clips went to Web Audio.
        const sound = await page.evaluate(() => ({state: Module.gearsiegeAudio.context && Module.gearsiegeAudio.context.state,
                                                  clips: Module.gearsiegeAudio.buffers ? Module.gearsiegeAudio.buffers.size : 0}));
        assert.equal(sound.state, 'running');
        assert.ok(sound.clips >= 2, `only ${sound.clips} clips were played`);
        await page.screenshot({path: path.join(out, `${view.name}.png`)});
        await checkSavesAfterReload(page);
        await sleep(500);
        await page.screenshot({path: path.join(out, `${view.name}-reloaded.png`)});
        assert.deepEqual(problems, [], 'the page reported errors');
      } finally {
        await context.close();
      }
    });
  }

  test('stores the shared table of cipher vectors as the native build does', async t => {
    if (skipReason) return t.skip(skipReason);
    const table = JSON.parse(fs.readFileSync(path.join(root, 'tests/framework/saved_value_vectors.json'), 'utf8'));
    const {page, context, problems} = await openPage(browser, baseUrl, {width: 540, height: 960}, '#control');
    try {
      for (const row of table.vectors) {
        assert.equal(await page.evaluate(t => window.gearsiege.encrypt(t), row.plain), row.stored, row.plain);
        assert.equal(await page.evaluate(t => window.gearsiege.decrypt(t), row.stored), row.plain, row.stored);
      }
      // Damaged texts are refused as the native build refuses them.
      for (const damaged of ['abc', 'UXzBiciAZU8', 'AAAAAAAAAAA=', 'UXzBiciAZU9='])
        assert.match(await page.evaluate(t => window.gearsiege.decrypt(t), damaged), /^!/, damaged);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('a hidden page does not run, and a stall is not a leap', async t => {
    if (skipReason) return t.skip(skipReason);
    const {page, context, problems} = await openPage(browser, baseUrl, {width: 540, height: 960});
    try {
      await waitFor(page, 'the level', s => s.scene === 'level' && s.flow);
      // A stalled page (as one whose tab comes back): its next frame runs at most the capped delta.
      const beforeStall = (await state(page)).time;
      await page.evaluate(() => { const end = performance.now() + 3000; while (performance.now() < end); });
      await sleep(100);
      const afterStall = (await state(page)).time;
      assert.ok(afterStall - beforeStall < 0.6, `3 s of stall moved the game ${afterStall - beforeStall} s`);
      assert.ok(afterStall > beforeStall, 'the game goes on after the stall');
      // A frozen page, hidden as a background tab is: no frames, no game time.
      const cdp = await page.createCDPSession();
      await cdp.send('Page.setWebLifecycleState', {state: 'frozen'});
      await sleep(1500);
      await cdp.send('Page.setWebLifecycleState', {state: 'active'});
      const hidden = (await state(page)).time;
      await sleep(1500);
      if (await page.evaluate(() => document.visibilityState === 'hidden'))
        assert.ok((await state(page)).time - hidden < 0.1, 'a hidden page ran');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('reports a damaged saved value and goes on, as the native build does', async t => {
    if (skipReason) return t.skip(skipReason);
    // Not Base64: the game controller's loading step ends at the error the engine catches.
    const {page, context, problems} = await openPage(browser, baseUrl, {width: 540, height: 960}, '',
                                                     {'gearsiege:Coin': 'not a stored text', 'gearsiege:IsTutorialFinished': 'Buu6uwLhgtQ='});
    try {
      const s = await waitFor(page, 'the level', s => s.scene === 'level' && s.flow && s.tutorial);
      assert.equal(s.tutorial.finished, true, 'the values after the damaged one are still read');
      await sleep(500);
      assert.ok((await state(page)).time > s.time, 'the game goes on');
      assert.ok(problems.length >= 1, 'the damaged value was not reported');
      for (const p of problems) assert.match(p, /not Base64/, p);
    } finally {
      await context.close();
    }
  });

  test('draws the frame the native build draws (#control, 540 x 960)', async t => {
    if (skipReason) return t.skip(skipReason);
    assert.ok(fs.existsSync(native), `${native} is missing: the native build makes it`);
    // The same requests to both: the loading scene and the level's first seconds.
    const requests = [{cmd: 'step', frames: 420}];
    const nativeShot = path.join(out, 'frame-native.png');
    const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'gearsiege-web-'));
    const lines = [...requests, {cmd: 'screenshot', file: nativeShot}, {cmd: 'quit'}].map(r => JSON.stringify(r)).join('\n');
    const run = spawnSync(native, ['control', '--data-dir', dataDir, '--size', '540x960'], {input: lines + '\n', encoding: 'utf8'});
    fs.rmSync(dataDir, {recursive: true, force: true});
    assert.equal(run.status, 0, run.stderr);
    assert.ok(fs.existsSync(nativeShot), run.stdout);

    const {page, context, problems} = await openPage(browser, baseUrl, {width: 540, height: 960}, '#control');
    try {
      for (const r of requests) assert.ok((await ask(page, r)).ok);
      const answer = await ask(page, {cmd: 'screenshot', file: '/frame.png'});
      assert.ok(answer.ok, answer.error);
      // The picture's bytes cross as Base64, built a slice at a time: spreading a whole
      // frame's PNG into one call runs out of stack once the scenery is detailed.
      const png = await page.evaluate(() => {
        const bytes = window.Module.FS.readFile('/frame.png');
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
      });
      const webShot = path.join(out, 'frame-web.png');
      fs.writeFileSync(webShot, Buffer.from(png, 'base64'));
      const result = await comparePictures(page, webShot, nativeShot, path.join(out, 'frame-difference.png'));
      console.log(`frame against the native build: mean difference ${result.mean.toFixed(2)} of 255, ` +
                  `${(100 * result.different).toFixed(2)} % of pixels off by more than 64`);
      assert.deepEqual([result.width, result.height], [540, 960]);
      assert.ok(result.mean <= kMaxMeanDifference, `mean difference ${result.mean}`);
      assert.ok(result.different <= kMaxDifferentPixels, `${result.different} of the pixels differ`);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
