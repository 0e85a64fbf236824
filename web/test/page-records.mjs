// A run played on the page leaves its record in the page's storage: the one-dot scene on a
// phone-sized page with touch, tapped once to start, plays until the run ends; the record is
// written to the file given, for the native build to verify (web/test/run).
//
//   node web/test/page-records.mjs http://127.0.0.1:PORT/ RECORD_FILE
import { writeFileSync } from 'node:fs';
import { checks, launchPage } from './find-chromium.mjs';

const [address, recordFile] = process.argv.slice(2);
if (!address || !recordFile) {
  console.error('usage: page-records.mjs ADDRESS RECORD_FILE');
  process.exit(2);
}
const { check, failures } = checks();

const WIDTH = 390, HEIGHT = 844;
const { browser, close } = await launchPage({ width: WIDTH, height: HEIGHT });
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
  await close();
}
if (failures.length) {
  console.log(`page-records.mjs: ${failures.length} failed`);
  process.exit(1);
}
