// The games picker and the ways back on a phone-sized page with touch: More Games opens the
// picker, each card starts its scene and the address follows, the back control and the
// browser's Back return to the title, and a reload stays in the scene.
// Screenshots go to the folder given, to be looked at.
//
//   node web/test/picker-test.mjs http://127.0.0.1:PORT/ build/web/test/picker
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { checks, launchPage } from './find-chromium.mjs';

const [address, shots] = process.argv.slice(2);
if (!address || !shots) {
  console.error('usage: picker-test.mjs ADDRESS SHOT_FOLDER');
  process.exit(2);
}
mkdirSync(shots, { recursive: true });

const { check, failures } = checks();

// A phone's page: 390 x 844 CSS pixels, fingers for the mouse.
const WIDTH = 390, HEIGHT = 844;
const { browser, close } = await launchPage({ width: WIDTH, height: HEIGHT });

// Design points of the scene (320 across, origin lower-left) to the page's CSS pixels: the
// canvas fills the page, and 390 x 844 is inside the shape rule, so there are no bands.
const scale = WIDTH / 320;
const visibleHeight = HEIGHT / scale;
const css = (x, y) => [x * scale, HEIGHT - y * scale];
// Where the picker and the back control put their parts (host/GamesPicker.cpp, BackControl.h).
const pickerTop = visibleHeight > 480 ? (visibleHeight + 480) / 2 : visibleHeight;
const card = (i) => css(160, pickerTop - 112 - 108 * i);
const moreGames = css(50, 80);
const backControl = css(24, visibleHeight - 64);

const logs = [];
const count = (text) => logs.filter((line) => line.includes(text)).length;
let page = browser.pages()[0] || (await browser.newPage());
page.on('console', (message) => logs.push(message.text()));
page.on('pageerror', (error) => failures.push(`page error ${error.message}`));

async function started() {
  await page.waitForFunction(() => ['started', 'failed'].includes(document.documentElement.dataset.state),
                             null, { timeout: 60000 });
  check(await page.evaluate(() => document.documentElement.dataset.state) === 'started',
        `the game started at ${page.url()}`);
}
async function frames(n) {
  await page.evaluate((left) => new Promise((done) => {
    const step = () => (--left <= 0 ? done() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}
async function tap([x, y]) {
  await page.touchscreen.tap(x, y);
  await frames(45);  // the press, and the fade after it
}
// Waits until the log has `times` lines with `text`.
async function until(text, times = 1) {
  for (let i = 0; i < 60 && count(text) < times; i++) await frames(10);
  return count(text) >= times;
}
const sceneInAddress = () => new URL(page.url()).searchParams.get('scene');
async function shot(name) {
  writeFileSync(join(shots, `${name}.png`), await page.screenshot());
}

try {
  await page.goto(address);
  await started();
  await page.waitForFunction(() => document.documentElement.dataset.content === 'all', null,
                             { timeout: 60000 });
  await frames(90);
  const depth = await page.evaluate(() => history.length);
  const names = ['drimble', 'pellix', 'tundrel'];
  for (let i = 0; i < names.length; i++) {
    const name = names[i];
    await tap(moreGames);
    check(await until('web: the games picker', i + 1), `More Games opens the picker (${name})`);
    if (i === 0) await shot('picker');
    await tap(card(i));
    check(await until(`to the scene ${name}`), `the ${name} card starts ${name}`);
    await frames(30);
    check(sceneInAddress() === name, `the address names ${name} (${page.url()})`);
    await shot(name);
    const toTitle = count('to the scene main');
    if (name === 'pellix') {
      // The browser's Back leaves the scene for the title.
      await page.goBack();
      check(await until('to the scene main', toTitle + 1), 'Back returns from pellix to the title');
    } else {
      await tap(backControl);
      check(await until('to the scene main', toTitle + 1), `the back control returns from ${name} to the title`);
    }
    await frames(30);
    check(sceneInAddress() === null, `the address is the title's again (${page.url()})`);
    check(await page.evaluate(() => history.length) <= depth + 2,
          `the way back leaves no pile of history (${await page.evaluate(() => history.length)})`);
  }
  await shot('title-again');

  // A reload in a scene stays in it, and Back from there still leads to the title.
  await tap(moreGames);
  await tap(card(2));
  check(await until('to the scene tundrel', 2), 'tundrel starts again');
  await page.reload();
  await started();
  check(await until('first scene tundrel'), `a reload stays in tundrel (${page.url()})`);
  await frames(60);
  const fromTundrel = count('to the scene main');
  await page.goBack();
  check(await until('to the scene main', fromTundrel + 1) && sceneInAddress() === null,
        `Back after the reload returns to the title (${page.url()})`);
  check(page.url().startsWith(address), 'Back never left the site');
} catch (error) {
  failures.push(String(error && error.stack || error));
} finally {
  await close();
  writeFileSync(join(shots, 'console.txt'), logs.join('\n') + '\n');
}

if (failures.length) {
  console.log(`picker test: ${failures.length} failed; the page's console is in ${join(shots, 'console.txt')}`);
  for (const f of failures) console.log(`  ${f}`);
  process.exit(1);
}
console.log('picker test: ok');
