// Opens two addresses of the game's page (two builds, or one page on WebGL 2 and with ?webgl=1)
// in headless Chromium and compares what their canvases show once the first scene is up: no
// channel of any pixel may differ by more than 1 of 255. The shots go to the folder given.
//
//   node web/test/same-pixels.mjs ADDRESS_A ADDRESS_B SHOT_FOLDER [FRAMES]
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, findChromium } from './find-chromium.mjs';

const [first, second, shots, framesArg] = process.argv.slice(2);
if (!first || !second || !shots) {
  console.error('usage: same-pixels.mjs ADDRESS_A ADDRESS_B SHOT_FOLDER [FRAMES]');
  process.exit(2);
}
const frameCount = Number(framesArg || 60);
mkdirSync(shots, { recursive: true });

// The canvas's pixels as shown, RGBA, decoded by the browser from a shot of it.
async function canvasPixels(browser, address, name) {
  const page = await browser.newPage();
  const lines = [];
  page.on('console', (message) => lines.push(message.text()));
  // The scene moves with time: both pages' clocks stand still but for the same frames, a 60th
  // of a second each, once the scene is up.
  await page.addInitScript(() => {
    let now = 0, lastFrame = -1;
    window.brakkelTestFrames = 0;
    performance.now = () => now;
    Date.now = () => 1.7e12 + now;
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => raf((frame) => {
      if (frame !== lastFrame) {
        lastFrame = frame;
        if (window.brakkelTestFrames > 0) {
          window.brakkelTestFrames--;
          now += 1000 / 60;
        }
      }
      callback(now);
    });
  });
  await page.goto(address);
  await page.waitForFunction(() => ['started', 'failed'].includes(document.documentElement.dataset.state),
                             null, { timeout: 60000 });
  // Two pages that could not start may well show the same pixels: that is no pass.
  const state = await page.evaluate(() => document.documentElement.dataset.state);
  if (state !== 'started') {
    await page.close();
    throw new Error(`${address}: the game did not start (${state}): ${lines.slice(-5).join(' | ')}`);
  }
  await page.evaluate((n) => { window.brakkelTestFrames = n; }, frameCount);
  await page.waitForFunction(() => window.brakkelTestFrames === 0, null, { polling: 'raf' });
  // Two frames more with the clock still, for the last one to be drawn and shown.
  await page.evaluate(() => new Promise((done) => {
    requestAnimationFrame(() => requestAnimationFrame(() => done()));
  }));
  const png = await page.locator('canvas').first().screenshot();
  writeFileSync(join(shots, `${name}.png`), png);
  const pixels = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return { width: img.width, height: img.height,
             data: Array.from(g.getImageData(0, 0, img.width, img.height).data) };
  }, png.toString('base64'));
  await page.close();
  const renderer = lines.filter((l) => l.includes('renderer:'));
  return { ...pixels, renderer };
}

const profile = mkdtempSync(join(tmpdir(), 'brakkel-same-pixels-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(),
  headless: true,
  // A phone's shape, so the scene fills the canvas (a persistent context's pages take its size).
  viewport: { width: 400, height: 600 },
  args: chromiumArgs,
});
let failed = false;
try {
  const a = await canvasPixels(browser, first, 'first');
  const b = await canvasPixels(browser, second, 'second');
  for (const [name, shot] of [['first', a], ['second', b]])
    console.log(`${name}: ${shot.width} x ${shot.height}; ${shot.renderer.join(' | ')}`);
  if (a.width !== b.width || a.height !== b.height) {
    console.log('FAIL the canvases differ in size');
    failed = true;
  } else {
    let worst = 0, over = 0;
    for (let i = 0; i < a.data.length; i++) {
      const d = Math.abs(a.data[i] - b.data[i]);
      worst = Math.max(worst, d);
      if (d > 1) over++;
    }
    failed = over > 0;
    console.log(`${failed ? 'FAIL' : 'ok  '} the same pixels: largest difference ${worst} of 255, ` +
                `${over} channels over 1`);
  }
} catch (error) {
  console.log(`FAIL ${error.message}`);
  failed = true;
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
