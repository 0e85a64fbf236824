// The page on a phone, in headless Chromium with a touch screen: held sideways it asks to be
// turned (a computer's tab of the same shape does not), upright it shows the game; the screen is
// kept on while a scene plays and let go on a pause and when the page is hidden; on a notched
// screen the canvas keeps inside the safe area. Screenshots go to the folder given.
//
//   node web/test/phone-page.mjs http://127.0.0.1:PORT/ SHOT_FOLDER
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { checks, chromiumArgs, findChromium } from './find-chromium.mjs';

const [address, shots] = process.argv.slice(2);
if (!address || !shots) {
  console.error('usage: phone-page.mjs ADDRESS SHOT_FOLDER');
  process.exit(2);
}
mkdirSync(shots, { recursive: true });

const { check, failures } = checks();

// A wake lock the test can count: headless Chromium refuses the real one.
function fakeWakeLock() {
  window.heldLocks = () => window.wakeLocks.filter((lock) => !lock.released).length;
  window.wakeLocks = [];
  const wakeLock = {
    request(type) {
      const lock = new EventTarget();
      lock.type = type;
      lock.released = false;
      lock.release = () => {
        if (!lock.released) {
          lock.released = true;
          lock.dispatchEvent(new Event('release'));
        }
        return Promise.resolve();
      };
      window.wakeLocks.push(lock);
      return Promise.resolve(lock);
    },
  };
  Object.defineProperty(navigator, 'wakeLock', { value: wakeLock, configurable: true });
}

async function open(context, path) {
  const page = await context.newPage();
  page.on('pageerror', (error) => failures.push(`${path}: page error ${error.message}`));
  await page.goto(new URL(path, address).href);
  await page.waitForFunction(() => ['started', 'failed'].includes(document.documentElement.dataset.state),
                             null, { timeout: 60000 });
  const state = await page.evaluate(() => document.documentElement.dataset.state);
  check(state === 'started', `${path}: the game started (${state})`);
  return page;
}

async function frames(page, count) {
  await page.evaluate((n) => new Promise((done) => {
    let left = n;
    const step = () => (--left <= 0 ? done() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), count);
}

// What a finger in the middle of the screen would touch: the turn picture or the canvas.
const underFinger = (page) => page.evaluate(() => {
  const hit = document.elementFromPoint(window.innerWidth / 2, window.innerHeight / 2);
  return hit && (hit.closest('#turn') ? 'turn' : hit.id || hit.tagName);
});

async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible',
                                                         configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await frames(page, 5);
}

const browser = await chromium.launch({ executablePath: findChromium(), headless: true,
                                        args: chromiumArgs });
try {
  const phone = await browser.newContext({ viewport: { width: 844, height: 390 }, hasTouch: true,
                                           isMobile: true });
  await phone.addInitScript(fakeWakeLock);
  const logged = [];
  phone.on('console', (message) => logged.push(message.text()));
  const page = await open(phone, './?lang=zh-Hant');
  await frames(page, 30);
  await page.screenshot({ path: join(shots, 'phone-sideways.png') });
  check(await underFinger(page) === 'turn', 'a phone held sideways shows the turn-your-phone picture');
  const words = await page.evaluate(() => document.getElementById('turn-text')?.textContent);
  check(words === '請把手機轉成直向來玩', `it asks in the page's language (${words})`);
  // Under the picture the game waits in the background (the screen is let go) rather than run on.
  const held = () => page.evaluate(() => window.heldLocks());
  const covered = () => logged.filter((line) => line.includes('web: page covered')).length;
  check(covered() === 1 && await held() === 0, 'under the picture the game is in the background');

  await page.setViewportSize({ width: 390, height: 844 });
  await frames(page, 30);
  await page.screenshot({ path: join(shots, 'phone-upright.png') });
  check(await underFinger(page) === 'canvas', 'held upright the phone shows the game');
  check(logged.some((line) => line.includes('web: page uncovered')),
        'turned upright, the game is uncovered');

  // The screen stays on while the scene plays, and not over a pause or a hidden page.
  check(await held() === 1, 'the playing scene keeps the screen on');
  // Turned sideways and back, the game goes away and comes back, the screen with it.
  await page.setViewportSize({ width: 844, height: 390 });
  await frames(page, 30);
  check(covered() === 2 && await held() === 0, 'turned sideways mid-run the game goes to the background');
  // Hidden and shown while sideways, it stays there: only the turn upright brings it back.
  await setHidden(page, true);
  await setHidden(page, false);
  check(await held() === 0, 'a page shown again under the picture stays in the background');
  await page.setViewportSize({ width: 390, height: 844 });
  await frames(page, 30);
  check(await held() === 1, 'turned upright again it plays');
  // The pause key's pause outlasts a turn sideways and back: only the key ends it.
  await page.keyboard.press('p');
  await frames(page, 5);
  await page.setViewportSize({ width: 844, height: 390 });
  await frames(page, 30);
  await page.setViewportSize({ width: 390, height: 844 });
  await frames(page, 30);
  check(await held() === 0, 'a turn sideways and back keeps the pause key\'s pause');
  await page.keyboard.press('p');
  await frames(page, 5);
  check(await held() === 1, 'the pause key ends its pause');
  await page.keyboard.press('p');
  await frames(page, 5);
  check(await held() === 0, 'the pause lets the screen go');
  await page.keyboard.press('p');
  await frames(page, 5);
  check(await held() === 1, 'the end of the pause keeps it on again');
  await setHidden(page, true);
  check(await held() === 0, 'a hidden page lets the screen go');
  await setHidden(page, false);
  check(await held() === 1, 'shown again, the page keeps it on again');
  await phone.close();

  // A computer's tab of a phone's landscape shape keeps its bands.
  const tab = await browser.newContext({ viewport: { width: 844, height: 390 } });
  const tabPage = await open(tab, './');
  check(await underFinger(tabPage) === 'canvas', 'a wide tab without a touch screen shows the game');
  await tab.close();

  // A notched phone: the canvas stays inside the safe area the browser reports.
  const notched = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true,
                                             isMobile: true });
  const notchedPage = await open(notched, './');
  const insets = { top: 47, topMax: 47, bottom: 34, bottomMax: 34, left: 0, leftMax: 0, right: 0,
                   rightMax: 0 };
  let emulated = true;
  try {
    await (await notched.newCDPSession(notchedPage)).send('Emulation.setSafeAreaInsetsOverride',
                                                          { insets });
  } catch (error) {
    emulated = false;
    console.log(`SKIPPED: safe-area insets: this Chromium cannot emulate them (${error.message})`);
  }
  if (emulated) {
    await notchedPage.setViewportSize({ width: 390, height: 843 });  // a resize, as a rotation gives
    await frames(notchedPage, 10);
    const box = await notchedPage.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, height: window.innerHeight };
    });
    await notchedPage.screenshot({ path: join(shots, 'phone-notched.png') });
    check(box.top >= 47 && box.bottom <= box.height - 34 && box.bottom - box.top > 700,
          `the canvas keeps out of the notch and the corners (${box.top} to ${box.bottom} of ${box.height})`);
  }
  await notched.close();
} catch (error) {
  failures.push(String(error && error.stack || error));
} finally {
  await browser.close();
}

if (failures.length) {
  console.log(`phone page test: ${failures.length} failed`);
  for (const f of failures) console.log(`  ${f}`);
  process.exit(1);
}
console.log('phone page test: ok');
