// Starting Debian's chromium for the browser tests and benchmarks, opening the
// game's page with every console and page error caught, and comparing pictures.
import fs from 'node:fs';
import {createRequire} from 'node:module';

// The pinned packages live in web/node_modules (scripts/setup.sh web installs them).
const require = createRequire(new URL('../../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const chromium = process.env.GEARSIEGE_CHROMIUM || '/usr/bin/chromium';

// WebGL 2 on the software rasteriser: no GPU is needed.
export const kChromiumArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
                              '--no-first-run', '--disable-background-networking', '--autoplay-policy=no-user-gesture-required'];

// {browser} or, only where chromium truly cannot start, {skip: why}.
export async function launchBrowser() {
  if (!fs.existsSync(chromium)) throw new Error(`${chromium} is missing: run scripts/setup.sh web`);
  const args = [...kChromiumArgs];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  try {
    // A slow frame on a loaded machine is not a hang: long calls are given time.
    return {browser: await puppeteer.launch({executablePath: chromium, headless: true, args, protocolTimeout: 600000})};
  } catch (e) {
    const why = String(e.message || e).split('\n')[0];
    // A browser that is there but cannot start (no shared memory, a kernel that refuses its processes).
    if (/Failed to launch|Timed out|crashed|error while loading shared libraries/i.test(String(e.message || e)))
      return {skip: why};
    throw e;
  }
}

// A fresh context (its own storage) with the game's page loaded and started.
// `problems` collects console errors, page errors and WebGL errors.
// `stored`: localStorage keys set before the page's first script runs.
export async function openPage(browser, baseUrl, viewport, hash = '', stored = null) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (stored) {
    await page.evaluateOnNewDocument(values => {
      if (!sessionStorage.getItem('seeded')) {
        for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
        sessionStorage.setItem('seeded', '1');
      }
    }, stored);
  }
  const problems = [];
  page.on('console', m => {
    const text = m.text();
    if (m.type() === 'error' || /GL_INVALID|WebGL: /.test(text)) problems.push(`${m.type()}: ${text}`);
  });
  page.on('pageerror', e => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', r => problems.push(`request failed: ${r.url()}`));
  await page.setViewport(viewport);
  await page.goto(baseUrl + hash);
  const started = await page.evaluate(() => window.gearsiege.ready);
  if (!started) throw new Error(`the game did not start: ${problems.join('; ')}`);
  return {page, context, problems};
}

// Compares two PNG files inside the page (the browser decodes them): the mean
// difference per channel and the share of pixels off by more than 64 in some
// channel; writes a picture of the differences.
export async function comparePictures(page, fileA, fileB, differenceFile) {
  const a = fs.readFileSync(fileA).toString('base64'), b = fs.readFileSync(fileB).toString('base64');
  const result = await page.evaluate(async (a, b) => {
    const load = async data => {
      const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob(),
                                            {premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
      const canvas = new OffscreenCanvas(image.width, image.height);
      const c = canvas.getContext('2d');
      c.drawImage(image, 0, 0);
      return {w: image.width, h: image.height, data: c.getImageData(0, 0, image.width, image.height).data};
    };
    const [x, y] = [await load(a), await load(b)];
    if (x.w !== y.w || x.h !== y.h) return {width: x.w, height: x.h, mean: 255, different: 1, png: ''};
    const diff = new OffscreenCanvas(x.w, x.h);
    const dc = diff.getContext('2d');
    const d = dc.createImageData(x.w, x.h);
    let sum = 0, off = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; ++k) {
        const v = Math.abs(x.data[i + k] - y.data[i + k]);
        sum += v;
        worst = Math.max(worst, v);
      }
      if (worst > 64) ++off;
      d.data[i] = d.data[i + 1] = d.data[i + 2] = Math.min(255, worst * 4);
      d.data[i + 3] = 255;
    }
    dc.putImageData(d, 0, 0);
    const blob = await diff.convertToBlob({type: 'image/png'});
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return {width: x.w, height: x.h, mean: sum / (x.w * x.h * 3), different: off / (x.w * x.h), png: btoa(text)};
  }, a, b);
  if (differenceFile && result.png) fs.writeFileSync(differenceFile, Buffer.from(result.png, 'base64'));
  return result;
}
