// A run played on the page leaves its record in the page's storage: the one-dot scene on a
// phone-sized page with touch, tapped once to start, plays until the run ends; the record is
// written to the file given, for the native build to verify (web/test/run).
//
//   node web/test/page-records.mjs http://127.0.0.1:PORT/ RECORD_FILE
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, findChromium } from './find-chromium.mjs';

const [address, recordFile] = process.argv.slice(2);
if (!address || !recordFile) {
  console.error('usage: page-records.mjs ADDRESS RECORD_FILE');
  process.exit(2);
}
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

const WIDTH = 390, HEIGHT = 844;
const profile = mkdtempSync(join(tmpdir(), 'brakkel-chromium-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(),
  headless: true,
  viewport: { width: WIDTH, height: HEIGHT },
  hasTouch: true,
  isMobile: true,
  deviceScaleFactor: 1,
  args: [...chromiumArgs, '--autoplay-policy=no-user-gesture-required'],
});
try {
  const logs = [];
  const page = browser.pages()[0] || (await browser.newPage());
  page.on('console', (message) => logs.push(message.text()));
  page.on('pageerror', (error) => failures.push(`page error ${error.message}`));
  await page.goto(`${address}?scene=pellix`);
  await page.waitForFunction(() => ['started', 'failed'].includes(document.documentElement.dataset.state),
                             null, { timeout: 60000 });
  check(await page.evaluate(() => document.documentElement.dataset.state) === 'started',
        'the one-dot scene started');
  await page.touchscreen.tap(WIDTH / 2, HEIGHT / 2);
  let kept = false;
  for (let i = 0; i < 120 && !kept; i++) {
    await page.waitForTimeout(250);
    kept = logs.some((line) => line.includes('runs: kept'));
  }
  check(kept, 'the run ended and its record was kept in the page\'s storage');
  if (!kept) console.log(logs.slice(-15).map((line) => `  page: ${line}`).join('\n'));
  const record = await page.evaluate(() => Module.ccall('brakkel_latest_run_record', 'string', [], []));
  check(record.startsWith('brakkel-run 1\n') && record.includes('\nscene pellix\n'),
        'the page hands out the record it kept');
  writeFileSync(recordFile, record);
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
if (failures.length) {
  console.log(`page-records.mjs: ${failures.length} failed`);
  process.exit(1);
}
