// Records the files the title opens (web/title-files.txt, the title's package in web/site.py): for
// each language, and for each ship the title may show, a page starts, has every package come,
// starts the title afresh, stays on it for a few seconds and opens the games picker, and every
// content file the game opened is noted. Run by
// web/record-title.
//
//   node web/record-title.mjs http://127.0.0.1:PORT/ OUT
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, findChromium } from './find-chromium.mjs';
import { noteOpenedFiles, openedFiles } from './opened-files.mjs';

const [address, out] = process.argv.slice(2);
const SHIPS = 10;  // the shipyard's catalogue (ZefHelper's ship table)
const all = new Set();

const profile = mkdtempSync(join(tmpdir(), 'brakkel-record-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(), headless: true, viewport: { width: 390, height: 844 },
  args: [...chromiumArgs, '--autoplay-policy=no-user-gesture-required'],
});
await browser.addInitScript(noteOpenedFiles);
const page = browser.pages()[0] || (await browser.newPage());

async function title(query) {
  await page.goto(new URL(query, address).href);
  await page.waitForFunction(() => ['started', 'failed'].includes(document.documentElement.dataset.state),
                             null, { timeout: 60000 });
  if (await page.evaluate(() => document.documentElement.dataset.state) !== 'started') {
    throw new Error(`${query}: the game did not start`);
  }
  // Once every package is in, the title again: what it opens is found even where the title's
  // package lacks it (the start-up's own files were noted as the page started).
  await page.waitForFunction(() => document.documentElement.dataset.content === 'all', null,
                             { timeout: 120000 });
  await page.evaluate(() => Module.ccall('brakkel_switch_scene', null, ['string'], ['main']));
  await page.waitForTimeout(3000);  // the title's entrance and its animations
  await page.evaluate(() => Module.ccall('brakkel_follow_address', null, ['string'], ['games']));
  await page.waitForTimeout(1000);
  const files = await openedFiles(page);
  files.forEach((file) => all.add(file));
  return files.length;
}

// The settings the next page starts with: ship `ship` bought and sailed.
async function sail(ship) {
  await page.evaluate((n) => new Promise((done) => {
    Module.ccall('brakkel_set_setting_int', 'number', ['string', 'number'], ['sIndex', n]);
    const settings = JSON.parse(FS.readFile('/data/settings.json', { encoding: 'utf8' }));
    settings[`sU:${n}`] = true;
    FS.writeFile('/data/settings.json', JSON.stringify(settings));
    FS.syncfs(false, done);
  }), ship);
}

try {
  for (const lang of ['en', 'zh-Hans', 'zh-Hant']) {
    console.log(`record-title: ${lang}: ${await title(`./?lang=${lang}`)} files`);
  }
  for (let ship = 1; ship < SHIPS; ship++) {
    await sail(ship);
    console.log(`record-title: ship ${ship}: ${await title('./?lang=en')} files`);
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
const names = [...all].map((file) => file.replace(/^\/content\//, '')).sort();
writeFileSync(out, [
  '# The files the title opens, in every language and with every ship, and the games picker it',
  '# opens: the title\'s content package (web/site.py). Made by web/record-title; the browser',
  '# test checks that the title finds all it opens in it.',
  ...names, '',
].join('\n'));
console.log(`record-title: ${names.length} files in ${out}`);
