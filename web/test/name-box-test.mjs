// The page's text box for the score board's name field: the game places it over the canvas and
// it takes the keyboard there. What is typed reaches the game through brakkel_name_text (as it
// is typed, and with Enter or Escape), Backspace edits the box, and none of its keys reach the
// game: P and Escape in the box pause nothing, while Escape on the canvas does.
//
//   node web/test/name-box-test.mjs http://127.0.0.1:PORT/ build/web/test/name-box
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { checks, launchPage } from './find-chromium.mjs';

const [address, shots] = process.argv.slice(2);
if (!address || !shots) {
  console.error('usage: name-box-test.mjs ADDRESS SHOT_FOLDER');
  process.exit(2);
}
mkdirSync(shots, { recursive: true });

const { check, failures } = checks();

const { browser, close } = await launchPage({ touch: false });
const logs = [];
const count = (text) => logs.filter((line) => line.includes(text)).length;
const page = browser.pages()[0] || (await browser.newPage());
page.on('console', (message) => logs.push(message.text()));
page.on('pageerror', (error) => failures.push(`page error ${error.message}`));
const settle = () => page.waitForTimeout(300);

try {
  await page.goto(address);
  await page.waitForFunction(() => ['started', 'failed'].includes(document.documentElement.dataset.state),
                             null, { timeout: 60000 });
  check(await page.evaluate(() => document.documentElement.dataset.state) === 'started', 'the game started');
  // What the game is told, in order.
  await page.evaluate(() => {
    window.nameCalls = [];
    const real = Module.ccall;
    Module.ccall = (name, result, types, args) => {
      if (name === 'brakkel_name_text') window.nameCalls.push(args);
      return real(name, result, types, args);
    };
  });
  await page.evaluate(() => Module.brakkel.textBox(true, 14, 700, 222, 28));
  const box = await page.evaluate(() => {
    const input = document.getElementById('name');
    const at = input.getBoundingClientRect(), canvas = document.getElementById('canvas').getBoundingClientRect();
    return { shown: getComputedStyle(input).display !== 'none', focused: document.activeElement === input,
             x: at.left - canvas.left, y: at.top - canvas.top, w: at.width, h: at.height };
  });
  check(box.shown && box.focused, 'the box shows with the keyboard');
  check(box.x === 14 && box.y === 700 && box.w === 222 && box.h === 28,
        `the box is where the game put it (${box.x}, ${box.y}, ${box.w} x ${box.h})`);

  const paused = count('to the background');
  await page.keyboard.type('Apq');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('p 李');
  await settle();
  check(await page.evaluate(() => document.getElementById('name').value) === 'App 李',
        'typing and Backspace edit the box');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
  await settle();
  const calls = await page.evaluate(() => window.nameCalls);
  check(JSON.stringify(calls.at(-3)) === JSON.stringify(['App 李', 0]), 'the game has each text as it is typed');
  check(JSON.stringify(calls.slice(-2)) === JSON.stringify([['App 李', 1], ['App 李', 2]]),
        'Enter sends the text and Escape closes the field');
  check(count('to the background') === paused, 'P and Escape in the box pause nothing');
  await page.screenshot({ path: join(shots, 'box.png') });

  await page.evaluate(() => Module.brakkel.textBox(false, 0, 0, 0, 0));
  check(await page.evaluate(() => getComputedStyle(document.getElementById('name')).display) === 'none',
        'the box goes when the field closes');
  await page.mouse.click(195, 300);  // the canvas has the keyboard again
  await page.keyboard.press('Escape');
  await settle();
  check(count('to the background') === paused + 1, 'Escape on the canvas pauses');
} catch (error) {
  failures.push(String(error && error.stack || error));
} finally {
  await close();
  writeFileSync(join(shots, 'console.txt'), logs.join('\n') + '\n');
}

if (failures.length) {
  console.log(`name box test: ${failures.length} failed; the page's console is in ${join(shots, 'console.txt')}`);
  for (const f of failures) console.log(`  ${f}`);
  process.exit(1);
}
console.log('name box test: ok');
