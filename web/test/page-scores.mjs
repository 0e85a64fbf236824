// A run played on the page from a ticket of a real score service is accepted: the page beside a
// scores.json naming the service (started with --origin for the page's origin) makes its player
// and draws its tickets on the first visit; on the next, the one-dot scene starts from its
// ticket, and the run, once over, is sent through the outbox in the page's storage and counted
// on the service's board (web/test/run).
//
//   node web/test/page-scores.mjs http://127.0.0.1:PORT/ SERVICE_ADDRESS
import { checks, launchPage } from './find-chromium.mjs';

const [address, service] = process.argv.slice(2);
if (!address || !service) {
  console.error('usage: page-scores.mjs ADDRESS SERVICE_ADDRESS');
  process.exit(2);
}
const { check, failures } = checks();

const WIDTH = 390, HEIGHT = 844;
const { browser, close } = await launchPage({ width: WIDTH, height: HEIGHT });
const logs = [];
async function waitForLog(text, seconds) {
  for (let i = 0; i < seconds * 4; i++) {
    if (logs.some((line) => line.includes(text))) return true;
    await new Promise((done) => setTimeout(done, 250));
  }
  return false;
}
try {
  const page = browser.pages()[0] || (await browser.newPage());
  page.on('console', (message) => logs.push(message.text()));
  page.on('pageerror', (error) => failures.push(`page error ${error.message}`));
  const open = async () => {
    await page.goto(`${address}?scene=pellix`);
    await page.waitForFunction(() => ['started', 'failed'].includes(document.documentElement.dataset.state),
                               null, { timeout: 60000 });
  };
  await open();
  check(await page.evaluate(() => document.documentElement.dataset.state) === 'started',
        'the one-dot scene started');
  check(await waitForLog('scores: a pellix ticket is ready', 30),
        'the first visit made its player and drew a ticket');
  // The ticket is in the page's lasting storage once the copy after it is done.
  const savedAfter = Date.now();
  await page.waitForFunction((t) => Number(document.documentElement.dataset.saved || 0) >= t,
                             savedAfter, { timeout: 30000 }).catch(() => {});

  logs.length = 0;
  await open();
  check(await waitForLog('scores: the pellix run plays ticket', 30),
        'the next visit\'s run starts from its ticket');
  await page.touchscreen.tap(WIDTH / 2, HEIGHT / 2);
  check(await waitForLog('was accepted', 90), 'the run was sent and accepted');
  if (!logs.some((line) => line.includes('was accepted')))
    console.log(logs.slice(-20).map((line) => `  page: ${line}`).join('\n'));

  const board = await (await fetch(`${service}v1/boards/pellix`)).json();
  const player = await page.evaluate(() => {
    try {
      return JSON.parse(FS.readFile('/data/score-service/player.json', { encoding: 'utf8' })).id;
    } catch (e) {
      return '';
    }
  });
  check(board.top.length === 1 && board.top[0].player === player && player.length === 32,
        'the run is on the service\'s board as this page\'s player');
} finally {
  await close();
}
if (failures.length) {
  console.log(`page-scores.mjs: ${failures.length} failed`);
  process.exit(1);
}
